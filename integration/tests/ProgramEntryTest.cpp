// The program's entry as main runs it, each run in a child process of its own (it
// installs the crash filter and moves into the program's folder for good).
#include "integration/ProgramEntry.h"

#include "engine/graphics/GraphicsFactory.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/Events.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "integration/CommandLine.h"
#include "platform/os/Folders.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "platform/window/WinUser.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace integration {
namespace {

std::vector<std::string>& EntryRecord()
{
    static std::vector<std::string> record;
    return record;
}

struct sigaction g_segvAtStart {};

// True once the crash signal's handling differs from what it was when the child began.
bool CrashFilterInstalled()
{
    struct sigaction now {};
    sigaction(SIGSEGV, nullptr, &now);
    return now.sa_sigaction != g_segvAtStart.sa_sigaction || now.sa_flags != g_segvAtStart.sa_flags;
}

std::string ProgramFolder()
{
    const std::string program = platform::os::GetModulePath();
    return program.substr(0, program.find_last_of('/'));
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// Sends "shutdown_app" with the reason "exit" on the first frame.
class CCloser : public game::api::IEvent {
public:
    CCloser() { game::CGameApplication::GetInstance()->AddEventReceiver(this); }
    ~CCloser() override { game::CGameApplication::GetInstance()->RemoveEventReceiver(this); }
    void Update() override
    {
        game::Value event = game::MakeEvent("shutdown_app");
        game::EventParam(event, "reason") = "exit";
        game::SendEvent(event);
    }
    void ReceiveEvent(const game::Value&) override {}
};

// The real application, noting what it finds at each step the entry takes.
class CEntryApplication : public CGameApplicationWin {
public:
    explicit CEntryApplication(const zj::core::CKeyString& profile) : CGameApplicationWin(profile)
    {
        const std::string folder = platform::os::GetCurrentFolder();
        EntryRecord().push_back("made " + std::string(zj::res::KeyText(profile)) +
                                (CrashFilterInstalled() ? " after the crash filter" : " without the crash filter") +
                                (folder == ProgramFolder() ? " in the program folder" : " in " + folder) +
                                " for " + GetUserName());
    }
    ~CEntryApplication() override { EntryRecord().push_back("destroyed"); }

    bool Init() override
    {
        const zj::res::CGraphicsFactory* factory = zj::res::GetGraphicsFactory();
        EntryRecord().push_back("init with limits " + (factory ? Hex(factory->GetSoftLimit()) + " " +
                                                                     Hex(factory->GetHardLimit())
                                                               : std::string("none")));
        const bool done = CGameApplicationWin::Init();
        EntryRecord().push_back(done ? "init true" : "init false");
        if (done)
            m_closer = std::make_unique<CCloser>();
        return done;
    }
    void Update() override
    {
        if (!m_looping)
            EntryRecord().push_back("loop");
        m_looping = true;
        CGameApplicationWin::Update();
    }
    void Shutdown() override
    {
        EntryRecord().push_back("shutdown");
        m_closer.reset();
        CGameApplicationWin::Shutdown();
    }

private:
    std::unique_ptr<CCloser> m_closer;
    bool m_looping = false;
};

// The child's whole run: started from another folder, with the window class taken
// already when Init is to fail. The record goes to standard error, the code is the exit.
[[noreturn]] void RunEntry(const std::string& startFolder, bool failInit)
{
    sigaction(SIGSEGV, nullptr, &g_segvAtStart);
    platform::window::CScriptedWindowBackend backend;
    platform::window::SetWindowBackend(&backend);
    if (failInit) {
        platform::WNDCLASSW taken{};
        taken.lpszClassName = u"ZJMainWindow";
        taken.lpfnWndProc = [](platform::HWND, platform::UINT, platform::WPARAM, platform::LPARAM) -> platform::LRESULT {
            return 0;
        };
        platform::RegisterClassW(&taken);
    }
    if (::chdir(startFolder.c_str()) != 0)
        std::exit(90);
    const int code = RunProgramWith<CEntryApplication>("x user_id=7;");
    std::string text;
    for (const std::string& step : EntryRecord())
        text += (text.empty() ? "" : ", ") + step;
    std::fprintf(stderr, "\nrecord: %s; code %d\n", text.c_str(), code);
    std::fflush(stderr);
    platform::window::SetWindowBackend(nullptr);
    // A normal exit, so that the leak check of sanitized builds runs.
    std::exit(code);
}

class ProgramEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The program folder (this test program's) holds no settings: the user data
        // folder stays empty and nothing is written there.
        ASSERT_FALSE(std::filesystem::exists(ProgramFolder() + "/game.xml"));
        platform::os::test::CScopedEnvironment::Set("XDG_DATA_HOME", (m_tree / "data").c_str());
        platform::os::test::CScopedEnvironment::Set("ALSOFT_DRIVERS", "null");
    }

    gemk::testing::CTempTree m_tree;
    platform::os::test::CScopedEnvironment m_environment{"XDG_DATA_HOME", "ALSOFT_DRIVERS"};
};

TEST_F(ProgramEntryTest, PreparesTheProcessThenRunsTheLoopUntilExitAndAnswersZero)
{
    EXPECT_EXIT(RunEntry(m_tree.Root(), false), ::testing::ExitedWithCode(0),
        "\nrecord: made xj after the crash filter in the program folder for win_auto_7, "
        "init with limits 10000000 20000000, init true, loop, shutdown, destroyed; code 0\n");
}

TEST_F(ProgramEntryTest, AFailedInitSkipsTheLoopButNotShutdownAndTheEnd)
{
    EXPECT_EXIT(RunEntry(m_tree.Root(), true), ::testing::ExitedWithCode(0),
        "\nrecord: made xj after the crash filter in the program folder for win_auto_7, "
        "init with limits 10000000 20000000, init false, shutdown, destroyed; code 0\n");
}

TEST(EnterProgramFolder, MakesTheProgramsFolderCurrent)
{
    gemk::testing::CTempTree tree;
    platform::os::test::CScopedCurrentFolder restore;
    ASSERT_EQ(::chdir(tree.Root().c_str()), 0);
    EnterProgramFolder();
    EXPECT_EQ(platform::os::GetCurrentFolder(), ProgramFolder());
}

} // namespace
} // namespace integration
