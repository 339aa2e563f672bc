#pragma once

#include "netlib/src/CurlRequest.h"
#include "netlib/src/HttpOperation.h"
#include "netlib/src/NetworkData.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace netlib {

// Binds one operation to one easy handle while the operation is in a pool: sets the
// handle up from the request, turns libcurl's callbacks into the request's callbacks
// and the operation's progress and state, and writes the outcome in. Made as a shared
// object; everything but Cancel runs on the pool's worker thread, so no lock is held while
// the request's callbacks run.
class HttpOperationContext {
public:
    explicit HttpOperationContext(std::shared_ptr<HttpOperation> operation);
    HttpOperationContext(const HttpOperationContext&) = delete;
    HttpOperationContext& operator=(const HttpOperationContext&) = delete;

    // False (with the operation failed) when the easy handle could not be made. A handle
    // released by an earlier context is reused.
    bool PrepareOperation(CURL* reused = nullptr);
    // Once finished: the easy handle, for the next context.
    CURL* ReleaseEasyHandle() { return m_Request.Release(); }
    // Once the handle is in the multi handle; false when it was cancelled meanwhile.
    bool StartConnecting();
    void FinishOperation(CURLMcode multiCode, CURLcode easyCode);
    // The next libcurl callback aborts the transfer.
    void Cancel();

    CURL* GetEasyHandle() const { return m_Request.GetHandle(); }
    const std::shared_ptr<HttpOperation>& GetOperation() const { return m_Op; }

private:
    void SetRequestHeaders();
    void SetRequestLimits();
    int64_t SetPostData();
    // Moves to the executing state and delivers the headers once; false stops the transfer.
    bool CallHeadersAndSetExecutingState();
    bool IsResponseGzipped() const;
    void FinishSucceeded();
    // Room for `more` collected bytes within the request's bound; false (marked too large) past it.
    bool ReserveBody(size_t more);

    bool OnHeader(const std::string& line);
    size_t OnWriteData(const char* data, size_t size);
    size_t OnReadData(char* buffer, size_t capacity);
    int OnProgress(uint64_t total, uint64_t downloaded);

    CurlRequest m_Request;
    std::vector<uint8_t> m_Body;
    uint64_t m_PostOffset = 0;
    NetworkData m_PostData;
    std::atomic<bool> m_Cancelled{false};
    bool m_TooLarge = false;
    std::shared_ptr<HttpOperation> m_Op;
};

} // namespace netlib
