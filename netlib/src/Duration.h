#pragma once

#include <chrono>
#include <cstdint>
#include <ratio>

namespace netlib {

// Durations of the network library: signed 64-bit counts of 100-nanosecond ticks.
using Duration = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;

} // namespace netlib
