#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>

namespace updater {

// An easy handle released with its scope; Get() is null when none could be made.
class CCurlEasyHandle {
public:
    CCurlEasyHandle() : m_curl(curl_easy_init()) {}
    ~CCurlEasyHandle()
    {
        if (m_curl != nullptr)
            curl_easy_cleanup(m_curl);
    }
    CCurlEasyHandle(const CCurlEasyHandle&) = delete;
    CCurlEasyHandle& operator=(const CCurlEasyHandle&) = delete;

    CURL* Get() const { return m_curl; }

private:
    CURL* m_curl;
};

// Answers of the update service are small; a longer one is abandoned.
constexpr size_t kMaxAnswerBytes = 1024 * 1024;

// What a GET collects: the bytes received, up to the limit.
struct UrlBody {
    std::string text;
    size_t limit = kMaxAnswerBytes;
    bool overflowed = false;
};

// libcurl's write function for a GET into memory; body is a UrlBody. A piece that
// would take the text past its limit abandons the transfer.
size_t write_string_cb_func(char* data, size_t size, size_t count, void* body);

// A GET of the address with the updater's transfer setup on a fresh connection. True
// when it completed with status 200 within the body's limit; otherwise the reason is
// in failure (when given).
bool FetchUrl(const std::string& address, UrlBody* body, std::string* failure = nullptr);

// The text the address answers: empty unless the GET succeeded, and empty when the
// text holds a "404 Not Found" page. The text ends at its first zero byte.
std::string GetUrlContent(const std::string& address);

} // namespace updater
