/*
 * Brings the process into the state the application relies on. PrepareProcess comes before the
 * application object, whose constructor takes the profile and reads the stored user id;
 * SetTextureMemoryLimits runs between construction and Init.
 */
#include "integration/ProgramEntry.h"

#include "engine/diag/CrashFilter.h"
#include "engine/graphics/GraphicsFactory.h"
#include "integration/AppLocale.h"
#include "integration/CommandLine.h"
#include "platform/os/Folders.h"

namespace integration {

zj::core::CKeyStringStorage<88> PrepareProcess(const std::string& commandLine)
{
    SetCommandLineUserId(ReadCommandLineUserId(commandLine));
    zj::core::InstallCrashHandler();
    EnterProgramFolder();
    const std::string name = ResourceProfileFor(ReadAppLocale());
    zj::core::CKeyStringStorage<88> profile;
    profile.Assign(1, name.c_str());
    return profile;
}

void EnterProgramFolder()
{
    const std::string program = platform::os::GetModulePath();
    // "C:/Games/a.exe" gives "C:/Games" and "/a" gives "/"; a path without a slash, the empty one
    // included, changes nothing.
    const size_t slash = program.find_last_of('/');
    if (slash == std::string::npos)
        return;
    // The program at the root of the file system lives in "/".
    platform::os::SetCurrentFolder(slash == 0 ? "/" : program.substr(0, slash));
}

void SetTextureMemoryLimits()
{
    if (zj::res::CGraphicsFactory* factory = zj::res::GetGraphicsFactory())
        factory->SetTextureMemoryLimits(kTextureSoftLimit, kTextureHardLimit);
}

} // namespace integration
