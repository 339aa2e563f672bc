#include "netlib/src/CurlPool.h"

#include "gemkplatform/src/common/Log.h"
#include "netlib/src/HttpOperation.h"
#include "netlib/src/HttpOperationContext.h"

#include <curl/curl.h>

#include <algorithm>
#include <vector>

namespace netlib {

namespace {

// The longest the worker stays away from new work, cancellations and the stop flag
// while transfers are in flight.
constexpr int kCurlWaitMilliseconds = 10;
// Easy handles kept for reuse: enough for the sessions that a pool usually runs at once.
constexpr size_t kMaxFreeHandles = 8;

void LogMultiFailure(const char* message, CURLMcode code, CURLM* multiHandle)
{
    GEMK_LOG(gemk::log::Level::Error)
        .AddParam(gemk::log::Param("m_MultiHandle", static_cast<const void*>(multiHandle)))
        .Message(message)
        << curl_multi_strerror(code);
}

} // namespace

CurlPool::CurlPool()
{
    m_Thread = std::thread([this] { WorkerThread(); });
}

CurlPool::~CurlPool()
{
    if (m_Thread.get_id() == std::this_thread::get_id()) {
        // A callback let go of the last reference: the worker, which cannot wait for
        // itself, ends the transfers here and leaves its loop without touching the pool.
        RequestStop();
        m_Thread.detach();
        *m_WorkerGone = true;
        CompleteAllActive(CURLM_INTERNAL_ERROR);
    } else {
        Stop();
    }
    CancelPendingOperations();
    m_ActiveOps.clear();
    for (void* handle : m_FreeHandles)
        curl_easy_cleanup(handle);
    if (m_MultiHandle)
        curl_multi_cleanup(m_MultiHandle);
}

void CurlPool::RequestStop()
{
    // Under the lock the worker tests the flag with, so it cannot sleep through it.
    std::lock_guard<std::recursive_mutex> lock(m_PendingMutex);
    m_Stop = true;
    m_Condition.notify_one();
}

void CurlPool::Stop()
{
    RequestStop();
    if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id())
        m_Thread.join();
}

void CurlPool::QueueOperation(const std::weak_ptr<HttpSession>& session, const std::shared_ptr<HttpOperation>& operation)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_PendingMutex);
        if (!m_MultiHandle)
            Init();
        DropOrphanedOperations();
        const SessionKey key = session.lock().get();
        PendingOperations& pending = m_PendingOps[key];
        pending.session = session;
        pending.operations.push_back(operation);
    }
    m_Condition.notify_one();
}

bool CurlPool::Init()
{
    GEMK_CHECK(m_MultiHandle == nullptr, "Init already called");
    m_MultiHandle = curl_multi_init();
    if (!m_MultiHandle) {
        GEMK_LOG(gemk::log::Level::Error).Message("curl_multi_init() failed");
        return false;
    }
    return true;
}

void CurlPool::DropOrphanedOperations()
{
    for (auto entry = m_PendingOps.begin(); entry != m_PendingOps.end();) {
        if (!entry->second.session.expired()) {
            ++entry;
            continue;
        }
        // Taken out first: cancelling never calls back, but the map must be stable.
        std::list<std::shared_ptr<HttpOperation>> orphans = std::move(entry->second.operations);
        entry = m_PendingOps.erase(entry);
        for (const auto& operation : orphans)
            operation->SetState(kCancelledHttpState);
    }
}

void CurlPool::CancelPendingOperations()
{
    std::lock_guard<std::recursive_mutex> lock(m_PendingMutex);
    std::map<SessionKey, PendingOperations> pending = std::move(m_PendingOps);
    m_PendingOps.clear();
    for (const auto& entry : pending) {
        for (const auto& operation : entry.second.operations)
            operation->SetState(kCancelledHttpState);
    }
}

void CurlPool::WorkerThread()
{
    bool gone = false;
    std::unique_lock<std::recursive_mutex> pendingLock(m_PendingMutex);
    m_WorkerGone = &gone;
    for (;;) {
        WaitForWork(pendingLock);
        if (m_Stop)
            break;
        pendingLock.unlock();
        while (RunCycle(gone)) {
        }
        if (gone)
            return;
        pendingLock.lock();
    }
    // The pool is going: what is still in flight ends now.
    CompleteAllActive(CURLM_INTERNAL_ERROR);
}

bool CurlPool::RunCycle(bool& gone)
{
    // The callbacks of the cycle may drop the last outside reference to the pool: it then
    // goes when this one does, on this thread, between two cycles.
    std::shared_ptr<CurlPool> self = weak_from_this().lock();
    bool more = !m_Stop && ActivatePendingOperations();
    // Both finish every operation in flight when they fail.
    if (more && (!WaitCurlHandles() || !PerformCurlHandles()))
        more = false;
    if (more)
        CompleteCurlHandles();
    self.reset();
    return more && !gone;
}

bool CurlPool::HasQueuedOperations() const
{
    return std::any_of(m_PendingOps.begin(), m_PendingOps.end(),
        [](const auto& entry) { return !entry.second.operations.empty(); });
}

void CurlPool::WaitForWork(std::unique_lock<std::recursive_mutex>& pendingLock)
{
    const auto hasQueued = [this] { return HasQueuedOperations(); };
    while (!m_Stop && !hasQueued())
        m_Condition.wait(pendingLock);
}

bool CurlPool::ActivatePendingOperations()
{
    for (;;) {
        // Which operations start is decided under both locks, as cancels are; they are told
        // of their start after the locks are released.
        ActiveMap started;
        {
            std::scoped_lock lock(m_PendingMutex, m_ActiveMutex);
            DropOrphanedOperations();
            // Most cycles only move transfers on: nothing to collect, nothing to allocate.
            // When every collected operation failed to start, the next queued ones are tried.
            while (started.empty() && HasQueuedOperations()) {
                ActiveMap startable = CollectStartableOperations();
                if (startable.empty())
                    break;
                AddOperations(startable, started);
            }
        }
        StartConnecting(started);
        std::lock_guard<std::recursive_mutex> lock(m_ActiveMutex);
        // When every started one was cancelled meanwhile, the next queued ones are tried.
        if (!m_ActiveOps.empty() || started.empty())
            return !m_ActiveOps.empty();
    }
}

CurlPool::ActiveMap CurlPool::CollectStartableOperations()
{
    // State callbacks may run here (a failed set-up) and queue more work, so the map
    // is looked up afresh after each operation rather than walked.
    std::vector<SessionKey> keys;
    for (const auto& entry : m_PendingOps)
        keys.push_back(entry.first);
    ActiveMap startable;
    for (const SessionKey key : keys) {
        if (m_ActiveOps.count(key) != 0)
            continue;
        while (startable.count(key) == 0) {
            const auto entry = m_PendingOps.find(key);
            if (entry == m_PendingOps.end() || entry->second.operations.empty())
                break;
            const std::shared_ptr<HttpOperation> operation = entry->second.operations.front();
            entry->second.operations.pop_front();
            const std::weak_ptr<HttpSession> session = entry->second.session;
            // Cancelled while queued; read without the operation's lock, so that the pool's
            // locks are never held while waiting for one.
            if (operation->HasFinished())
                continue;
            auto context = std::make_shared<HttpOperationContext>(operation);
            if (context->PrepareOperation(static_cast<CURL*>(TakeFreeHandle())))
                startable[key] = ActiveOperation{session, context};
        }
    }
    return startable;
}

void CurlPool::AddOperations(const ActiveMap& startable, ActiveMap& started)
{
    for (const auto& [key, active] : startable) {
        const CURLMcode added = curl_multi_add_handle(m_MultiHandle, active.context->GetEasyHandle());
        if (added != CURLM_OK) {
            LogMultiFailure("curl_multi_add_handle() failed:", added, m_MultiHandle);
            active.context->FinishOperation(added, CURLE_OK);
            continue;
        }
        m_ActiveOps[key] = active;
        started[key] = active;
    }
}

void CurlPool::StartConnecting(const ActiveMap& started)
{
    for (const auto& [key, active] : started) {
        if (active.context->StartConnecting())
            continue;
        curl_multi_remove_handle(m_MultiHandle, active.context->GetEasyHandle());
        std::lock_guard<std::recursive_mutex> lock(m_ActiveMutex);
        m_ActiveOps.erase(key);
    }
}

bool CurlPool::WaitCurlHandles()
{
    return CheckMultiResult("curl_multi_wait() failed:",
        curl_multi_wait(m_MultiHandle, nullptr, 0, kCurlWaitMilliseconds, nullptr));
}

bool CurlPool::PerformCurlHandles()
{
    int running = 0;
    return CheckMultiResult("curl_multi_perform() failed:", curl_multi_perform(m_MultiHandle, &running));
}

// A failed multi call ends every operation in flight with its code.
bool CurlPool::CheckMultiResult(const char* message, int result)
{
    if (result == CURLM_OK)
        return true;
    LogMultiFailure(message, static_cast<CURLMcode>(result), m_MultiHandle);
    CompleteAllActive(result);
    return false;
}

void CurlPool::CompleteCurlHandles()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_MultiHandle, &left)) {
        // Read before the handle leaves the multi handle, which ends the message.
        const CURLMSG kind = message->msg;
        CURL* const easyHandle = message->easy_handle;
        const CURLcode result = message->data.result;
        if (kind == CURLMSG_DONE)
            CompleteCurlRequest(easyHandle, CURLM_OK, result);
        else
            GEMK_LOG(gemk::log::Level::Check).Message("Unknown CURLMSG:") << static_cast<int32_t>(kind);
    }
}

void CurlPool::CompleteAllActive(int multiCode)
{
    while (!m_ActiveOps.empty())
        CompleteCurlRequest(m_ActiveOps.begin()->second.context->GetEasyHandle(), multiCode, CURLE_OK);
}

void CurlPool::CompleteCurlRequest(void* easyHandle, int multiCode, int easyCode)
{
    const auto activeOpIter = std::find_if(m_ActiveOps.begin(), m_ActiveOps.end(),
        [easyHandle](const auto& entry) { return entry.second.context->GetEasyHandle() == easyHandle; });
    const CURLMcode removed = curl_multi_remove_handle(m_MultiHandle, easyHandle);
    if (removed != CURLM_OK) {
        GEMK_LOG(gemk::log::Level::Error)
            .AddParam(gemk::log::Param("curl", static_cast<const void*>(easyHandle)))
            .AddParam(gemk::log::Param("m_MultiHandle", static_cast<const void*>(m_MultiHandle)))
            .Message("curl_multi_remove_handle() failed:")
            << curl_multi_strerror(removed);
    }
    GEMK_CHECK(activeOpIter != m_ActiveOps.end(), "Not found active operation to complete");
    if (activeOpIter == m_ActiveOps.end())
        return;
    const SessionKey key = activeOpIter->first;
    const std::shared_ptr<HttpOperationContext> context = activeOpIter->second.context;
    context->FinishOperation(static_cast<CURLMcode>(multiCode), static_cast<CURLcode>(easyCode));
    {
        std::lock_guard<std::recursive_mutex> lock(m_ActiveMutex);
        m_ActiveOps.erase(key);
    }
    // Out of the multi handle and of the map: nothing else reaches it now.
    KeepFreeHandle(context->ReleaseEasyHandle());
}

void* CurlPool::TakeFreeHandle()
{
    if (m_FreeHandles.empty())
        return nullptr;
    void* const handle = m_FreeHandles.back();
    m_FreeHandles.pop_back();
    return handle;
}

void CurlPool::KeepFreeHandle(void* easyHandle)
{
    if (!easyHandle)
        return;
    if (m_FreeHandles.size() < kMaxFreeHandles)
        m_FreeHandles.push_back(easyHandle);
    else
        curl_easy_cleanup(easyHandle);
}

void CurlPool::CancelOperation(const std::shared_ptr<HttpOperation>& operation)
{
    std::shared_ptr<HttpOperationContext> running;
    {
        // Decided under both locks, as operations are started: a queued one never starts
        // once cancelled, and a started one is cancelled through its transfer.
        std::scoped_lock lock(m_PendingMutex, m_ActiveMutex);
        for (const auto& entry : m_ActiveOps) {
            if (entry.second.context->GetOperation() == operation) {
                running = entry.second.context;
                break;
            }
        }
        // Still queued, or no longer known here: a finished operation keeps its state.
        // No callback hears of the cancellation, so nothing runs under the locks.
        if (!running)
            operation->SetState(kCancelledHttpState);
    }
    // Outside the locks: the transfer's callbacks may call the pool.
    if (running)
        running->Cancel();
}

void CurlPool::CancelSessionOperations(const HttpSession* session)
{
    std::shared_ptr<HttpOperationContext> running;
    {
        std::lock_guard<std::recursive_mutex> lock(m_ActiveMutex);
        const auto entry = m_ActiveOps.find(session);
        if (entry != m_ActiveOps.end())
            running = entry->second.context;
    }
    if (running)
        running->Cancel();
}

std::thread::native_handle_type CurlPool::GetThreadHandle()
{
    return m_Thread.native_handle();
}

} // namespace netlib
