#pragma once

#include "netlib/src/Duration.h"
#include "netlib/src/HttpHeaders.h"
#include "netlib/src/NetworkData.h"

#include <cstdint>
#include <functional>
#include <string>

namespace netlib {

enum HttpMethod : int32_t {
    kGetHttpMethod = 0,
    kPostHttpMethod = 1,
    kHeadHttpMethod = 2,
};

// The bound of a collected answer body, unless the request sets its own.
constexpr uint32_t kDefaultMaxAnswerSize = 256u * 1024u * 1024u;

// TCP keep-alive probes on the request's connection.
struct TcpKeepAlive {
    bool enable = false;
    Duration idleDelay{0};
    Duration interval{0};
};

// The plain description of one HTTP request. Copies share the buffers' blocks.
struct HttpRequest {
    // Receives the status code and the answer's headers once, when its body begins
    // (or at its end when it has none); false stops the transfer.
    using HeadersCallback = std::function<bool(int statusCode, const HttpHeaders& headers)>;
    // Fills the destination with up to `capacity` bytes of the POST body; returns the count written.
    using UploadCallback = std::function<uint32_t(void* destination, uint32_t capacity)>;
    // Receives the answer's body in pieces instead of collecting it; false stops the transfer.
    using DataCallback = std::function<bool(const void* data, uint32_t size)>;

    HttpMethod method = kGetHttpMethod;
    std::string url;
    HttpHeaders headers;
    NetworkData query;
    NetworkData body;
    HeadersCallback headersCallback;
    UploadCallback uploadCallback;
    DataCallback dataCallback;
    int64_t uploadSize = 0;
    int64_t rangeBegin = -1; // -1: open
    int64_t rangeEnd = -1;   // -1: open; both open: no range
    Duration timeout{0};        // 0: none
    Duration connectTimeout{0}; // 0: libcurl's default
    int32_t lowSpeedLimit = 0;  // bytes per second; 0: off
    Duration lowSpeedTime{0};
    // A collected body (no dataCallback) longer than this ends the transfer with
    // kAnswerTooLargeHttpError; a gzip body is also bounded once unpacked.
    uint32_t maxAnswerSize = kDefaultMaxAnswerSize;
    bool followRedirects = true; // at most 20 redirects
    bool gzipBody = false;
    TcpKeepAlive tcpKeepAlive;
};

} // namespace netlib
