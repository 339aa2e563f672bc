#pragma once

// The Windows-shaped last error, kept per thread and shared by every platform layer that
// reports one (window calls, module loading).
#include "platform/os/WinTypes.h"

namespace platform {

constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

void SetLastError(DWORD error);
DWORD GetLastError();

} // namespace platform
