/*
 * Fetches a web address into memory with libcurl, which hands the body piece by piece to a write
 * function that enforces a size limit. The text variant on top turns each failure into an empty
 * string, so its callers cannot tell a failed GET from an empty answer.
 */
#include "updater/UrlContent.h"

#include "updater/CurlSetup.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

namespace updater {

namespace {

const char kNotFoundPage[] = "<head><title>404 Not Found</title></head>";
constexpr long kStatusOk = 200;

} // namespace

size_t write_string_cb_func(char* data, size_t size, size_t count, void* body)
{
    auto* target = static_cast<UrlBody*>(body);
    // Without this test the product could wrap to a small number and pass the limit check.
    if (size != 0 && count > std::numeric_limits<size_t>::max() / size)
        return 0;
    const size_t bytes = size * count;
    // Comparing with the room left avoids a sum that could overflow. Returning fewer bytes than
    // were offered makes libcurl abort the transfer.
    if (bytes > target->limit - target->text.size()) {
        target->overflowed = true;
        return 0;
    }
    try {
        target->text.append(data, bytes);
    } catch (const std::bad_alloc&) {
        std::fputs("malloc() failed\n", stderr);
        std::exit(1);
    }
    return bytes;
}

bool FetchUrl(const std::string& address, UrlBody* body, std::string* failure)
{
    std::string ignored;
    std::string& reason = failure != nullptr ? *failure : ignored;
    CCurlEasyHandle handle;
    CURL* curl = handle.Get();
    if (curl == nullptr) {
        reason = "no transfer handle";
        return false;
    }
    if (!PrepareCurlHandle(curl, address)
        || curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_string_cb_func) != CURLE_OK
        || curl_easy_setopt(curl, CURLOPT_WRITEDATA, body) != CURLE_OK
        || curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L) != CURLE_OK) {
        reason = "the transfer cannot be set up";
        return false;
    }
    const CURLcode result = curl_easy_perform(curl);
    // Tested before the result, because the aborted transfer also reports a write error, whose
    // general text would hide the real reason.
    if (body->overflowed) {
        reason = "the answer is longer than " + std::to_string(body->limit) + " bytes";
        return false;
    }
    if (result != CURLE_OK) {
        reason = curl_easy_strerror(result);
        return false;
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != kStatusOk) {
        reason = "HTTP status " + std::to_string(status);
        return false;
    }
    return true;
}

std::string GetUrlContent(const std::string& address)
{
    UrlBody body;
    if (!FetchUrl(address, &body))
        return std::string();
    // The cut comes first, so a "not found" page behind a zero byte does not count.
    const size_t zero = body.text.find('\0');
    if (zero != std::string::npos)
        body.text.resize(zero);
    if (body.text.find(kNotFoundPage) != std::string::npos)
        return std::string();
    return body.text;
}

} // namespace updater
