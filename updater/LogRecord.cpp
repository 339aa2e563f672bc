#include "updater/LogRecord.h"

#include "platform/os/Clock.h"

namespace updater {

namespace {

// Taken while the program loads, before main runs.
const uint64_t g_processStart = platform::os::MonotonicMilliseconds();

} // namespace

int ProcessTicks()
{
    return static_cast<int>(platform::os::MonotonicMilliseconds() - g_processStart);
}

} // namespace updater
