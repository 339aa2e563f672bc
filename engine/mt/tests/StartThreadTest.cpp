/*
 * Starts a thread through a plain function pointer and an untyped argument, then checks the result
 * after joining; also checks that SleepMs lasts at least as long as asked.
 */
#include "engine/mt/StartThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

void Store7(void* target)
{
    static_cast<std::atomic<int>*>(target)->store(7);
}

TEST(StartThread, RunsTheFunctionAndHandsBackAThreadToJoin)
{
    std::atomic<int> value{0};
    const std::unique_ptr<zj::mt::CThread> thread = zj::mt::StartThread(Store7, &value);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(thread->Join());
    EXPECT_EQ(value.load(), 7); // the record was freed by the thread (ASan would tell)
    // Without a function there is nothing to run, so no thread object comes back.
    EXPECT_EQ(zj::mt::StartThread(nullptr, &value), nullptr);
}

TEST(StartThread, SleepMsSleepsTheCallingThread)
{
    const auto before = std::chrono::steady_clock::now();
    zj::mt::SleepMs(5);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(5));
}

} // namespace
