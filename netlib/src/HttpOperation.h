#pragma once

#include "netlib/src/HttpOperationCancelHandler.h"
#include "netlib/src/IHttpOperation.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace netlib {

// One request in flight. A session makes it, a pool runs it through its operation
// context, which writes the outcome in; made only as a shared object.
class HttpOperation : public IHttpOperation, public std::enable_shared_from_this<HttpOperation> {
public:
    HttpOperation() = default;
    HttpOperation(const HttpOperation&) = delete;
    HttpOperation& operator=(const HttpOperation&) = delete;

    bool IsStateFinished() const override;
    bool IsStateSucceeded() const override;
    bool IsStateFailed() const override;
    const HttpRequest& GetRequest() const override;
    HttpState GetState() const override;
    HttpProgress GetProgress() const override;
    HttpResult GetResult() const override;
    HttpError GetError() const override;
    bool Wait(const Duration& limit) override;
    void Cancel() override;

    // Written once, before the operation is queued.
    void SetRequest(const HttpRequest& request);
    void SetStateCallback(const HttpStateCallback& callback);
    void SetCancelHandler(const std::shared_ptr<IHttpOperationCancelHandler>& handler);

    // A final state never changes; the callback hears of every state but 5.
    void SetState(HttpState state);
    // Stores the error and the failed state in one step.
    void SetError(HttpError error);
    void SetProgress(const HttpProgress& progress);

    void SetStatusCode(int32_t statusCode);
    void SetHeader(const std::string& name, const std::string& value);
    void SetBody(const NetworkData& body);
    void SetTimeToFirstByte(const Duration& timeToFirstByte);
    bool HasHeaders() const;
    // Without the operation's lock: true once a final state is stored and its callback
    // has returned (for a queued operation, only its cancellation).
    bool HasFinished() const { return m_FinalReached.load(); }

private:
    // Caller holds m_Mutex; true when the state was stored, and queued for the callback.
    bool StoreState(HttpState state);
    // Called without m_Mutex: tells the callback of the queued states, in the order they
    // were stored, with no lock held; a thread that finds another one telling leaves its
    // states to it.
    void DeliverStates();
    void WakeWaiter();

    // The state shown, once its callback is called; the last one stored, which decides
    // whether another may follow.
    HttpState m_State = kQueuedHttpState;
    HttpState m_Stored = kQueuedHttpState;
    HttpProgress m_Progress;
    HttpRequest m_Request;
    HttpResult m_Result;
    HttpError m_Error = kNoHttpError;
    HttpStateCallback m_StateCallback;
    std::weak_ptr<IHttpOperationCancelHandler> m_CancelHandler;
    std::mutex m_WaitMutex;
    std::condition_variable m_Finished;
    std::deque<HttpState> m_Undelivered;
    bool m_Delivering = false;
    mutable std::recursive_mutex m_Mutex;
    // Mirrors "m_State is final" so that a waiter tests it without m_Mutex.
    std::atomic<bool> m_FinalReached{false};
};

} // namespace netlib
