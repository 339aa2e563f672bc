/*
 * Runs queued tasks on worker threads that share one queue and one wake-up event. Enqueue gives a
 * task an id, puts it at the front and signals; a worker takes the task at the back, runs it
 * without holding the lock, and queues it again under the same id if it asks for that. Cancelling
 * and waiting go by id, looked up in the queue and in the workers' current ids under the same
 * lock. Stop sets the workers' stop flags, joins their threads and then clears the queue and the
 * records.
 */
#include "engine/mt/ThreadPool.h"

#include "engine/mt/Atomic.h"
#include "platform/os/System.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace zj::mt {

namespace {

// Signals set before a waiter wakes merge into one, so an idle worker also looks at the queue
// again after this time.
constexpr uint32_t kIdleWaitMs = 50;
constexpr auto kWaitForTaskPoll = std::chrono::milliseconds(1);

std::unique_ptr<CThreadPool>& ProcessPool()
{
    static std::unique_ptr<CThreadPool> pool;
    return pool;
}

} // namespace

CThreadPool::CThreadPool(int32_t lastTaskId) : m_lastId(lastTaskId) {}

CThreadPool::~CThreadPool()
{
    // The workers must be joined before the event closes, since a worker whose wait fails aborts
    // the process.
    Stop();
    m_wake.Close();
}

CThreadPool* CThreadPool::GetInstance()
{
    return ProcessPool().get();
}

bool CThreadPool::Start()
{
    if (m_started)
        return false;
    const unsigned count = std::max(1u, platform::os::GetProcessorCount());
    for (unsigned i = 0; i < count; ++i) {
        CWorker* worker = new CWorker(*this, static_cast<int32_t>(i));
        {
            // The record is listed before its thread starts, so that a cancellation can find a
            // task the worker takes at once.
            std::lock_guard<std::mutex> lock(m_lock);
            m_workers.emplace_back(worker);
        }
        if (!worker->m_thread.Start(RunWorker, worker)) {
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_workers.pop_back();
            }
            m_started = true; // so that Stop joins the workers already running
            Stop();
            return false;
        }
    }
    m_started = true;
    return true;
}

int32_t CThreadPool::NextId()
{
    int32_t id = AtomicIncrement(m_lastId);
    // From -2 the first increment gives -1, which means no task, so a second one moves on to 0.
    if (id == kNoTask)
        id = AtomicIncrement(m_lastId);
    return id;
}

int32_t CThreadPool::Enqueue(CTask* task)
{
    if (task == nullptr) {
        std::printf("error can't enqueue empty task\n");
        std::fflush(stdout);
        return kNoTask;
    }
    const int32_t id = NextId();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_queue.size() >= kMaxQueuedTasks)
            return kNoTask;
        m_queue.push_front({task, id});
        m_queuedIds.insert(id);
    }
    return m_wake.Set() ? id : kNoTask;
}

bool CThreadPool::CancelTask(int32_t id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto queued = std::find_if(m_queue.begin(), m_queue.end(), [id](const SQueued& entry) { return entry.id == id; });
    if (queued != m_queue.end()) {
        m_queue.erase(queued);
        m_queuedIds.erase(id);
        return true;
    }
    // A running task is only flagged; it ends when its Run returns, and FinishRun then refuses to
    // queue it again.
    for (const auto& worker : m_workers) {
        if (worker->m_currentTask == id)
            worker->m_cancel.store(true);
    }
    return true;
}

bool CThreadPool::IsQueuedOrRunning(int32_t id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_queuedIds.count(id) != 0)
        return true;
    return std::any_of(m_workers.begin(), m_workers.end(),
                       [id](const std::unique_ptr<CWorker>& worker) { return worker->m_currentTask == id; });
}

bool CThreadPool::WaitForTask(int32_t id)
{
    // A repeating task is still found between its runs, because FinishRun clears the current id
    // and queues it again under one lock.
    while (IsQueuedOrRunning(id))
        std::this_thread::sleep_for(kWaitForTaskPoll);
    return true;
}

bool CThreadPool::Stop()
{
    if (!m_started)
        return false;
    // Every worker is told first, so none starts another task while an earlier one is joined.
    for (const auto& worker : m_workers)
        worker->m_stop.store(true);
    // Sets of an automatic-reset event merge, so one wake-up is passed on by every
    // worker that ends (RunWorker) until all have seen it.
    m_wake.Set();
    for (const auto& worker : m_workers) {
        if (!worker->m_thread.Join())
            return false;
        worker->m_thread.Close();
    }
    m_wake.Wait(0); // the last worker's relay; a restarted pool begins unsignalled
    std::lock_guard<std::mutex> lock(m_lock);
    m_queue.clear();
    m_queuedIds.clear();
    m_workers.clear();
    m_started = false;
    return true;
}

bool CThreadPool::IsTaskCancelled(const CWorker& worker)
{
    return worker.m_stop.load() || worker.m_cancel.load();
}

bool CThreadPool::TakeOldest(CWorker& worker, SQueued* taken)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_queue.empty())
        return false;
    *taken = m_queue.back();
    m_queue.pop_back();
    m_queuedIds.erase(taken->id);
    // Set under the lock that took the id off the queue, so a cancel finds it in one place or the
    // other. The flag is cleared too, or a cancel of the previous task would hit this one.
    worker.m_currentTask = taken->id;
    worker.m_cancel.store(false);
    return true;
}

bool CThreadPool::FinishRun(CWorker& worker, const SQueued& run, bool runAgain)
{
    std::lock_guard<std::mutex> lock(m_lock);
    worker.m_currentTask = kNoTask;
    // A re-queue is no new task: the queue limit is for Enqueue only.
    if (!runAgain || worker.m_cancel.load() || worker.m_stop.load())
        return false;
    // Goes behind the tasks already waiting: with B oldest and C next, a repeated A runs after
    // both.
    m_queue.push_front(run);
    m_queuedIds.insert(run.id);
    return true;
}

void CThreadPool::RunWorker(void* record)
{
    CWorker& worker = *static_cast<CWorker*>(record);
    CThreadPool& pool = worker.m_pool;
    while (!worker.m_stop.load()) {
        SQueued run{};
        if (!pool.TakeOldest(worker, &run)) {
            if (pool.m_wake.Wait(kIdleWaitMs) == CEvent::kFailed)
                std::abort(); // the pool cannot go on without its wake-up
            continue;
        }
        // A stop that arrived since the take skips the run, and the task is not queued again.
        const bool runAgain = !worker.m_stop.load() && run.task->Run(worker);
        if (pool.FinishRun(worker, run, runAgain))
            pool.m_wake.Set();
    }
    pool.m_wake.Set(); // wakes the next worker still waiting, so that it sees the stop too
}

void CreateThreadPool()
{
    if (ProcessPool() == nullptr)
        ProcessPool() = std::make_unique<CThreadPool>();
}

void DestroyThreadPool()
{
    ProcessPool().reset();
}

} // namespace zj::mt
