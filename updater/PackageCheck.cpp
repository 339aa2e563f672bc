/*
 * Decides whether a package file carries a valid Ed25519 signature for a given public key.
 * CheckPackage derives the signature's address from the package link, fetches the signature and
 * hands it to VerifyPackageSignature, which reads the key, checks the signature's length and
 * verifies the mapped file. A failure at any step returns a result other than kPassed.
 */
#include "updater/PackageCheck.h"

#include "updater/UrlContent.h"

#include "platform/os/MappedFile.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <limits>
#include <memory>

namespace updater {

namespace {

constexpr size_t kMaxSignatureBytes = 1024;
constexpr size_t kEd25519SignatureBytes = 64;

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using KeyHandle = std::unique_ptr<EVP_PKEY, KeyFree>;

// The Ed25519 public key of the PEM text, or null.
KeyHandle ReadPublisherKey(const std::string& pem)
{
    // BIO_new_mem_buf takes an int length and reads a negative one as "up to the terminating
    // zero", so the size must fit before the cast.
    if (pem.empty() || pem.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return nullptr;
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio)
        return nullptr;
    KeyHandle key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // The PEM reader accepts other key types as well, while Verify relies on one that takes no
    // separate digest.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return nullptr;
    return key;
}

bool Verify(EVP_PKEY* key, const std::string& signature, const uint8_t* data, size_t size)
{
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // Ed25519 hashes the message itself, so the digest argument stays null, and OpenSSL wants the
    // whole message in one call, which the file mapping makes possible.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key) != 1)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(signature.data());
    // A mismatch gives 0 and other errors may give a negative value, so only 1 counts as valid.
    return EVP_DigestVerify(context.get(), bytes, signature.size(), data, size) == 1;
}

} // namespace

const char* PackageCheckReason(PackageCheckResult result)
{
    switch (result) {
    case PackageCheckResult::kPassed: return "passed";
    case PackageCheckResult::kNoSignature: return "no signature";
    case PackageCheckResult::kBadSignature: return "bad signature";
    case PackageCheckResult::kNoPublisherKey: return "no publisher key";
    }
    return "unknown";
}

std::string SignatureAddress(const std::string& link)
{
    // The fragment goes first, since a "?" inside it starts no query: "a.zip?v=2#top" becomes
    // "a.zip.sig?v=2". Without a "#", find returns npos and substr keeps the whole link.
    std::string address = link.substr(0, link.find('#'));
    const size_t query = address.find('?');
    address.insert(query == std::string::npos ? address.size() : query, ".sig");
    return address;
}

PackageCheckResult CheckPackage(const std::string& packagePath, const std::string& link,
                                const std::string& publisherKeyPem)
{
    UrlBody signature;
    signature.limit = kMaxSignatureBytes;
    if (!FetchUrl(SignatureAddress(link), &signature))
        return PackageCheckResult::kNoSignature;
    return VerifyPackageSignature(packagePath, signature.text, publisherKeyPem);
}

PackageCheckResult VerifyPackageSignature(const std::string& packagePath, const std::string& signature,
                                          const std::string& publisherKeyPem)
{
    // The key is read before the signature is looked at, so an unusable key is reported as such
    // even when the signature is bad too. In CheckPackage a failed fetch still comes before both.
    const KeyHandle key = ReadPublisherKey(publisherKeyPem);
    if (!key)
        return PackageCheckResult::kNoPublisherKey;
    if (signature.size() != kEd25519SignatureBytes)
        return PackageCheckResult::kBadSignature;
    platform::os::CMappedFile package; // an empty file cannot be mapped, and fails
    static_assert(sizeof(size_t) >= sizeof(uint64_t), "a mapped file's size fits a size_t");
    if (!package.Open(packagePath))
        return PackageCheckResult::kBadSignature;
    const bool valid = Verify(key.get(), signature, package.Data(), static_cast<size_t>(package.Size()));
    return valid ? PackageCheckResult::kPassed : PackageCheckResult::kBadSignature;
}

} // namespace updater
