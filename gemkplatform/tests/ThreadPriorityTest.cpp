/*
 * Checks that a thread priority reads back as it was set, through the std::thread form and the
 * native handle form. A fixture supplies a live thread that is blocked on a future and releases it
 * after the test. A log capture shows whether the calls reported a failed check.
 */
#include "gemkplatform/src/common/ThreadPriority.h"
#include "gemkplatform/tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using gemk::common::GetThreadPriority;
using gemk::common::SetThreadPriority;
using gemk::common::ThreadPriority;
using gemk::log::Level;
using gemk::testing::CLogCapture;

TEST(CommonThreadPriority, ThreadWithoutExecutionReadsNormalAndIsNotChanged)
{
    const CLogCapture capture(Level::Check);
    // A default-constructed std::thread has no execution and is not joinable. Each call therefore
    // reports one check, and reading falls back to 0.
    std::thread empty;
    SetThreadPriority(empty, ThreadPriority{2});
    EXPECT_EQ(GetThreadPriority(empty).value, 0);
    EXPECT_EQ(capture.Texts(),
        (std::vector<std::string>{
            "Can't set thread priority when thread is not joinable (Expected: thread.joinable())",
            "Can't get thread priority when thread is not joinable (Expected: thread.joinable())"}));
}

class CommonThreadPriorityRunning : public testing::Test {
protected:
    void SetUp() override
    {
        // The wait keeps the thread alive while the test changes its priority.
        m_thread = std::thread([future = m_release.get_future()] { future.wait(); });
    }
    void TearDown() override
    {
        // Must come before the join, which would otherwise wait for ever.
        m_release.set_value();
        m_thread.join();
    }

    std::promise<void> m_release;
    std::thread m_thread;
};

TEST_F(CommonThreadPriorityRunning, ThreadFormReadsBackWhatWasSet)
{
    const CLogCapture capture(Level::Check);
    EXPECT_EQ(GetThreadPriority(m_thread).value, 0);
    SetThreadPriority(m_thread, ThreadPriority{2});
    EXPECT_EQ(GetThreadPriority(m_thread).value, 2);
    EXPECT_TRUE(capture.Texts().empty());
}

TEST_F(CommonThreadPriorityRunning, HandleFormReadsBackWhatWasSet)
{
    SetThreadPriority(m_thread.native_handle(), ThreadPriority{2});
    // Reading through both forms shows that they act on the same thread.
    EXPECT_EQ(GetThreadPriority(m_thread.native_handle()).value, 2);
    EXPECT_EQ(GetThreadPriority(m_thread).value, 2);
    SetThreadPriority(m_thread, ThreadPriority{-1});
    EXPECT_EQ(GetThreadPriority(m_thread.native_handle()).value, -1);
}

} // namespace
