/*
 * Links the platform's crash handlers to the engine: the installed filter writes the dump and lets
 * the search for a handler go on, while the settings can redirect where dumps go.
 */
#include "engine/diag/CrashFilter.h"

#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "platform/crash/CrashHandler.h"

namespace zj::core {

bool InstallCrashHandler()
{
    return platform::crash::InstallCrashHandlers(TopLevelExceptionFilter);
}

int TopLevelExceptionFilter(const platform::crash::ExceptionPointers* pointers)
{
    // A dump that cannot be written is skipped silently: nothing more can be done here.
    if (pointers != nullptr)
        platform::crash::WriteCrashDump(*pointers);
    return platform::crash::kContinueSearch;
}

bool SetCrashDumpFolder(const std::u16string& userDataFolder)
{
    const std::string folder = WideToUtf8(userDataFolder);
    if (platform::crash::SetDumpFolder(folder))
        return true;
    if (!folder.empty()) {
        // The folder is asked for after the refusal, so the line names the one really in use.
        GetLog().Write("core", 2, "crash dumps go to %s: %s is not a private folder of the user",
                       platform::crash::GetDumpFolder().c_str(), folder.c_str());
    }
    return false;
}

} // namespace zj::core
