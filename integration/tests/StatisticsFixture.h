#pragma once

// The statistics tests' frame: the real network library, the statistics collector
// stand-in with a request log and, when the test writes one, a script, settings of the
// test's own ("game.xml" in a current folder of the test's own), and the engine log read
// back from where the test started.
#include "engine/core/AppSettings.h"
#include "gemkplatform/testing/TestEntry.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "integration/tests/EngineLogFile.h"
#include "integration/tests/WaitFor.h"
#include "platform/os/tests/TestFolder.h"
#include "services/common/testing/StandIn.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace integration::test {

class StatisticsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::chdir(m_tree.Root().c_str()), 0);
        // Settings naming a company give a user data folder: it is made in the test's tree.
        platform::os::test::CScopedEnvironment::Set("XDG_DATA_HOME", (m_tree / "data").c_str());
        WriteSettings("");
    }
    void TearDown() override
    {
        zj::core::DestroyAppSettings();
        if (m_collector.IsRunning()) {
            EXPECT_EQ(m_collector.Terminate(), 0);
        }
    }

    // "game.xml" with these attributes of "settings"; the next reading takes it.
    void WriteSettings(const std::string& attributes) const
    {
        std::ofstream(m_tree / "game.xml", std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings company=\"Co\" product=\"Farm\" version=\"100\" "
            << attributes << "/>\n";
        zj::core::DestroyAppSettings();
    }

    void StartCollector(std::vector<std::string> extra = {})
    {
        services::testing::ChildOptions options;
        options.arguments = {"--log", CollectorLog()};
        options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
        m_port = services::testing::StartStandIn(&m_collector, ZJ_STATS_COLLECTOR, options);
        ASSERT_GT(m_port, 0);
    }
    void StartCollectorWithScript(const std::string& script)
    {
        std::ofstream(m_tree / "script.json", std::ios::binary) << script;
        StartCollector({"--script", m_tree / "script.json"});
    }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    std::string CollectorLog() const { return m_tree / "collector.log"; }
    std::vector<std::string> CollectorLines() const { return services::testing::ReadLines(CollectorLog()); }

    // A line of the client in the engine log, as written.
    static std::string StatLine(const std::string& text) { return "[stat][1]: " + text + "\n"; }
    size_t CompletedCount() const { return log.Count("[stat][1]: OnHttpRequestComplete "); }

    // Waits, without frames, until the condition holds; false when it did not within ten
    // seconds.
    static bool WaitFor(const std::function<bool()>& done) { return integration::test::WaitFor(done); }

    platform::os::test::CScopedCurrentFolder m_currentFolder;
    platform::os::test::CScopedEnvironment m_environment{{"XDG_DATA_HOME"}};
    gemk::testing::CTempTree m_tree;
    gemk::testing::CScopedTestEntry entry;
    CEngineLogTail log;
    services::testing::CChildProgram m_collector;
    int m_port = 0;
};

} // namespace integration::test
