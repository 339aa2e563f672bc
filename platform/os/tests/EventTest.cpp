/*
 * Checks that an auto-reset event keeps at most one signal and gives it to one wait: a successful
 * wait uses it up, and a further wait times out.
 */
#include "platform/os/Event.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using platform::os::CAutoResetEvent;
using platform::os::WaitResult;

TEST(AutoResetEvent, OneSetWakesOneWait)
{
    CAutoResetEvent event;
    std::thread setter([&] { event.Set(); });
    EXPECT_EQ(event.Wait(platform::os::kWaitInfinite), WaitResult::Signalled);
    setter.join();
    EXPECT_EQ(event.Wait(0), WaitResult::TimedOut);
}

TEST(AutoResetEvent, TwoSetsLeaveOneSignal)
{
    CAutoResetEvent event;
    event.Set();
    // The event is already signalled here, so this Set adds nothing and the second wait below
    // times out.
    event.Set();
    EXPECT_EQ(event.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(event.Wait(0), WaitResult::TimedOut);
}

TEST(AutoResetEvent, WaitWithoutSignalTimesOut)
{
    CAutoResetEvent event;
    EXPECT_EQ(event.Wait(10), WaitResult::TimedOut);
}

} // namespace
