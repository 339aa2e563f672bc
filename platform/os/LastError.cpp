/*
 * Keeps one error code per thread, initially 0; reading does not reset it.
 */
#include "platform/os/LastError.h"

namespace platform {

namespace {

thread_local DWORD t_lastError = 0;

} // namespace

void SetLastError(DWORD error)
{
    t_lastError = error;
}

DWORD GetLastError()
{
    return t_lastError;
}

} // namespace platform
