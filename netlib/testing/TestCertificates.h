#pragma once

// TLS material for the tests, made at run time with OpenSSL; nothing is stored.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace netlib::testing {

struct X509Deleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

// A certificate with its private key.
struct TlsIdentity {
    std::unique_ptr<X509, X509Deleter> certificate;
    std::unique_ptr<EVP_PKEY, KeyDeleter> key;
};

// Made once per test process: a trusted test CA, a second CA nobody trusts, and
// server certificates issued by them.
class CTestCertificates {
public:
    static const CTestCertificates& Get();

    // The trusted CA in PEM form, to put in the trust bundle.
    const std::string& TrustedCaPem() const { return m_TrustedCaPem; }
    // For 127.0.0.1 and localhost, issued by the trusted CA.
    const TlsIdentity& Server() const { return m_Server; }
    // For 127.0.0.1 and localhost, issued by the untrusted CA.
    const TlsIdentity& UntrustedServer() const { return m_UntrustedServer; }
    // Issued by the trusted CA for another host name only.
    const TlsIdentity& OtherNameServer() const { return m_OtherNameServer; }

private:
    CTestCertificates();

    TlsIdentity m_TrustedCa;
    TlsIdentity m_UntrustedCa;
    TlsIdentity m_Server;
    TlsIdentity m_UntrustedServer;
    TlsIdentity m_OtherNameServer;
    std::string m_TrustedCaPem;
};

// The PEM text of a certificate.
std::string ToPem(X509* certificate);
// Writes the certificate and its private key as PEM files, for a server program that
// reads them; false when either could not be written.
bool WritePemFiles(const TlsIdentity& identity, const std::string& certificatePath, const std::string& keyPath);

} // namespace netlib::testing
