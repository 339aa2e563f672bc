#pragma once

// What the game core's tests share: a program folder of this test program as the
// working folder, with its settings file, user data and temporary folders, and a shared
// data folder accepted by the settings; the tail of the engine log; files written into
// either folder; and a plain engine application over the scripted window back end.
#include "engine/app/Application.h"
#include "engine/diag/tests/LogTail.h"
#include "platform/window/ScriptedWindowBackend.h"

#include <filesystem>
#include <memory>
#include <string>

namespace game::test {

// The working (program) folder, and the shared data folder below the shared root.
std::filesystem::path ProgramFolder();
std::filesystem::path SharedFolder();

// Writes text to folder / relative, making the folders on the way; removes it for remove.
void WriteFile(const std::filesystem::path& folder, const std::string& relative, const std::string& text);
void RemoveFile(const std::filesystem::path& folder, const std::string& relative);

// What the engine log writes from now on, read back from its file.
class CLogTail : public zj::test::CLogTailOf {
public:
    CLogTail() : CLogTailOf(&ReadAll) {}

private:
    static std::string ReadAll();
};

// A plain engine application for one scope, so that the process has one.
class CScopedApplication {
public:
    CScopedApplication();
    ~CScopedApplication();
    CScopedApplication(const CScopedApplication&) = delete;
    CScopedApplication& operator=(const CScopedApplication&) = delete;

private:
    platform::window::CScriptedWindowBackend m_backend;
    std::unique_ptr<zj::core::CApplication> m_application;
};

} // namespace game::test
