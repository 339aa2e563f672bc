#pragma once

#include "platform/crash/MinidumpWriter.h"

#include <string>

namespace zj::core {

// Installs TopLevelExceptionFilter as the process's crash filter. The program entry
// calls it first, before anything else runs. True when installed.
bool InstallCrashHandler();

// The engine side of a crash, run on the faulting thread: writes a minidump into the
// user data folder that the application settings handed over, or before that into the
// per-user temporary folder, and answers 0 (continue searching), so that the system's
// own handling of the signal follows. Creates nothing and reads no settings.
int TopLevelExceptionFilter(const platform::crash::ExceptionPointers* pointers);

// Hands the user data folder to the crash filter. The application settings call it
// when they form that folder, also when it stays empty (no settings file): dumps then
// go to the per-user temporary folder. A folder that is not private to the user is
// refused with a warning, with the same result. True when dumps go to the folder.
bool SetCrashDumpFolder(const std::u16string& userDataFolder);

} // namespace zj::core
