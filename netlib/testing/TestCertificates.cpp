/*
 * Makes throwaway certificates and keys in memory with OpenSSL: two self-signed CAs, and server
 * certificates signed by one or the other. One function builds both kinds and takes the presence
 * of alternative names as the mark of a server certificate. The singleton creates the whole set in
 * its constructor, where each CA has to exist before the certificates it signs. Failures while
 * generating throw, whereas writing the PEM files reports them through the result.
 */
#include "netlib/testing/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace netlib::testing {

namespace {

void Require(bool condition, const char* what)
{
    if (!condition)
        throw std::runtime_error(std::string("test certificates: ") + what);
}

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    // No configuration database backs the values, so each string must be complete in itself and
    // cannot refer to a section.
    X509V3_set_ctx_nodb(&context);
    // Computed values read from this context: "hash" takes the subject's public key and "keyid"
    // the issuer's identifier, so the key must be set on the certificate before extensions are
    // added.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Require(extension != nullptr, "extension");
    // Stores a copy at the end of the list (-1), so the extension made here still has to be freed.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for `commonName`, signed by `issuer` (itself when null).
TlsIdentity MakeIdentity(const char* commonName, const TlsIdentity* issuer, const char* subjectAltNames, long serial)
{
    TlsIdentity identity;
    identity.key.reset(EVP_EC_gen("P-256"));
    Require(identity.key != nullptr, "key");
    identity.certificate.reset(X509_new());
    X509* certificate = identity.certificate.get();
    Require(certificate != nullptr, "certificate");
    // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    // Valid from an hour ago, which tolerates a clock slightly behind, until 7 * 24 * 3600 =
    // 604800 seconds from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7L * 24 * 3600);
    X509_set_pubkey(certificate, identity.key.get());
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("netlib tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509* issuerCertificate = issuer ? issuer->certificate.get() : certificate;
    EVP_PKEY* issuerKey = issuer ? issuer->key.get() : identity.key.get();
    // For a CA this copies its own subject, so the name entries above must already be in place.
    X509_set_issuer_name(certificate, X509_get_subject_name(issuerCertificate));
    // The authority identifier is taken from the issuer's subject identifier. A self-signed
    // certificate is its own issuer, so its subject identifier goes in first.
    AddExtension(certificate, issuerCertificate, NID_subject_key_identifier, "hash");
    AddExtension(certificate, issuerCertificate, NID_authority_key_identifier, "keyid:always");
    if (subjectAltNames) {
        AddExtension(certificate, issuerCertificate, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(certificate, issuerCertificate, NID_key_usage, "critical,digitalSignature");
        AddExtension(certificate, issuerCertificate, NID_ext_key_usage, "serverAuth");
        AddExtension(certificate, issuerCertificate, NID_subject_alt_name, subjectAltNames);
    } else {
        AddExtension(certificate, issuerCertificate, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(certificate, issuerCertificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Comes last because the signature covers every field and extension set above. The result is
    // the signature's size, 0 on failure.
    Require(X509_sign(certificate, issuerKey, EVP_sha256()) > 0, "signature");
    return identity;
}

} // namespace

std::string ToPem(X509* certificate)
{
    BIO* memory = BIO_new(BIO_s_mem());
    Require(memory != nullptr && PEM_write_bio_X509(memory, certificate) == 1, "PEM");
    char* data = nullptr;
    // The pointer leads into the BIO's own memory and the text has no terminator, so it is copied
    // by size before the BIO is freed.
    const long size = BIO_get_mem_data(memory, &data);
    std::string pem(data, static_cast<size_t>(size));
    BIO_free(memory);
    return pem;
}

// Tries the key file even when the certificate failed, so one file may exist after a false result.
// The key is written without encryption. Each BIO is freed, and its file closed, before the
// return; BIO_free accepts the null of a failed open.
bool WritePemFiles(const TlsIdentity& identity, const std::string& certificatePath, const std::string& keyPath)
{
    BIO* certificate = BIO_new_file(certificatePath.c_str(), "wb");
    const bool certificateWritten = certificate != nullptr
                                    && PEM_write_bio_X509(certificate, identity.certificate.get()) == 1;
    BIO_free(certificate);
    BIO* key = BIO_new_file(keyPath.c_str(), "wb");
    const bool keyWritten = key != nullptr
                            && PEM_write_bio_PrivateKey(key, identity.key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    BIO_free(key);
    return certificateWritten && keyWritten;
}

const CTestCertificates& CTestCertificates::Get()
{
    // Built by the first caller, with other threads waiting for it. If the constructor throws, the
    // next call tries again.
    static const CTestCertificates certificates;
    return certificates;
}

// Members are initialised in the order the class declares them, not the order of this list, so the
// CAs must stay declared ahead of the certificates that use them. The other-name certificate
// chains to the trusted CA, which leaves its host name as the reason to refuse it.
CTestCertificates::CTestCertificates()
    : m_TrustedCa(MakeIdentity("netlib test CA", nullptr, nullptr, 1))
    , m_UntrustedCa(MakeIdentity("netlib untrusted CA", nullptr, nullptr, 2))
    , m_Server(MakeIdentity("127.0.0.1", &m_TrustedCa, "IP:127.0.0.1,DNS:localhost", 3))
    , m_UntrustedServer(MakeIdentity("127.0.0.1", &m_UntrustedCa, "IP:127.0.0.1,DNS:localhost", 4))
    , m_OtherNameServer(MakeIdentity("other.invalid", &m_TrustedCa, "DNS:other.invalid", 5))
    , m_TrustedCaPem(ToPem(m_TrustedCa.certificate.get()))
{
}

} // namespace netlib::testing
