/*
 * Applies the updater's shared transfer settings to a curl handle.
 */
#include "updater/CurlSetup.h"

namespace updater {

CurlTransferLimits& CurlLimits()
{
    // One instance serves the whole process; a change affects handles prepared afterwards.
    static CurlTransferLimits limits;
    return limits;
}

bool PrepareCurlHandle(CURL* curl, const std::string& address)
{
    if (curl == nullptr)
        return false;
    const CurlTransferLimits& limits = CurlLimits();
    // A link from the update service must never read local files or reach other services.
    bool ok = curl_easy_setopt(curl, CURLOPT_URL, address.c_str()) == CURLE_OK;
    // Each step runs only if those before it succeeded, so after false the handle is only partly
    // configured and should not be used for a transfer.
    ok = ok && curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    // The value 2 demands that the certificate match the host name.
    ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds) == CURLE_OK;
    // Keeps libcurl from using signals for timeouts, which suits programs with several threads.
    ok = ok && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    return ok;
}

} // namespace updater
