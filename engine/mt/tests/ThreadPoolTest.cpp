#include "engine/mt/ThreadPool.h"

#include "engine/mt/tests/Latches.h"
#include "platform/os/System.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <ostream>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using zj::mt::CThreadPool;
using zj::mt::testing::CCounter;
using zj::mt::testing::CPermits;
using zj::mt::testing::kGiveUpAfter;

// Runs once: tells that it started, then holds its worker until it gets a permit.
class CBlockingTask final : public CThreadPool::CTask {
public:
    CBlockingTask(CCounter& started, CPermits& permits) : m_started(started), m_permits(permits) {}
    bool Run(const CThreadPool::CWorker&) override
    {
        m_started.Add();
        m_permits.Acquire();
        finished.store(true);
        return false;
    }
    std::atomic<bool> finished{false};

private:
    CCounter& m_started;
    CPermits& m_permits;
};

// Appends its name to a shared log; runs `again` more times after the first.
class CRecordingTask final : public CThreadPool::CTask {
public:
    CRecordingTask(std::string name, std::vector<std::string>& log, std::mutex& mutex, int again = 0)
        : m_name(std::move(name)), m_log(log), m_mutex(mutex), m_again(again)
    {
    }
    bool Run(const CThreadPool::CWorker&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.push_back(m_name);
        return runs.fetch_add(1) < m_again;
    }
    std::atomic<int> runs{0};

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    std::mutex& m_mutex;
    int m_again;
};

class ThreadPool : public ::testing::Test {
protected:
    ~ThreadPool() override
    {
        permits.Release(1000); // nothing stays blocked
        pool.Stop();
    }

    // Occupies every worker with a blocking task; false when they did not all start.
    bool OccupyWorkers(int count)
    {
        for (int i = 0; i < count; ++i) {
            blockers.push_back(std::make_unique<CBlockingTask>(started, permits));
            blockerIds.push_back(pool.Enqueue(blockers.back().get()));
            if (blockerIds.back() < 0 || !started.WaitFor(static_cast<int>(blockers.size())))
                return false;
        }
        return true;
    }

    const int workers = static_cast<int>(std::max(1u, platform::os::GetProcessorCount())); // as the pool starts them
    CThreadPool pool;
    CCounter started;
    CPermits permits;
    std::vector<std::unique_ptr<CBlockingTask>> blockers;
    std::vector<int32_t> blockerIds;
    std::mutex logMutex;
    std::vector<std::string> log;
};

TEST_F(ThreadPool, AnEmptyTaskIsRefusedWithAMessage)
{
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(pool.Enqueue(nullptr), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "error can't enqueue empty task\n");
}

TEST_F(ThreadPool, TenTasksQueueBeforeStartAndTheEleventhIsRefused)
{
    std::vector<std::unique_ptr<CRecordingTask>> tasks;
    for (int i = 0; i < 10; ++i) {
        tasks.push_back(std::make_unique<CRecordingTask>(std::to_string(i), log, logMutex));
        EXPECT_EQ(pool.Enqueue(tasks.back().get()), i);
    }
    CRecordingTask eleventh("11", log, logMutex);
    EXPECT_EQ(pool.Enqueue(&eleventh), -1);

    ASSERT_TRUE(pool.Start());
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(pool.WaitForTask(i));
    EXPECT_EQ(log.size(), 10u);
    EXPECT_EQ(eleventh.runs.load(), 0);
}

TEST_F(ThreadPool, TheOldestTaskRunsFirst)
{
    ASSERT_TRUE(pool.Start());
    ASSERT_TRUE(OccupyWorkers(workers));
    CRecordingTask a("a", log, logMutex), b("b", log, logMutex), c("c", log, logMutex);
    pool.Enqueue(&a);
    pool.Enqueue(&b);
    const int32_t last = pool.Enqueue(&c);
    permits.Release(1); // one worker comes free and takes the queue in order
    ASSERT_TRUE(pool.WaitForTask(last));
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ThreadPool, ATaskAnsweringTrueRunsAgainUnderItsIdUntilItAnswersFalse)
{
    ASSERT_TRUE(pool.Start());
    CRecordingTask task("again", log, logMutex, 3);
    const int32_t id = pool.Enqueue(&task);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(pool.WaitForTask(id));
    EXPECT_EQ(task.runs.load(), 4);
}

TEST_F(ThreadPool, ACancelledQueuedTaskNeverRuns)
{
    ASSERT_TRUE(pool.Start());
    ASSERT_TRUE(OccupyWorkers(workers));
    CRecordingTask task("cancelled", log, logMutex);
    const int32_t id = pool.Enqueue(&task);
    EXPECT_TRUE(pool.CancelTask(id));
    EXPECT_TRUE(pool.WaitForTask(id)); // no longer queued
    permits.Release(workers);
    EXPECT_TRUE(pool.Stop());
    EXPECT_EQ(task.runs.load(), 0);
}

// Runs until it sees its cancellation, then asks to run again, which must not happen.
class CCancellableTask final : public CThreadPool::CTask {
public:
    explicit CCancellableTask(CCounter& started) : m_started(started) {}
    bool Run(const CThreadPool::CWorker& worker) override
    {
        runs.fetch_add(1);
        m_started.Add();
        const auto giveUp = std::chrono::steady_clock::now() + kGiveUpAfter;
        while (!CThreadPool::IsTaskCancelled(worker) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        sawCancel.store(CThreadPool::IsTaskCancelled(worker));
        return true;
    }
    std::atomic<int> runs{0};
    std::atomic<bool> sawCancel{false};

private:
    CCounter& m_started;
};

TEST_F(ThreadPool, ACancelledRunningTaskSeesItAndIsNotRunAgain)
{
    ASSERT_TRUE(pool.Start());
    CCancellableTask task(started);
    const int32_t id = pool.Enqueue(&task);
    ASSERT_TRUE(started.WaitFor(1));
    EXPECT_TRUE(pool.CancelTask(id));
    EXPECT_TRUE(pool.WaitForTask(id));
    EXPECT_TRUE(task.sawCancel.load());
    EXPECT_EQ(task.runs.load(), 1);
}

TEST_F(ThreadPool, CancellingAnUnknownIdAnswersTrueAndChangesNothing)
{
    std::vector<std::unique_ptr<CRecordingTask>> tasks;
    for (int i = 0; i < 10; ++i) {
        tasks.push_back(std::make_unique<CRecordingTask>(std::to_string(i), log, logMutex));
        pool.Enqueue(tasks.back().get());
    }
    EXPECT_TRUE(pool.CancelTask(12345));
    CRecordingTask extra("extra", log, logMutex);
    EXPECT_EQ(pool.Enqueue(&extra), -1); // all ten are still queued
    ASSERT_TRUE(pool.Start());
    for (int i = 0; i < 10; ++i)
        pool.WaitForTask(i);
    EXPECT_EQ(log.size(), 10u);
}

TEST_F(ThreadPool, WaitForTaskReturnsOnceTheTaskIsNeitherQueuedNorRunning)
{
    EXPECT_TRUE(pool.WaitForTask(777)); // never seen: at once
    ASSERT_TRUE(pool.Start());
    ASSERT_TRUE(OccupyWorkers(1));
    std::thread releaser([&] { permits.Release(1); });
    EXPECT_TRUE(pool.WaitForTask(blockerIds[0]));
    EXPECT_TRUE(blockers[0]->finished.load());
    releaser.join();
}

// Holds its worker until the worker is told to stop, then finishes normally.
class CUntilStopTask final : public CThreadPool::CTask {
public:
    explicit CUntilStopTask(CCounter& started) : m_started(started) {}
    bool Run(const CThreadPool::CWorker& worker) override
    {
        m_started.Add();
        const auto giveUp = std::chrono::steady_clock::now() + kGiveUpAfter;
        while (!CThreadPool::IsTaskCancelled(worker) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        finished.store(true);
        return true; // asks in vain to run again
    }
    std::atomic<bool> finished{false};

private:
    CCounter& m_started;
};

TEST_F(ThreadPool, StopLetsRunningCallsFinishDropsTheQueueAndJoins)
{
    ASSERT_TRUE(pool.Start());
    std::vector<std::unique_ptr<CUntilStopTask>> running;
    for (int i = 0; i < workers; ++i) {
        running.push_back(std::make_unique<CUntilStopTask>(started));
        ASSERT_GE(pool.Enqueue(running.back().get()), 0);
        ASSERT_TRUE(started.WaitFor(i + 1));
    }
    CRecordingTask queued("queued", log, logMutex);
    ASSERT_GE(pool.Enqueue(&queued), 0);
    EXPECT_TRUE(pool.Stop());
    for (const auto& task : running)
        EXPECT_TRUE(task->finished.load());
    EXPECT_EQ(queued.runs.load(), 0);
    EXPECT_EQ(started.Get(), workers); // none ran again
    EXPECT_FALSE(pool.IsStarted());
    EXPECT_FALSE(pool.Stop());
    EXPECT_TRUE(pool.Start()); // a stopped pool starts again
}

// The ids of this process's threads, as the kernel lists them.
std::set<int> ThreadIds()
{
    std::set<int> ids;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) {
            if (entry->d_name[0] != '.')
                ids.insert(std::atoi(entry->d_name));
        }
        ::closedir(tasks);
    }
    return ids;
}

// The listed threads that are not in `earlier`.
std::set<int> ThreadIdsSince(const std::set<int>& earlier)
{
    std::set<int> added;
    for (const int id : ThreadIds()) {
        if (earlier.count(id) == 0)
            added.insert(id);
    }
    return added;
}

// A joined thread is still listed until the kernel has reaped it, a moment after the
// join returned: false when one of `ids` is listed still once the bound has passed.
bool ThreadsLeaveTheList(const std::set<int>& ids)
{
    const auto giveUp = std::chrono::steady_clock::now() + kGiveUpAfter;
    for (;;) {
        const std::set<int> listed = ThreadIds();
        const bool gone = std::none_of(ids.begin(), ids.end(), [&](int id) { return listed.count(id) != 0; });
        if (gone || std::chrono::steady_clock::now() >= giveUp)
            return gone;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Idle workers all wait on one automatic-reset event; the stop must reach each of them.
// Threads are told apart by id, as the threads of earlier tests may still be reaped.
TEST_F(ThreadPool, StoppingAnIdlePoolEndsEveryWorker)
{
    const std::set<int> before = ThreadIds();
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(pool.Start());
        const std::set<int> started = ThreadIdsSince(before);
        EXPECT_EQ(started.size(), static_cast<size_t>(workers));
        EXPECT_TRUE(pool.Stop());
        EXPECT_TRUE(ThreadsLeaveTheList(started));
    }
    CRecordingTask task("after", log, logMutex);
    ASSERT_TRUE(pool.Start());
    const int32_t id = pool.Enqueue(&task);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(pool.WaitForTask(id));
    EXPECT_EQ(task.runs.load(), 1);
}

TEST_F(ThreadPool, StartTwiceAndStopUnstartedAnswerFalse)
{
    EXPECT_FALSE(pool.IsStarted());
    EXPECT_FALSE(pool.Stop());
    EXPECT_TRUE(pool.Start());
    EXPECT_TRUE(pool.IsStarted());
    EXPECT_FALSE(pool.Start());
}

// A task that asked to run again is queued again even when the queue is full, and the
// wait covers its second run.
TEST_F(ThreadPool, ARequeueIsNotSubjectToTheQueueLimit)
{
    ASSERT_TRUE(pool.Start());
    ASSERT_TRUE(OccupyWorkers(workers - 1));

    class CTwiceTask final : public CThreadPool::CTask {
    public:
        CTwiceTask(CCounter& started, CPermits& permits) : m_started(started), m_permits(permits) {}
        bool Run(const CThreadPool::CWorker&) override
        {
            if (runs.fetch_add(1) > 0)
                return false;
            m_started.Add();
            m_permits.Acquire();
            return true;
        }
        std::atomic<int> runs{0};

    private:
        CCounter& m_started;
        CPermits& m_permits;
    } twice(started, permits);

    const int32_t id = pool.Enqueue(&twice);
    ASSERT_TRUE(started.WaitFor(workers));
    std::vector<std::unique_ptr<CRecordingTask>> fillers;
    std::vector<int32_t> fillerIds;
    for (int i = 0; i < 10; ++i) {
        fillers.push_back(std::make_unique<CRecordingTask>("filler", log, logMutex));
        fillerIds.push_back(pool.Enqueue(fillers.back().get()));
        ASSERT_GE(fillerIds.back(), 0);
    }
    permits.Release(workers);
    EXPECT_TRUE(pool.WaitForTask(id));
    EXPECT_EQ(twice.runs.load(), 2);
    for (int32_t filler : fillerIds)
        pool.WaitForTask(filler);
    EXPECT_EQ(log.size(), 10u);
}

struct IdCase {
    int32_t lastId;
    int32_t first;
    int32_t second;
};

// Names the row in test output (the default would print its bytes).
void PrintTo(const IdCase& c, std::ostream* out)
{
    *out << "after " << c.lastId;
}

class ThreadPoolIds : public ::testing::TestWithParam<IdCase> {};

TEST_P(ThreadPoolIds, IdsWrapAndSkipMinusOne)
{
    CThreadPool pool(GetParam().lastId);
    std::vector<std::string> log;
    std::mutex mutex;
    CRecordingTask a("a", log, mutex), b("b", log, mutex);
    EXPECT_EQ(pool.Enqueue(&a), GetParam().first);
    EXPECT_EQ(pool.Enqueue(&b), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Table, ThreadPoolIds,
                         ::testing::Values(IdCase{-1, 0, 1}, IdCase{-3, -2, 0}, IdCase{-2, 0, 1},
                                           IdCase{INT32_MAX - 1, INT32_MAX, INT32_MIN},
                                           IdCase{INT32_MAX, INT32_MIN, INT32_MIN + 1}),
                         [](const ::testing::TestParamInfo<IdCase>& info) {
                             const int64_t last = info.param.lastId;
                             return "After" + (last < 0 ? "Minus" + std::to_string(-last) : std::to_string(last));
                         });

// Re-running tasks cancelled at random points: once CancelTask and WaitForTask have
// returned, the task is never run again.
class CEndlessTask final : public CThreadPool::CTask {
public:
    bool Run(const CThreadPool::CWorker&) override
    {
        if (finished.load()) {
            lateRuns.fetch_add(1);
            return false;
        }
        runs.fetch_add(1);
        return true;
    }
    std::atomic<bool> finished{false};
    std::atomic<int> runs{0};
    std::atomic<int> lateRuns{0};
};

TEST_F(ThreadPool, CancelledReRunningTasksNeverRunAgain)
{
    ASSERT_TRUE(pool.Start());
    std::mt19937 random(20240611);
    std::vector<std::unique_ptr<CEndlessTask>> tasks;
    std::vector<int32_t> ids;
    for (int round = 0; round < 300; ++round) {
        tasks.push_back(std::make_unique<CEndlessTask>());
        CEndlessTask& task = *tasks.back();
        const int32_t id = pool.Enqueue(&task);
        ASSERT_GE(id, 0);
        ids.push_back(id);
        const int runsBeforeCancel = static_cast<int>(random() % 4);
        const auto giveUp = std::chrono::steady_clock::now() + kGiveUpAfter;
        while (task.runs.load() < runsBeforeCancel && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        // A random pause before the cancel, spun rather than yielded: on a loaded machine
        // each yield gives the processor away for a whole time slice.
        for (int spin = static_cast<int>(random() % 64) * 64; spin > 0; --spin)
            (void)task.runs.load();
        ASSERT_TRUE(pool.CancelTask(id));
        ASSERT_TRUE(pool.WaitForTask(id));
        task.finished.store(true);
    }
    for (int32_t id : ids)
        EXPECT_TRUE(pool.WaitForTask(id));
    EXPECT_TRUE(pool.Stop());
    for (const auto& task : tasks)
        EXPECT_EQ(task->lateRuns.load(), 0);
}

TEST(ThreadPoolInstance, ExistsBetweenCreateAndDestroy)
{
    EXPECT_EQ(CThreadPool::GetInstance(), nullptr);
    zj::mt::CreateThreadPool();
    CThreadPool* pool = CThreadPool::GetInstance();
    ASSERT_NE(pool, nullptr);
    zj::mt::CreateThreadPool();
    EXPECT_EQ(CThreadPool::GetInstance(), pool);
    EXPECT_TRUE(pool->Start());
    zj::mt::DestroyThreadPool(); // stops the workers
    EXPECT_EQ(CThreadPool::GetInstance(), nullptr);
}

} // namespace
