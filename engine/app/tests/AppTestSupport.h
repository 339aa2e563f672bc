#pragma once

// What the application frame's tests share: a program folder of their own with its
// settings file, the scripted window back end, a test application and shell that record
// what they are asked, a recording audio manager, and the tail of the engine log.
#include "engine/app/AppHooks.h"
#include "engine/app/Application.h"
#include "engine/app/StandaloneApplicationWindows.h"
#include "engine/core/AppSettings.h"
#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"
#include "engine/core/TimeManager.h"
#include "engine/diag/tests/LogTail.h"
#include "engine/gui/BaseWindow.h"
#include "engine/sound/openal/AudioManager.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "platform/window/WinUser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

// The folder every test of this program runs in (the log, once open, stays in it).
std::filesystem::path ProgramFolder();
// Writes the settings file; extra attributes go on the settings element.
void WriteSettings(const std::string& extra = "");

// What the engine log holds from now on.
class CLogTail : public zj::test::CLogTailOf {
public:
    CLogTail() : CLogTailOf(&ReadAll) {}
    // The positions of the texts in the log, in the order given; -1 for a missing one.
    std::vector<long> Positions(const std::vector<std::string>& texts) const;

private:
    static std::string ReadAll();
};

// The audio manager that knows no sounds, counting what the application asks of it.
class CRecordingAudio final : public zj::sound::CAudioManager {
public:
    void PauseAll(bool pause) override { (pause ? pauses : resumes)++; }
    void Update() override { ++updates; }

    int pauses = 0;
    int resumes = 0;
    int updates = 0;
};

// A root window that counts what reaches it.
class CRecordingWindow : public zj::gui::CBaseWindow {
public:
    void Show() override { ++shows; }
    bool Hide() override { return ++hides, true; }
    void Update() override { ++updates; }
    bool OnKeyDown(uint32_t key, uint32_t, int64_t, int) override { return keysDown.push_back(key), true; }
    bool OnKeyUp(uint32_t key, uint32_t, int64_t, int) override { return keysUp.push_back(key), true; }
    bool OnChar(uint32_t character, uint32_t, int64_t, int) override { return characters.push_back(character), true; }

    int shows = 0;
    int hides = 0;
    int updates = 0;
    std::vector<uint32_t> keysDown;
    std::vector<uint32_t> keysUp;
    std::vector<uint32_t> characters;
};

class CTestApp : public zj::core::CApplication {
public:
    CTestApp() : zj::core::CApplication(zj::core::kDefaultProfileName, true) {}

    void OnClose() override { calls.push_back("OnClose"); }
    void OnActivate(bool running) override { calls.push_back(running ? "OnActivate 1" : "OnActivate 0"); }
    void OnScreenModeChanging(bool fullscreen, bool colorFlag, uint32_t width, uint32_t height) override
    {
        calls.push_back("changing " + Mode(fullscreen, colorFlag, width, height));
    }
    void OnScreenModeChanged(bool fullscreen, bool colorFlag, uint32_t width, uint32_t height) override
    {
        calls.push_back("changed " + Mode(fullscreen, colorFlag, width, height));
    }
    void Update() override
    {
        ++updates;
        if (onUpdate)
            onUpdate();
    }
    void Render(zj::graphics::CRenderer& renderer) override;
    void HandleMessage() override
    {
        if (onMessage)
            onMessage();
        zj::core::CApplication::HandleMessage();
    }

    static std::string Mode(bool fullscreen, bool colorFlag, uint32_t width, uint32_t height)
    {
        return std::to_string(fullscreen) + " " + std::to_string(colorFlag) + " " + std::to_string(width) + "x" +
            std::to_string(height);
    }

    std::vector<std::string> calls;
    int updates = 0;
    int renders = 0;
    // Fills far past the design area, so that only the letterbox bars stay black.
    bool fillEverything = false;
    std::function<void()> onUpdate;
    std::function<void()> onMessage;
};

class CTestShell : public zj::core::CStandaloneApplicationWindows {
public:
    explicit CTestShell(bool resizable = false) : zj::core::CStandaloneApplicationWindows(resizable) {}
    bool PrepareWindow() override { return prepare; }
    void DefaultWindowProc() override
    {
        defaults.push_back(GetCurrentMessage().message);
        zj::core::CStandaloneApplicationWindows::DefaultWindowProc();
    }
    void SetPlatformGesture(int32_t type, const std::shared_ptr<zj::gui::gestures::CBaseGestureRecognizer>& recognizer) override
    {
        gestures.push_back(recognizer ? -type : type);
    }
    bool CreateWindow(bool fullscreen, bool colorFlag, uint32_t width, uint32_t height) override
    {
        timePausedDuringCreate = zj::core::GetTimeManager().GetRootClock().IsPaused();
        return zj::core::CStandaloneApplicationWindows::CreateWindow(fullscreen, colorFlag, width, height);
    }

    bool prepare = true;
    std::vector<platform::UINT> defaults;
    std::vector<int32_t> gestures;
    bool timePausedDuringCreate = false;
};

// The scripted back end, the hooks cleared, and an application with its shell.
class CAppTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Constructs the application and its shell; with init, Init too.
    void Create(bool init = true, bool resizable = false);
    // Init, the design size and a windowed mode of that client size.
    void OpenWindow(uint32_t width = 640, uint32_t height = 480);
    void Destroy();
    platform::HWND Window() const { return shell->GetMainWindow(); }
    platform::LRESULT Send(platform::UINT message, platform::WPARAM wParam = 0, platform::LPARAM lParam = 0)
    {
        return platform::SendMessageW(Window(), message, wParam, lParam);
    }
    // Every queued message, dispatched.
    void Drain();

    platform::window::CScriptedWindowBackend backend;
    std::unique_ptr<CTestApp> app;
    std::unique_ptr<CTestShell> shell;
    CRecordingAudio audio;
    std::vector<uint32_t> sleeps;
    std::vector<std::string> trace;
    int flashPauses = 0;
    int flashResumes = 0;
};

} // namespace apptest
