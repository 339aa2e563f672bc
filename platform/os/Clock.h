#pragma once

#include <cstdint>

namespace platform::os {

// Milliseconds of the monotonic clock.
uint64_t MonotonicMilliseconds();

} // namespace platform::os
