#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <string>

namespace updater::test {

// A key pair made at run time, for signing test packages as the publisher would.
class CSigningKey {
public:
    // "ED25519", or another algorithm OpenSSL can make ("RSA") for keys that must fail.
    explicit CSigningKey(const char* algorithm = "ED25519")
    {
        m_key = std::string(algorithm) == "RSA" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{2048})
                                                : EVP_PKEY_Q_keygen(nullptr, nullptr, algorithm);
    }
    ~CSigningKey() { EVP_PKEY_free(m_key); }
    CSigningKey(const CSigningKey&) = delete;
    CSigningKey& operator=(const CSigningKey&) = delete;

    bool IsValid() const { return m_key != nullptr; }

    // The public key as PEM (SubjectPublicKeyInfo).
    std::string PublicPem() const
    {
        BIO* bio = BIO_new(BIO_s_mem());
        std::string pem;
        if (bio != nullptr && PEM_write_bio_PUBKEY(bio, m_key) == 1) {
            char* data = nullptr;
            const long size = BIO_get_mem_data(bio, &data);
            pem.assign(data, static_cast<size_t>(size));
        }
        BIO_free(bio);
        return pem;
    }

    // The raw Ed25519 signature of the bytes (what "openssl pkeyutl -sign -rawin" writes).
    std::string Sign(const std::string& data) const
    {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        std::string signature(64, '\0');
        size_t size = signature.size();
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
        if (context == nullptr || EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key) != 1
            || EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size, bytes, data.size())
                   != 1)
            size = 0;
        EVP_MD_CTX_free(context);
        signature.resize(size);
        return signature;
    }

private:
    EVP_PKEY* m_key = nullptr;
};

} // namespace updater::test
