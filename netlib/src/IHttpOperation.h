#pragma once

#include "netlib/src/Duration.h"
#include "netlib/src/HttpHeaders.h"
#include "netlib/src/HttpRequest.h"
#include "netlib/src/NetworkData.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace netlib {

struct HttpProgress {
    uint64_t downloaded = 0; // body bytes received so far
    uint64_t total = 0;      // expected body length, 0 while unknown
    float speed = 0.0f;      // bytes per second
};

struct HttpResult {
    int32_t statusCode = 0; // of the last status line
    HttpHeaders headers;    // every answer of a redirect chain; a later line of a name replaces the value
    NetworkData body;       // already unpacked when it came gzip-encoded; empty when a dataCallback took it
    Duration timeToFirstByte{0};
};

enum HttpState : int32_t {
    kQueuedHttpState = 0,
    kConnectingHttpState = 1,
    kExecutingHttpState = 2,
    kCompletedHttpState = 3, // any HTTP status code
    kFailedHttpState = 4,    // the error says why
    kCancelledHttpState = 5,
};

enum HttpError : int32_t {
    kNoHttpError = 0,
    kAbortedHttpError = 1,  // a callback refused the headers or the data
    kTimeoutHttpError = 3,  // a time-out or the low-speed limit
    kTransferHttpError = 4, // any other transfer failure
    kInternalHttpError = 5, // the pool could not run the operation
    kAnswerTooLargeHttpError = 6, // the answer's body passed the request's bound
    kTooManyRedirectsHttpError = 7, // more redirects than the pool follows
};

// A short English text for the error, for logs and reports.
const char* GetHttpErrorText(HttpError error);

inline bool IsFinalHttpState(HttpState state)
{
    return state == kCompletedHttpState || state == kFailedHttpState || state == kCancelledHttpState;
}

// One request in flight, as its caller sees it. Every call may come from any thread;
// Wait from one thread at a time per operation.
class IHttpOperation {
public:
    virtual ~IHttpOperation() = default;
    virtual bool IsStateFinished() const = 0;
    virtual bool IsStateSucceeded() const = 0;
    virtual bool IsStateFailed() const = 0; // failed or cancelled
    virtual const HttpRequest& GetRequest() const = 0;
    virtual HttpState GetState() const = 0;
    virtual HttpProgress GetProgress() const = 0;
    virtual HttpResult GetResult() const = 0;
    virtual HttpError GetError() const = 0;
    // Blocks until the operation is finished; 0 waits without limit, a negative limit not at all.
    virtual bool Wait(const Duration& limit) = 0;
    virtual void Cancel() = 0;
};

// Told of the states 1 to 4 on the thread that sets them; never of the cancellation.
using HttpStateCallback = std::function<void(const std::shared_ptr<IHttpOperation>&)>;

} // namespace netlib
