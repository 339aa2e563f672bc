/*
 * Runs real threads through CThread's cycle of Start, Join and Close and checks what each call
 * returns on the way. The thread functions report back through atomics on the test's stack, so a
 * test joins before it reads the result or lets the atomic go.
 */
#include "engine/mt/Thread.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>

namespace {

using zj::mt::CThread;

void Store42(void* target)
{
    static_cast<std::atomic<int>*>(target)->store(42);
}

// The alternate signal stack belongs to a single thread, so this must run on the started one. With
// a null first argument sigaltstack changes nothing and only reports.
void RecordSignalStack(void* target)
{
    stack_t current{};
    sigaltstack(nullptr, &current);
    static_cast<std::atomic<bool>*>(target)->store((current.ss_flags & SS_DISABLE) == 0);
}

TEST(Thread, RunsTheFunctionWithItsArgumentAndASecondStartFails)
{
    std::atomic<int> value{0};
    CThread thread;
    EXPECT_FALSE(thread.IsValid());
    ASSERT_TRUE(thread.Start(Store42, &value));
    EXPECT_TRUE(thread.IsValid());
    EXPECT_FALSE(thread.Start(Store42, &value));
    EXPECT_TRUE(thread.Join());
    EXPECT_EQ(value.load(), 42);
    EXPECT_TRUE(thread.Join()); // the handle of an ended thread can be waited on again
    thread.Close();
    EXPECT_FALSE(thread.IsValid());
}

TEST(Thread, JoinWithoutAThreadFails)
{
    CThread thread;
    EXPECT_FALSE(thread.Join());
}

TEST(Thread, AfterCloseANewThreadCanBeStarted)
{
    std::atomic<int> value{0};
    CThread thread;
    ASSERT_TRUE(thread.Start(Store42, &value));
    ASSERT_TRUE(thread.Join());
    thread.Close();
    // Without this reset the 42 left by the first thread would hide a second one that never ran.
    value.store(0);
    ASSERT_TRUE(thread.Start(Store42, &value));
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ(value.load(), 42);
}

TEST(Thread, StartedThreadsHaveAnAlternateSignalStack)
{
    std::atomic<bool> hasStack{false};
    CThread thread;
    ASSERT_TRUE(thread.Start(RecordSignalStack, &hasStack));
    ASSERT_TRUE(thread.Join());
    EXPECT_TRUE(hasStack.load());
}

} // namespace
