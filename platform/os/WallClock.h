#pragma once

#include <cstdint>

namespace platform::os {

// The wall clock (CLOCK_REALTIME) in 100-nanosecond ticks since 1970-01-01 00:00:00 UTC,
// the unit that log records and network durations use.
int64_t WallClockTicks();

} // namespace platform::os
