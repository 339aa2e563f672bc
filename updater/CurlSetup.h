#pragma once

#include <curl/curl.h>

#include <string>

namespace updater {

// Time limits of every transfer of the updater.
struct CurlTransferLimits {
    long connectTimeoutMs = 30000;
    long lowSpeedBytesPerSecond = 1; // a transfer slower than this ...
    long lowSpeedSeconds = 60;       // ... for this long is abandoned
};

// The limits PrepareCurlHandle applies; tests shorten them.
CurlTransferLimits& CurlLimits();

// Gives an easy handle the address and what every transfer of the updater shares:
// only http and https (also for redirects, which stay off), verified peers and host
// names, the transfer limits, no signals. The caller adds its own callbacks. False
// when libcurl refuses one of them.
bool PrepareCurlHandle(CURL* curl, const std::string& address);

} // namespace updater
