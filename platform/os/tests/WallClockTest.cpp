/*
 * Checks the wall clock's unit and epoch, by bracketing it between system clock readings and by
 * fixed dates.
 */
#include "platform/os/WallClock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Rounds down to whole 100-nanosecond ticks.
int64_t SystemClockTicks()
{
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
    return std::chrono::floor<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(WallClock, LiesBetweenTwoReadingsOfTheSystemClock)
{
    const int64_t before = SystemClockTicks();
    const int64_t ticks = platform::os::WallClockTicks();
    const int64_t after = SystemClockTicks();
    EXPECT_LE(before, ticks);
    EXPECT_LE(ticks, after);
}

TEST(WallClock, CountsFrom1970InHundredNanoseconds)
{
    // 2020-01-01 00:00:00 UTC and 2100-01-01 00:00:00 UTC.
    EXPECT_GT(platform::os::WallClockTicks(), int64_t{1577836800} * 10000000);
    // The upper limit, about 4.1e16, also catches an epoch of 1601: the year 2020 counted from
    // there is about 1.3e17 ticks.
    EXPECT_LT(platform::os::WallClockTicks(), int64_t{4102444800} * 10000000);
}

} // namespace
