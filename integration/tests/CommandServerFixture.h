#pragma once

// The test application, the real network library and the command server stand-in on a
// copy of its shipped data set, with a store, a request log and overrides. Frames are the
// test's: it calls Update until what it waits for holds.
#include "engine/core/TextConversion.h"
#include "engine/core/tests/SteppedTime.h"
#include "game/app/Value.h"
#include "game/app/testing/TestGameApplication.h"
#include "gemkplatform/testing/TestEntry.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "integration/tests/WaitFor.h"
#include "netlib/testing/TestCertificates.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "services/common/testing/StandIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace integration::test {

class CommandServerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::window::SetWindowBackend(&backend);
        app = std::make_unique<game::test::CTestGameApplication>();
        app->clientVersion = game::Version("1.1.0");
        // The application's profile file goes in the test's own tree.
        app->settingsPath = zj::core::Utf8ToWide(m_tree / "settings");
        std::filesystem::copy(ZJ_COMMAND_SERVER_DATA, m_tree / "data");
        mainThread = std::this_thread::get_id();
        m_process = std::make_unique<services::testing::CChildProgram>();
        m_port = StartStandIn(m_process.get());
        ASSERT_GT(m_port, 0);
    }

    void TearDown() override
    {
        if (m_process) {
            EXPECT_EQ(m_process->Terminate(), 0);
        }
        app.reset();
        platform::window::SetWindowBackend(nullptr);
    }

    // A stand-in on the test's files at that port (0: one of the system's choice), over
    // HTTPS with the test certificate when m_tls; its port, or 0.
    int StartStandIn(services::testing::CChildProgram* process, int port = 0) const
    {
        services::testing::ChildOptions options;
        options.arguments = {"--data", Path("data"), "--store", Store(), "--log", Log(), "--time", "1000000",
                             "--overrides", Overrides(), "--port", std::to_string(port)};
        if (m_tls) {
            EXPECT_TRUE(netlib::testing::WritePemFiles(netlib::testing::CTestCertificates::Get().Server(),
                                                       Path("server.pem"), Path("server.key")));
            options.arguments.insert(options.arguments.end(),
                                     {"--certificate", Path("server.pem"), "--key", Path("server.key")});
        }
        return services::testing::StartStandIn(process, ZJ_COMMAND_SERVER, options);
    }

    // Stops the stand-in and starts it again on the same files, at a new port.
    void RestartStandIn()
    {
        EXPECT_EQ(m_process->Terminate(), 0);
        m_process = std::make_unique<services::testing::CChildProgram>();
        m_port = StartStandIn(m_process.get());
        ASSERT_GT(m_port, 0);
    }

    std::string Path(const char* name) const { return m_tree / name; }
    std::string Log() const { return Path("requests.log"); }
    std::string Overrides() const { return Path("overrides.json"); }
    std::string Store() const { return Path("store.json"); }
    void SetOverrides(const std::string& json) const { std::ofstream(Overrides(), std::ios::binary) << json; }
    std::string Base() const { return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + "/"; }
    std::string CommandUrl() const { return Base() + "cmd"; }
    std::vector<std::string> LogLines() const { return services::testing::ReadLines(Log()); }
    game::Value ReadStore() const
    {
        std::ifstream in(Store(), std::ios::binary);
        return game::Value::FromJson(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

    // Waits, without frames, until the condition holds; false when it did not within ten
    // seconds.
    static bool WaitFor(const std::function<bool()>& done) { return integration::test::WaitFor(done); }

    // Frames until the condition holds; false when it did not within ten seconds.
    static bool Frames(game::api::IServer& server, const std::function<bool()>& done)
    {
        return WaitFor([&] {
            if (done())
                return true;
            server.Update();
            return false;
        });
    }

    int DebugCount(const std::string& line) const
    {
        return static_cast<int>(std::count(app->debugLines.begin(), app->debugLines.end(), line));
    }
    bool HasDebugLine(const std::string& line) const { return DebugCount(line) > 0; }

    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    gemk::testing::CScopedTestEntry entry;
    std::unique_ptr<game::test::CTestGameApplication> app;
    std::thread::id mainThread;
    bool m_tls = false; // set by a fixture's constructor, before SetUp
    gemk::testing::CTempTree m_tree;
    std::unique_ptr<services::testing::CChildProgram> m_process;
    int m_port = 0;
};

} // namespace integration::test
