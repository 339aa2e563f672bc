/*
 * Keeps the shared record of one request: its outcome is written and read under m_Mutex, while
 * Wait sleeps on a mutex of its own. A new state takes two steps: StoreState accepts and queues
 * it, then DeliverStates shows it, calls the state callback with no lock held and, for a final
 * state, wakes the waiter. The first final state stored wins, so a cancellation racing with a
 * completion leaves one outcome.
 */
#include "netlib/src/HttpOperation.h"

namespace netlib {

const char* GetHttpErrorText(HttpError error)
{
    switch (error) {
    case kNoHttpError:
        return "no error";
    case kAbortedHttpError:
        return "a callback refused the answer";
    case kTimeoutHttpError:
        return "timed out";
    case kTransferHttpError:
        return "transfer failed";
    case kInternalHttpError:
        return "the pool could not run the operation";
    case kAnswerTooLargeHttpError:
        return "answer larger than its bound";
    case kTooManyRedirectsHttpError:
        return "too many redirects";
    }
    // Reached only by a value outside the enumerators above; there is no default label, so
    // compilers can warn when a new one is not handled.
    return "unknown error";
}

bool HttpOperation::IsStateFinished() const
{
    return IsFinalHttpState(GetState());
}

bool HttpOperation::IsStateSucceeded() const
{
    return GetState() == kCompletedHttpState;
}

bool HttpOperation::IsStateFailed() const
{
    // Read once, so that both comparisons judge the same state.
    const HttpState state = GetState();
    return state == kFailedHttpState || state == kCancelledHttpState;
}

// Returns the member itself without m_Mutex, which holds only while SetRequest is not called
// again; the reference must not outlive the operation.
const HttpRequest& HttpOperation::GetRequest() const
{
    return m_Request;
}

HttpState HttpOperation::GetState() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_State;
}

HttpProgress HttpOperation::GetProgress() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Progress;
}

HttpResult HttpOperation::GetResult() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Result;
}

HttpError HttpOperation::GetError() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Error;
}

bool HttpOperation::Wait(const Duration& limit)
{
    // A final state is shown before its callback runs, so a Wait made inside that callback returns
    // here. It would otherwise sleep on m_FinalReached, which is raised only after the callback
    // returns.
    if (IsStateFinished())
        return true;
    std::unique_lock<std::mutex> lock(m_WaitMutex);
    const auto finished = [this] { return m_FinalReached.load(); };
    // Zero waits without limit, a positive limit waits at most that long, and a negative one only
    // tests the flag.
    if (limit.count() == 0) {
        m_Finished.wait(lock, finished);
        return true;
    }
    if (limit.count() > 0)
        m_Finished.wait_until(lock, std::chrono::steady_clock::now() + limit, finished);
    return finished();
}

void HttpOperation::Cancel()
{
    if (IsStateFinished())
        return;
    // The weak pointer does not keep the handler alive between calls; locking it does so for the
    // length of this one. No state is stored on this path: that is left to the handler.
    if (const auto handler = m_CancelHandler.lock()) {
        handler->CancelOperation(shared_from_this());
        return;
    }
    // The pool is gone: nobody else will ever end this operation.
    SetState(kCancelledHttpState);
}

void HttpOperation::SetRequest(const HttpRequest& request)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Request = request;
}

void HttpOperation::SetStateCallback(const HttpStateCallback& callback)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_StateCallback = callback;
}

void HttpOperation::SetCancelHandler(const std::shared_ptr<IHttpOperationCancelHandler>& handler)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_CancelHandler = handler;
}

void HttpOperation::SetState(HttpState state)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (!StoreState(state))
            return;
    }
    DeliverStates();
}

void HttpOperation::SetError(HttpError error)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        // Tested before m_Error is written, so a timeout arriving after completion cannot leave an
        // error on a completed operation.
        if (IsFinalHttpState(m_Stored))
            return;
        m_Error = error;
        StoreState(kFailedHttpState);
    }
    DeliverStates();
}

// Tests m_Stored rather than m_State, which lags while callbacks run: with completion queued
// behind the executing callback, m_State still says executing, yet a later cancellation is already
// refused.
bool HttpOperation::StoreState(HttpState state)
{
    if (IsFinalHttpState(m_Stored))
        return false;
    m_Stored = state;
    m_Undelivered.push_back(state);
    return true;
}

void HttpOperation::DeliverStates()
{
    std::unique_lock<std::recursive_mutex> lock(m_Mutex);
    // A callback that sets a state re-enters here and returns at once; the outer loop delivers
    // that state after the callback ends. The queue is found empty and the flag cleared under one
    // hold of the lock, so no state is left behind.
    if (m_Delivering)
        return;
    m_Delivering = true;
    while (!m_Undelivered.empty()) {
        const HttpState state = m_Undelivered.front();
        m_Undelivered.pop_front();
        // Shown from now on, so that the callback reads the state it is told of.
        m_State = state;
        // Copied under the lock for use after the unlock. Cancellation gets an empty callback but
        // still wakes the waiter below.
        const HttpStateCallback callback = state != kCancelledHttpState ? m_StateCallback : HttpStateCallback();
        lock.unlock();
        if (callback)
            callback(shared_from_this());
        // Set after the callback, so that a woken waiter finds it done.
        if (IsFinalHttpState(state)) {
            m_FinalReached = true;
            WakeWaiter();
        }
        lock.lock();
    }
    m_Delivering = false;
}

// Taken after m_Mutex is released: a waiter holds m_WaitMutex while it tests the
// state, so the notification cannot slip in between its test and its sleep.
void HttpOperation::WakeWaiter()
{
    std::lock_guard<std::mutex> lock(m_WaitMutex);
    m_Finished.notify_one();
}

void HttpOperation::SetProgress(const HttpProgress& progress)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Progress = progress;
}

void HttpOperation::SetStatusCode(int32_t statusCode)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Result.statusCode = statusCode;
}

void HttpOperation::SetHeader(const std::string& name, const std::string& value)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // A repeated name, in any letter case, replaces the earlier value.
    m_Result.headers[name] = value;
}

void HttpOperation::SetBody(const NetworkData& body)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Result.body = body;
}

void HttpOperation::SetTimeToFirstByte(const Duration& timeToFirstByte)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Result.timeToFirstByte = timeToFirstByte;
}

bool HttpOperation::HasHeaders() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return !m_Result.headers.empty();
}

} // namespace netlib
