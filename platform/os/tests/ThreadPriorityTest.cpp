/*
 * Checks that a priority set on a thread reads back unchanged and gives the thread the expected
 * Linux scheduling policy. Parked threads supply live handles to set and query, and each test asks
 * the kernel for the policy through PolicyOf where that matters. The last tests cover the stored
 * value itself: its default, overwriting, reuse of a handle and separation between threads.
 */
#include "platform/os/ThreadPriority.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <future>
#include <string>
#include <thread>

namespace {

using platform::os::GetThreadPriority;
using platform::os::SetThreadPriority;

// A thread that runs until the object is destroyed.
class CParkedThread {
public:
    CParkedThread()
        : m_thread([future = m_release.get_future()] { future.wait(); })
    {
    }
    ~CParkedThread()
    {
        // The release must come before the join, which would otherwise wait for ever.
        m_release.set_value();
        m_thread.join();
    }
    pthread_t Handle() { return m_thread.native_handle(); }

private:
    // Declared before the thread, because members are initialised in this order and the thread's
    // lambda takes its future from the promise.
    std::promise<void> m_release;
    std::thread m_thread;
};

int PolicyOf(pthread_t thread)
{
    // Stays -1 when the query fails, which equals none of the expected policies.
    int policy = -1;
    sched_param param{};
    pthread_getschedparam(thread, &policy, &param);
    return policy;
}

struct SPriorityCase {
    int32_t priority;
    int policy;
};

class ThreadPriorityValues : public testing::TestWithParam<SPriorityCase> {};

TEST_P(ThreadPriorityValues, ReadsBackUnchangedAndPicksThePolicy)
{
    CParkedThread thread;
    SetThreadPriority(thread.Handle(), GetParam().priority);
    EXPECT_EQ(GetThreadPriority(thread.Handle()), GetParam().priority);
    EXPECT_EQ(PolicyOf(thread.Handle()), GetParam().policy);
}

// The rows lie on both sides of each change of policy they show: -15 is idle, -2 and -1 are batch,
// and 0 upwards is the normal policy.
INSTANTIATE_TEST_SUITE_P(WindowsValues, ThreadPriorityValues,
    testing::Values(SPriorityCase{-15, SCHED_IDLE}, SPriorityCase{-2, SCHED_BATCH},
        SPriorityCase{-1, SCHED_BATCH}, SPriorityCase{0, SCHED_OTHER}, SPriorityCase{1, SCHED_OTHER},
        SPriorityCase{2, SCHED_OTHER}, SPriorityCase{15, SCHED_OTHER}),
    [](const testing::TestParamInfo<SPriorityCase>& info) {
        // Test names may not contain a minus sign, so -15 becomes "Minus15" and 2 becomes "Plus2".
        const int32_t value = info.param.priority;
        return (value < 0 ? "Minus" : "Plus") + std::to_string(value < 0 ? -value : value);
    });

TEST(ThreadPriority, ThreadNeverSetReadsNormal)
{
    CParkedThread thread;
    EXPECT_EQ(GetThreadPriority(thread.Handle()), 0);
}

TEST(ThreadPriority, LastSetValueWins)
{
    CParkedThread thread;
    SetThreadPriority(thread.Handle(), -1);
    SetThreadPriority(thread.Handle(), 2);
    EXPECT_EQ(GetThreadPriority(thread.Handle()), 2);
    EXPECT_EQ(PolicyOf(thread.Handle()), SCHED_OTHER);
}

// A value remembered by handle alone would show up here as 2 on the new thread. When the handle
// happens not to be reused, the test still passes but proves less.
TEST(ThreadPriority, ValueDoesNotPassToALaterThreadOnTheSameHandle)
{
    pthread_t first = 0;
    {
        CParkedThread thread;
        first = thread.Handle();
        SetThreadPriority(first, 2);
    }
    // glibc usually starts the next thread on the finished one's handle.
    CParkedThread next;
    EXPECT_EQ(GetThreadPriority(next.Handle()), 0);
}

TEST(ThreadPriority, EachThreadKeepsItsOwnValue)
{
    CParkedThread a;
    CParkedThread b;
    SetThreadPriority(a.Handle(), 1);
    SetThreadPriority(b.Handle(), -2);
    EXPECT_EQ(GetThreadPriority(a.Handle()), 1);
    EXPECT_EQ(GetThreadPriority(b.Handle()), -2);
}

} // namespace
