#pragma once

// The program's entry point (the desktop build's WinMain): it reads the command line,
// prepares the process (crash filter, current folder, resource profile), builds the
// application, raises the texture limits, runs initialisation and the main loop, and
// tears everything down. It always answers 0.
#include "engine/core/KeyString.h"
#include "integration/GameApplicationWin.h"

#include <cstdint>
#include <string>

namespace integration {

// The graphics factory's texture limits that the program sets before Init.
inline constexpr uint32_t kTextureSoftLimit = 0x10000000;
inline constexpr uint32_t kTextureHardLimit = 0x20000000;

// The command-line user id, the crash filter, the program's folder as the current
// folder, then the resource profile for the locale of the application settings (whose
// first reading this is).
zj::core::CKeyStringStorage<88> PrepareProcess(const std::string& commandLine);

// Makes the folder of the running program the current folder; on any failure the
// current folder stays.
void EnterProgramFolder();

// The limits above on the graphics factory, when there is one.
void SetTextureMemoryLimits();

// The whole run with an application of the given kind (tests use kinds of their own).
template <typename TApplication>
int RunProgramWith(const std::string& commandLine)
{
    const zj::core::CKeyStringStorage<88> profile = PrepareProcess(commandLine);
    TApplication application(profile);
    SetTextureMemoryLimits();
    if (application.Init())
        application.RunSystemIntegration();
    application.Shutdown();
    return 0;
}

inline int RunProgram(const std::string& commandLine)
{
    return RunProgramWith<CGameApplicationWin>(commandLine);
}

} // namespace integration
