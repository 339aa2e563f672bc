/*
 * Checks the locking primitives through their return values and under contention. The mutex and
 * event tests also cover use after Destroy or Close, where calls must answer with a failure value.
 * The threaded tests join their threads before they read the totals, so the results need no
 * further locking.
 */
#include "engine/mt/Atomic.h"
#include "engine/mt/Event.h"
#include "engine/mt/Mutex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <thread>
#include <vector>

namespace {

using zj::mt::CEvent;
using zj::mt::CMutex;

TEST(Mutex, LocksRecursivelyUntilDestroyed)
{
    CMutex mutex;
    EXPECT_TRUE(mutex.Lock());
    EXPECT_TRUE(mutex.Lock()); // the owner may take it again
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_TRUE(mutex.Unlock());
    mutex.Destroy();
    EXPECT_FALSE(mutex.Lock());
    EXPECT_FALSE(mutex.Unlock());
}

// The counter is a plain int, so the mutex alone protects it: overlapping increments would lose
// updates and leave the total below 4 * 10000.
TEST(Mutex, KeepsOtherThreadsOut)
{
    CMutex mutex;
    int shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                ASSERT_TRUE(mutex.Lock());
                ++shared;
                ASSERT_TRUE(mutex.Unlock());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(shared, 40000);
}

TEST(Event, WaitAnswersSignalledTimedOutAndFailed)
{
    CEvent event;
    EXPECT_TRUE(event.IsValid());
    EXPECT_EQ(event.Wait(0), CEvent::kTimedOut);
    // Pins the number behind kTimedOut, as the checks below do for 1 (signalled) and 0 (failed).
    EXPECT_EQ(event.Wait(0), -1);
    EXPECT_TRUE(event.Set());
    EXPECT_TRUE(event.Set()); // signals do not add up
    EXPECT_EQ(event.Wait(CEvent::kInfinite), 1);
    EXPECT_EQ(event.Wait(0), -1);
    event.Close();
    EXPECT_FALSE(event.IsValid());
    EXPECT_FALSE(event.Set());
    EXPECT_EQ(event.Wait(0), 0);
}

TEST(Event, SetOnAnotherThreadWakesTheWaiter)
{
    CEvent event;
    std::thread setter([&] { event.Set(); });
    // Either order works: a Set that comes before the wait stays pending until the wait takes it.
    EXPECT_EQ(event.Wait(CEvent::kInfinite), CEvent::kSignalled);
    setter.join();
}

TEST(AtomicIncrement, FromSeveralThreadsGivesEveryValueOnce)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 20000;
    std::atomic<int32_t> counter{0};
    std::vector<std::vector<int32_t>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop goes on changing it; each thread appends
        // only to its own vector, so no lock is needed.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                seen[t].push_back(zj::mt::AtomicIncrement(counter));
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::vector<int32_t> all;
    for (const auto& values : seen)
        all.insert(all.end(), values.begin(), values.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
    // Sorted, the results must be exactly 1 to 80000; a repeated or skipped value breaks the match
    // at its position.
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], static_cast<int32_t>(i + 1));
    EXPECT_EQ(counter.load(), kThreads * kPerThread);
}

TEST(AtomicIncrement, WrapsPastTheLargestValue)
{
    std::atomic<int32_t> counter{INT32_MAX};
    // The call returns the value after the increment, so the largest value yields the smallest,
    // and -1 yields 0.
    EXPECT_EQ(zj::mt::AtomicIncrement(counter), INT32_MIN);
    counter.store(-1);
    EXPECT_EQ(zj::mt::AtomicIncrement(counter), 0);
}

} // namespace
