// The demo program as a user starts it, in a folder of its own: without a usable display
// it says so and ends, and when its X server goes away it ends by itself.
#include "platform/window/testing/XClient.h"
#include "platform/window/testing/XvfbDisplay.h"

#include "engine/app/tests/TestFolder.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/window/DisplayReport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

namespace xtest = platform::window::test;

namespace fs = std::filesystem;

// A bound for a hang, never a measure of speed.
constexpr auto kGiveUpAfter = std::chrono::seconds(60);

// How a run finished. The exit code stays -1 when the program was killed at the bound or ended by
// a signal.
struct CEnded {
    bool ended = false; // false: it was still running at the bound and was killed
    bool signalled = false;
    int exitCode = -1;
};

// One run of a private copy of the demo: the constructor lays out the folder, Start spawns the
// process, and IsRunning polls and reaps it. WaitForEnd turns the reaped status into a CEnded and
// forgets the process id, so the destructor only kills a child that nobody waited for.
class CDemoProgram {
public:
    explicit CDemoProgram(const fs::path& folder) : m_folder(folder)
    {
        // The built program's folder also holds the content it needs, so both are copied from
        // there.
        const fs::path built = fs::path(ZJDEMO_PROGRAM).parent_path();
        fs::copy_file(built / "zjdemo", folder / "zjdemo");
        for (const char* content : {"packages", "project"})
            fs::copy(built / content, folder / content, fs::copy_options::recursive);
        // These values show up in what the tests look for: product Lost with version 100 gives the
        // window title "Lost 1.0", and company and product name the folders above the log file.
        std::ofstream(folder / "game.xml")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings company=\"Meadow\" product=\"Lost\" version=\"100\"/>\n";
    }
    ~CDemoProgram()
    {
        // IsRunning also reaps a child that has just ended, so the kill reaches only one that is
        // still unreaped. Waiting after the kill leaves no zombie behind.
        if (IsRunning()) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Starts the copy with only these variables besides the test's own folders.
    bool Start(const std::vector<std::string>& variables)
    {
        std::vector<std::string> environment = {"HOME=" + (m_folder / "home").string(),
            "XDG_DATA_HOME=" + (m_folder / "data").string(), "TMPDIR=" + (m_folder / "tmp").string(),
            "PATH=/usr/bin:/bin",
            // Under the sanitizers: the program ends by _Exit, which leaves nothing to report.
            "ASAN_OPTIONS=detect_leaks=0"};
        environment.insert(environment.end(), variables.begin(), variables.end());
        // The pointers refer to the strings' own buffers, so they are taken only after the last
        // insertion; a later growth of the vector could move the strings and leave them dangling.
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        // posix_spawn finds the end of the environment by this null pointer.
        envp.push_back(nullptr);
        const std::string program = (m_folder / "zjdemo").string();
        const std::string errors = (m_folder / "stderr.txt").string();
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // Errors reads this file back, which works while the program is still running as well as
        // after its end.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int started = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns an error number instead of setting errno, and zero means success.
        return started == 0;
    }

    // Reaps the program once it has ended, keeping how it ended.
    bool IsRunning()
    {
        // With WNOHANG, waitpid returns 0 while the child runs and its id once it has ended. The
        // flag keeps a reaped id from being waited for again, and m_status then holds the final
        // status.
        if (m_pid > 0 && !m_reaped && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_reaped = true;
        return m_pid > 0 && !m_reaped;
    }

    // Polls until the program ends or the bound passes. In the second case the child is killed and
    // the default result is returned, with ended still false.
    CEnded WaitForEnd()
    {
        CEnded result;
        const auto giveUp = std::chrono::steady_clock::now() + kGiveUpAfter;
        while (IsRunning()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
                // The child is already reaped here, and its id may be reused by the system;
                // forgetting it keeps the destructor from signalling another process.
                m_pid = -1;
                return result;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // waiting, not timing
        }
        m_pid = -1;
        result.ended = true;
        result.signalled = WIFSIGNALED(m_status);
        // An exit with code 1 gives signalled false and 1; an end by SIGSEGV gives signalled true
        // and -1.
        result.exitCode = WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
        return result;
    }

    std::string Errors() const { return platform::os::test::ReadText((m_folder / "stderr.txt").string()); }

private:
    fs::path m_folder;
    // Above zero only from a start until WaitForEnd has taken the outcome.
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = 0;
};

// Gives each test a fresh folder with its own copy of the program.
class DemoProgram : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = apptest::MakeTestFolder("zjdemo", "program");
        ASSERT_FALSE(m_folder.empty());
        m_program = std::make_unique<CDemoProgram>(m_folder);
    }
    void TearDown() override
    {
        // The program goes first, so that a child still running is killed before its folder is
        // removed.
        m_program.reset();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // The test process's own display variables come back after Xvfb set them.
    platform::os::test::CScopedEnvironment m_environment{"DISPLAY", "SDL_VIDEODRIVER"};
    fs::path m_folder;
    std::unique_ptr<CDemoProgram> m_program;
};

// What a user sees on the first start: no error, the profile of the demo's content.
TEST_F(DemoProgram, ACleanStartLogsNoErrorAndNamesItsProfile)
{
    xtest::CXvfbDisplay server;
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    ASSERT_TRUE(m_program->Start({"DISPLAY=" + server.GetName()}));
    const auto giveUp = std::chrono::steady_clock::now() + kGiveUpAfter;
    // The wait ends when the window appears, the program ends or the bound passes. The close
    // request below tells these apart, failing with the program's error output if there is no
    // window to close.
    while (!xtest::HasWindow(server.GetName(), "Lost 1.0") && m_program->IsRunning()
           && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // waiting for the window, not timing
    ASSERT_TRUE(xtest::RequestClose(server.GetName(), "Lost 1.0")) << m_program->Errors();
    const CEnded ended = m_program->WaitForEnd();
    ASSERT_TRUE(ended.ended);
    EXPECT_EQ(ended.exitCode, 0);

    const std::string log = platform::os::test::ReadText((m_folder / "data/Meadow/Lost/log.zjlog").string());
    EXPECT_NE(log.find("[res][1]: Init resource system for profile 'demo'.\n"), std::string::npos) << log;
    // The display failures in the tests below carry this same tag after their source, as in
    // "[app][3]: ". Leaving the source out of the search catches such a record from any part of
    // the engine.
    EXPECT_EQ(log.find("][3]: "), std::string::npos) << log;
    EXPECT_EQ(m_program->Errors().find("][3]: "), std::string::npos) << m_program->Errors();
}

// A display number no X server listens on.
std::string UnusedDisplay()
{
    // Looks for the socket file a local X server keeps for its number: if X4242 exists and X4243
    // does not, the result is ":4243".
    for (int number = 4242;; ++number) {
        struct stat info {};
        if (::stat(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), &info) != 0)
            return ":" + std::to_string(number);
    }
}

TEST_F(DemoProgram, WithoutAUsableDisplayItSaysSoAndEnds)
{
    const std::string display = UnusedDisplay();
    ASSERT_TRUE(m_program->Start({"DISPLAY=" + display}));
    const CEnded ended = m_program->WaitForEnd();
    ASSERT_TRUE(ended.ended) << "the demo kept running without a display";
    EXPECT_FALSE(ended.signalled);
    // The exact code is left open here; the test only asks for an ordinary exit that reports
    // failure.
    EXPECT_NE(ended.exitCode, 0);
    const std::string errors = m_program->Errors();
    EXPECT_NE(errors.find("[app][3]: No window can be opened: the display \"" + display + "\""), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("xvfb-run"), std::string::npos) << errors;
}

TEST_F(DemoProgram, WhenItsXServerGoesAwayItEndsByItself)
{
    xtest::CXvfbDisplay server;
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    ASSERT_TRUE(m_program->Start({"DISPLAY=" + server.GetName()}));
    const auto giveUp = std::chrono::steady_clock::now() + kGiveUpAfter;
    while (!xtest::HasWindow(server.GetName(), "Lost 1.0") && m_program->IsRunning()
           && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // waiting for the window, not timing
    // The window must be there before the server stops; otherwise the run would exercise a missing
    // display instead of a lost one.
    ASSERT_TRUE(xtest::HasWindow(server.GetName(), "Lost 1.0")) << m_program->Errors();

    server.Stop();
    const CEnded ended = m_program->WaitForEnd();
    ASSERT_TRUE(ended.ended) << "the demo kept running after its display went away";
    const std::string errors = m_program->Errors();
    // Losing the connection must lead to a regular exit with its own code, not to a death by
    // signal.
    EXPECT_FALSE(ended.signalled) << errors;
    EXPECT_EQ(ended.exitCode, platform::window::kDisplayLostExitCode) << errors;
    // The name is read after Stop, so this check relies on the server object keeping it.
    EXPECT_NE(errors.find("[app][3]: The connection to the display \"" + server.GetName() + "\" was lost"),
        std::string::npos)
        << errors;
}

} // namespace
