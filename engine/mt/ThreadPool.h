#pragma once

#include "engine/mt/Event.h"
#include "engine/mt/Thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace zj::mt {

// Runs small repeatable jobs on one worker thread per processor, oldest first.
//
// One lock guards the queue, the queued ids and every worker's current id and cancel
// flag, so a task is always either queued, running on one worker, or done: a
// cancellation between a run and its re-queue cannot be lost, and a task that asked to
// run again is never dropped by a full queue.
class CThreadPool {
public:
    static constexpr int32_t kNoTask = -1;
    static constexpr size_t kMaxQueuedTasks = 10;

    // The record of one worker, handed to the tasks it runs.
    class CWorker {
    public:
        int32_t GetIndex() const { return m_index; }

    private:
        friend class CThreadPool;
        CWorker(CThreadPool& pool, int32_t index) : m_pool(pool), m_index(index) {}

        CThreadPool& m_pool;
        int32_t m_index;
        std::atomic<bool> m_stop{false};
        std::atomic<bool> m_cancel{false}; // written under the pool's lock
        int32_t m_currentTask = kNoTask;   // guarded by the pool's lock
        CThread m_thread;
    };

    // A job. The pool neither owns nor deletes tasks.
    class CTask {
    public:
        virtual ~CTask() = default;
        // Runs on a worker thread; true asks to be run again under the same id. A long
        // run should end early once CThreadPool::IsTaskCancelled(worker) is true.
        virtual bool Run(const CWorker& worker) = 0;
    };

    // Ids are handed out after lastTaskId, wrapping and never -1.
    explicit CThreadPool(int32_t lastTaskId = kNoTask);
    // Stops the workers.
    ~CThreadPool();
    CThreadPool(const CThreadPool&) = delete;
    CThreadPool& operator=(const CThreadPool&) = delete;

    // The process's pool between CreateThreadPool and DestroyThreadPool, else null.
    static CThreadPool* GetInstance();

    // Starts one worker per processor; false when already started or a thread could not
    // be created.
    bool Start();
    bool IsStarted() const { return m_started; }

    // Queues task as the newest; its id, or -1 for a null task or a queue that already
    // holds kMaxQueuedTasks tasks. Tasks may be queued before Start.
    int32_t Enqueue(CTask* task);
    // Removes the task from the queue, or asks the worker running it to stop; true
    // (also for an id that is neither queued nor running). A cancelled task is not run
    // again, even when its current run answers true.
    bool CancelTask(int32_t id);
    // Returns true once the id is neither queued nor running.
    bool WaitForTask(int32_t id);
    // False when not started. Lets running calls finish, joins every worker and drops
    // the tasks still queued.
    bool Stop();

    // True when the worker is stopping or its task was cancelled.
    static bool IsTaskCancelled(const CWorker& worker);

private:
    struct SQueued {
        CTask* task;
        int32_t id;
    };

    static void RunWorker(void* worker);
    // The oldest queued task for worker, made its current one; false when none is queued.
    bool TakeOldest(CWorker& worker, SQueued* taken);
    // Ends the worker's current run; queues the task again when it asked for that and
    // was not cancelled. True when it was queued.
    bool FinishRun(CWorker& worker, const SQueued& run, bool runAgain);
    bool IsQueuedOrRunning(int32_t id);
    int32_t NextId();

    std::mutex m_lock;
    std::deque<SQueued> m_queue; // newest at the front, oldest at the back
    std::set<int32_t> m_queuedIds;
    std::vector<std::unique_ptr<CWorker>> m_workers;
    CEvent m_wake; // signalled for every queued task
    std::atomic<int32_t> m_lastId;
    bool m_started = false;
};

// Creates the process's pool (not started); a second call keeps the first pool.
void CreateThreadPool();
// Stops and destroys the process's pool.
void DestroyThreadPool();

} // namespace zj::mt
