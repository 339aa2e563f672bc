/*
 * Folds seconds and nanoseconds into one count: 2 s and 350 ns give 20000003.
 */
#include "platform/os/WallClock.h"

#include <time.h>

namespace platform::os {

int64_t WallClockTicks()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 10000000 + static_cast<int64_t>(now.tv_nsec) / 100;
}

} // namespace platform::os
