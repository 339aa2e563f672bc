#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace netlib {

// The redirects a transfer follows before it fails with CURLE_TOO_MANY_REDIRECTS.
constexpr long kMaxRedirects = 20;

// One libcurl easy handle: the options every transfer gets, the request's own
// options, four callbacks held as function objects and the transfer's figures.
class CurlRequest {
public:
    // Read (upload) and write (download): the bytes and their count -> the count handled.
    using DataFunction = std::function<size_t(char* data, size_t size)>;
    // One header line with its CR LF -> accepted.
    using HeaderFunction = std::function<bool(const std::string& line)>;
    // Download total and bytes so far -> non-zero aborts.
    using ProgressFunction = std::function<int(uint64_t total, uint64_t downloaded)>;

    CurlRequest() = default;
    ~CurlRequest();
    CurlRequest(const CurlRequest&) = delete;
    CurlRequest& operator=(const CurlRequest&) = delete;

    // Makes the easy handle, or takes over one that an earlier request released (reset to
    // libcurl's defaults, keeping its caches), and sets the fixed options.
    bool Init(CURL* reused = nullptr);
    // Gives the handle up for a later request; the request is then empty.
    CURL* Release();
    CURL* GetHandle() const { return m_Handle; }

    bool SetUrl(const std::string& url);
    void AddHeader(const std::string& name, const std::string& value);
    void ClearHeaders();
    bool SetRange(int64_t first, int64_t last);
    bool SetFollowLocation(bool follow);
    // Limits are applied by the method setters.
    void SetTimeout(int32_t milliseconds);
    void SetConnectTimeout(int32_t milliseconds);
    void SetLowSpeed(int32_t bytesPerSecond, int32_t seconds);
    void SetTcpKeepalive(bool enable, int32_t idleSeconds, int32_t intervalSeconds);
    CURLcode SetGet();
    CURLcode SetHead();
    // The body always comes through the read function.
    CURLcode SetPost(int64_t size);

    void SetReadFunction(const DataFunction& function);
    void SetWriteFunction(const DataFunction& function);
    void SetHeaderFunction(const HeaderFunction& function);
    void SetProgressFunction(const ProgressFunction& function);

    int32_t GetResponseCode() const;
    uint64_t GetContentLength() const; // 0 while unknown
    uint64_t GetDownloadedSize() const;
    float GetDownloadSpeed() const;
    // From the end of the name lookup to the first byte of the answer.
    float GetTimeToFirstByte() const;

private:
    struct PendingLimit {
        bool pending = false;
        long value = 0;
        long seconds = 0;
    };

    CURLcode ApplyCommonOptions();

    CURL* m_Handle = nullptr;
    curl_slist* m_Headers = nullptr;
    PendingLimit m_Timeout;
    PendingLimit m_ConnectTimeout;
    PendingLimit m_LowSpeed;
    DataFunction m_ReadFunction;
    DataFunction m_WriteFunction;
    HeaderFunction m_HeaderFunction;
    ProgressFunction m_ProgressFunction;
};

// The user agent: the library's banner without the separators of HTTP tokens other
// than blank and tab.
std::string MakeUserAgent(const std::string& banner);

} // namespace netlib
