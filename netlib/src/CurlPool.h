#pragma once

#include "netlib/src/HttpOperationCancelHandler.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// libcurl's multi handle, as <curl/multi.h> declares it, so that users of the pool
// need not include libcurl.
typedef void CURLM;

namespace netlib {

class HttpOperation;
class HttpOperationContext;
class HttpSession;

// Runs HTTP(S) operations on one worker thread through one libcurl multi handle.
// Each session has a first-in-first-out queue and at most one operation in flight;
// the sessions of a pool run side by side. Owned through shared pointers; the last one may
// be dropped from a callback on the worker thread.
class CurlPool final : public IHttpOperationCancelHandler, public std::enable_shared_from_this<CurlPool> {
public:
    CurlPool();
    ~CurlPool();
    CurlPool(const CurlPool&) = delete;
    CurlPool& operator=(const CurlPool&) = delete;

    // Ends the operations in flight (their callbacks run) and the worker, and waits for it
    // unless called on it; the worker may still hold the pool for a moment, so an owner
    // whose callbacks reach it calls this before letting go. Queued operations end with
    // the pool.
    void Stop();
    // From the session that made the operation, on its thread.
    void QueueOperation(const std::weak_ptr<HttpSession>& session, const std::shared_ptr<HttpOperation>& operation);
    // A running operation stops at libcurl's next callback; a queued one ends at once.
    void CancelOperation(const std::shared_ptr<HttpOperation>& operation) override;
    // From a session's destructor: its running operation is cancelled; its queued ones
    // end when the worker next looks.
    void CancelSessionOperations(const HttpSession* session);
    std::thread::native_handle_type GetThreadHandle();

private:
    using SessionKey = const HttpSession*;

    struct PendingOperations {
        std::weak_ptr<HttpSession> session;
        std::list<std::shared_ptr<HttpOperation>> operations; // oldest first
    };

    struct ActiveOperation {
        std::weak_ptr<HttpSession> session;
        std::shared_ptr<HttpOperationContext> context;
    };

    using ActiveMap = std::map<SessionKey, ActiveOperation>;

    void RequestStop();
    bool Init();
    void WorkerThread();
    // One round of starting, transferring and finishing; false when the worker is to wait
    // for work again, or (with `gone` set) the pool went during the round.
    bool RunCycle(bool& gone);
    // Caller holds m_PendingMutex.
    bool HasQueuedOperations() const;
    void WaitForWork(std::unique_lock<std::recursive_mutex>& pendingLock);
    bool ActivatePendingOperations();
    void DropOrphanedOperations();
    ActiveMap CollectStartableOperations();
    // Caller holds both locks: into the multi handle and the active map.
    void AddOperations(const ActiveMap& startable, ActiveMap& started);
    // Without the locks: the connecting state, or the end of one cancelled meanwhile.
    void StartConnecting(const ActiveMap& started);
    bool WaitCurlHandles();
    bool PerformCurlHandles();
    bool CheckMultiResult(const char* message, int result);
    void CompleteCurlHandles();
    void CompleteCurlRequest(void* easyHandle, int multiCode, int easyCode);
    void CompleteAllActive(int multiCode);
    void CancelPendingOperations();
    // Easy handles of finished operations, kept for the next ones (worker only).
    void* TakeFreeHandle();
    void KeepFreeHandle(void* easyHandle);

    std::thread m_Thread;
    CURLM* m_MultiHandle = nullptr;
    std::recursive_mutex m_PendingMutex;
    std::recursive_mutex m_ActiveMutex;
    std::map<SessionKey, PendingOperations> m_PendingOps;
    ActiveMap m_ActiveOps;
    std::vector<void*> m_FreeHandles;
    std::condition_variable_any m_Condition;
    std::atomic<bool> m_Stop{false};
    // The worker's own flag, set by a destructor that runs on the worker.
    bool* m_WorkerGone = nullptr;
};

} // namespace netlib
