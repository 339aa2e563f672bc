#pragma once

// Internal to netlib: the trust store of every TLS connection.

#include <curl/curl.h>

#include <memory>
#include <string>

namespace netlib::detail {

// The PEM bundle TLS peers must chain to: the system's, embedded when netlib was built.
std::shared_ptr<const std::string> GetTrustBundle();

// For tests only: every TLS context made afterwards trusts `pem` alone. An empty text
// brings the embedded bundle back.
void ReplaceTrustBundleForTesting(const std::string& pem);

// libcurl's TLS-context callback: fills the context's certificate store from the bundle.
CURLcode LoadTrustBundle(CURL* handle, void* sslContext, void* userData);

} // namespace netlib::detail
