/*
 * Supplies the certificates that TLS peers are checked against. LoadTrustBundle, run by libcurl
 * for a TLS context, takes the current bundle from GetTrustBundle and adds its certificates to the
 * context's store. That bundle is the replacement if one is set, otherwise the embedded text, and
 * a mutex guards the choice.
 */
#include "netlib/src/detail/TrustBundle.h"

#include "netlib/src/detail/EmbeddedTrustBundle.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <limits>
#include <mutex>

namespace netlib::detail {

namespace {

struct BundleHolder {
    std::mutex mutex;
    std::shared_ptr<const std::string> replacement;
};

BundleHolder& Holder()
{
    static BundleHolder holder;
    return holder;
}

const std::shared_ptr<const std::string>& EmbeddedBundle()
{
    static const auto bundle = std::make_shared<const std::string>(kEmbeddedTrustBundle, kEmbeddedTrustBundleSize);
    return bundle;
}

// Adds every certificate the reader yields; false when the store refuses one.
bool AddCertificates(BIO* reader, X509_STORE* store)
{
    while (X509* certificate = PEM_read_bio_X509(reader, nullptr, nullptr, nullptr)) {
        // The store takes its own reference, so ours is freed whether or not the certificate was
        // added.
        const int added = X509_STORE_add_cert(store, certificate);
        X509_free(certificate);
        if (added != 1)
            return false;
    }
    return true;
}

} // namespace

std::shared_ptr<const std::string> GetTrustBundle()
{
    BundleHolder& holder = Holder();
    std::lock_guard<std::mutex> lock(holder.mutex);
    // The caller's shared pointer is made under the lock and keeps the text alive even if the
    // bundle is replaced while it is being read.
    return holder.replacement ? holder.replacement : EmbeddedBundle();
}

void ReplaceTrustBundleForTesting(const std::string& pem)
{
    BundleHolder& holder = Holder();
    std::lock_guard<std::mutex> lock(holder.mutex);
    holder.replacement = pem.empty() ? nullptr : std::make_shared<const std::string>(pem);
}

CURLcode LoadTrustBundle(CURL*, void* sslContext, void*)
{
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (!store)
        return CURLE_SSL_CACERT_BADFILE;
    const std::shared_ptr<const std::string> bundle = GetTrustBundle();
    // The memory reader below takes its length as an int.
    if (bundle->size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return CURLE_SSL_CACERT_BADFILE;
    // The reader uses the bundle's memory in place, so the shared pointer above must outlive it.
    BIO* reader = BIO_new_mem_buf(bundle->data(), static_cast<int>(bundle->size()));
    if (!reader)
        return CURLE_SSL_CACERT_BADFILE;
    const bool added = AddCertificates(reader, store);
    BIO_free(reader);
    // The reader's end leaves an error in the thread's queue, which libcurl must not see.
    ERR_clear_error();
    return added ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

} // namespace netlib::detail
