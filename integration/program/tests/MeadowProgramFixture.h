#pragma once

// meadowmain as a user runs it, under a private X server, with the local stand-ins
// started by the test on ephemeral ports. Each run has a program folder of its own: the
// program linked in, the content linked, and a "game.xml" naming the test's stand-ins.
// The build names the program, the stand-ins and their data (MEADOWMAIN, ZJ_*).
#include "platform/os/tests/TestFolder.h"
#include "platform/window/testing/XClient.h"
#include "platform/window/testing/XvfbDisplay.h"
#include "services/common/testing/StandIn.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace integration::test {

namespace fs = std::filesystem;
namespace xtest = platform::window::test;
using services::testing::CChildProgram;
using services::testing::CClosedPort;
using services::testing::ChildOptions;

// A bound for a hang or a freeze, never a measure of speed.
constexpr auto kBound = std::chrono::seconds(60);
constexpr char kTitle[] = "Meadow 1.1.0";
constexpr char kFirstScene[] = "CSceneManager::SwitchToScene SceneType 1\n";

inline std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Waits until the condition holds; false when it did not within the bound.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound = kBound)
{
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // waiting, not timing
    }
    return true;
}

inline std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

class MeadowProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* root = std::getenv("ZJ_TEST_BINARY_DIR");
        const fs::path base = fs::absolute(root != nullptr && *root != 0 ? root : ".") / "test-tmp" / "meadowmain";
        fs::create_directories(base);
        std::string name = (base / "run-XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        m_root = fs::canonical(name);
        for (const char* folder : {"program", "data", "tmp", "elsewhere"})
            fs::create_directories(m_root / folder);
        MakeProgramFolder();
        std::string error;
        // Room for the profile's window of 1600 x 900 with its frame.
        ASSERT_TRUE(m_display.Start(&error, 1920, 1080)) << error;
    }

    void TearDown() override
    {
        if (m_game.IsRunning())
            m_game.Kill();
        for (CChildProgram* standIn : {&m_commandServer, &m_statsCollector, &m_sdkWrapper}) {
            if (standIn->IsRunning()) {
                EXPECT_EQ(standIn->Terminate(), 0) << "a stand-in did not end cleanly";
            }
        }
        m_display.Stop();
        if (!HasFailure()) {
            std::error_code ignored;
            fs::remove_all(m_root, ignored);
        }
    }

    // The built program hard-linked (copied across file systems), every content entry
    // linked, and no settings yet.
    void MakeProgramFolder() const
    {
        const fs::path built = fs::path(MEADOWMAIN).parent_path();
        std::error_code linkError;
        fs::create_hard_link(MEADOWMAIN, Program(), linkError);
        if (linkError)
            fs::copy_file(MEADOWMAIN, Program());
        for (const fs::directory_entry& entry : fs::directory_iterator(built)) {
            const std::string name = entry.path().filename();
            if (name != "meadowmain" && name != "game.xml" && name != "OrvaneSDKData.bin")
                fs::create_symlink(entry.path(), ProgramFolder() / name);
        }
    }

    fs::path ProgramFolder() const { return m_root / "program"; }
    fs::path Program() const { return ProgramFolder() / "meadowmain"; }
    fs::path UserData() const { return m_root / "data" / "Orvane Tovarin" / "Meadow"; }
    std::string Errors() const { return ReadText(m_root / "stderr.txt"); }

    static int Start(CChildProgram* program, const char* path, std::vector<std::string> arguments)
    {
        ChildOptions options;
        options.arguments = std::move(arguments);
        return services::testing::StartStandIn(program, path, options);
    }

    // With an overrides file, the server shapes its answers by it.
    void StartCommandServer(const std::string& overrides = std::string())
    {
        std::vector<std::string> arguments{
            "--data", ZJ_COMMAND_SERVER_DATA, "--store", (m_root / "store.json").string(), "--log", CommandLog()};
        if (!overrides.empty())
            arguments.insert(arguments.end(), {"--overrides", overrides});
        m_commandServerPort = Start(&m_commandServer, ZJ_COMMAND_SERVER, std::move(arguments));
        ASSERT_GT(m_commandServerPort, 0);
    }
    void StartStatsCollector()
    {
        m_statsPort = Start(&m_statsCollector, ZJ_STATS_COLLECTOR, {"--log", (m_root / "stats.log").string()});
        ASSERT_GT(m_statsPort, 0);
    }
    void StartSdkWrapper()
    {
        const int port = Start(&m_sdkWrapper, ZJ_SDK_WRAPPER,
            {"--port-file", (ProgramFolder() / "OrvaneSDKData.bin").string(), "--products",
                ReadText(fs::path(ZJ_SDK_WRAPPER_DATA) / "products.json"), "--user",
                ReadText(fs::path(ZJ_SDK_WRAPPER_DATA) / "user.json"), "--log", (m_root / "sdk.log").string()});
        ASSERT_GT(port, 0);
    }
    // The port file of a wrapper that is not there.
    void NameClosedSdkPort() const
    {
        WriteText(ProgramFolder() / "OrvaneSDKData.bin", std::to_string(m_closed.Port()) + "\n");
    }

    // The program's settings with the stand-ins' addresses; a stand-in not started is
    // named by a port where nothing answers.
    void WriteSettings() const
    {
        WriteText(ProgramFolder() / "game.xml", WithStandInPorts(ReadText(fs::path(MEADOWMAIN).parent_path() / "game.xml")));
    }

    // Settings text with the stand-ins' addresses in place of the local-play ones.
    std::string WithStandInPorts(std::string settings) const
    {
        const int closed = m_closed.Port();
        settings = Replace(settings, "127.0.0.1:28080/",
            "127.0.0.1:" + std::to_string(m_commandServerPort > 0 ? m_commandServerPort : closed) + "/");
        return Replace(settings, "127.0.0.1:28081/",
            "127.0.0.1:" + std::to_string(m_statsPort > 0 ? m_statsPort : closed) + "/");
    }

    // Started from another folder, with its own data and temporary folders.
    void StartGame()
    {
        WriteSettings();
        // The session bus library under SDL keeps its connection data for the whole run by design.
        WriteText(m_root / "lsan.supp", "leak:libdbus-1.so\n");
        ChildOptions options;
        options.folder = (m_root / "elsewhere").string();
        options.outputFile = (m_root / "stdout.txt").string();
        options.errorFile = (m_root / "stderr.txt").string();
        options.environment = {{"XDG_DATA_HOME", (m_root / "data").string()}, {"TMPDIR", (m_root / "tmp").string()},
            {"XDG_RUNTIME_DIR", std::nullopt}, {"ALSOFT_DRIVERS", "null"},
            {"LSAN_OPTIONS", "suppressions=" + (m_root / "lsan.supp").string()}};
        for (const auto& [name, value] : m_extraEnvironment)
            options.environment[name] = value;
        ASSERT_TRUE(m_game.Start(Program().string(), options));
    }

    bool Running() { return m_game.IsRunning(); }
    bool HasDebugLine(const std::string& line) const { return Errors().find(line) != std::string::npos; }

    // The window is up, the first scene requested, the program in its own folder.
    void ExpectStarted()
    {
        ASSERT_TRUE(WaitFor([&] { return xtest::HasWindow(m_display.GetName(), kTitle) || !Running(); }));
        ASSERT_TRUE(Running()) << Errors();
        ASSERT_TRUE(WaitFor([&] { return HasDebugLine(kFirstScene) || !Running(); })) << Errors();
        ASSERT_TRUE(Running()) << Errors();
        EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(m_game.Pid()) + "/cwd"), ProgramFolder());
    }

    // A real WM_DELETE_WINDOW from the test's own X connection ends it with status 0.
    void ExpectClosesCleanly()
    {
        ASSERT_TRUE(Running()) << Errors();
        ASSERT_TRUE(xtest::RequestClose(m_display.GetName(), kTitle));
        ASSERT_TRUE(WaitFor([&] { return !Running(); })) << "no end within the bound: " << Errors();
        EXPECT_EQ(m_game.Wait(), 0) << Errors();
        EXPECT_TRUE(fs::exists(UserData() / "profile.local")) << Errors();
    }

    std::string CommandLog() const { return (m_root / "commands.log").string(); }
    // The route keys of the command server's log, with the locale after "lang".
    std::vector<std::string> CommandRoutes() const
    {
        std::vector<std::string> routes;
        for (const std::string& line : services::testing::ReadLines(CommandLog())) {
            const size_t target = line.find('\t');
            const size_t route = line.find('\t', target + 1);
            std::string key = line.substr(route + 1, line.find('\t', route + 1) - route - 1);
            if (key == "lang")
                key = line.substr(line.find("lang=", target), line.find('\t', target + 1) - line.find("lang=", target));
            if (routes.empty() || routes.back() != key)
                routes.push_back(key);
        }
        return routes;
    }

    fs::path m_root;
    platform::os::test::CScopedEnvironment m_environment{"DISPLAY", "SDL_VIDEODRIVER"};
    xtest::CXvfbDisplay m_display;
    CClosedPort m_closed;
    CChildProgram m_commandServer;
    CChildProgram m_statsCollector;
    CChildProgram m_sdkWrapper;
    CChildProgram m_game;
    int m_commandServerPort = 0;
    int m_statsPort = 0;
    // More of the program's environment, set or (nullopt) removed.
    std::map<std::string, std::optional<std::string>> m_extraEnvironment;
};

} // namespace integration::test
