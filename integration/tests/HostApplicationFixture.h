#pragma once

// The desktop game application as the program makes it, for in-process tests: a current
// folder of the test's own with "game.xml", the user data below it, the scripted window
// back end, stepped game time, and the debugger output recorded. Plug-ins are the real
// ones; the recording application notes when each is made and deleted.
#include "engine/core/AppSettings.h"
#include "engine/core/tests/SteppedTime.h"
#include "gemkplatform/src/entry/Entry.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "integration/CommandLine.h"
#include "integration/GameApplicationWin.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "services/common/testing/StandIn.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace integration::test {

// Every text written to the debugger output while it lives, one entry per write.
class CDebugLines : public platform::os::IDebugOutput {
public:
    CDebugLines() : m_previous(platform::os::SetDebugOutput(this)) {}
    ~CDebugLines() override { platform::os::SetDebugOutput(m_previous); }
    CDebugLines(const CDebugLines&) = delete;
    CDebugLines& operator=(const CDebugLines&) = delete;

    void Write(const char* text, size_t length) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_writes.emplace_back(text, length);
    }
    std::vector<std::string> Writes() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_writes;
    }
    // The index of the first write that starts with prefix, or -1.
    int Find(const std::string& prefix) const
    {
        const std::vector<std::string> writes = Writes();
        for (size_t i = 0; i < writes.size(); ++i)
            if (writes[i].compare(0, prefix.size(), prefix) == 0)
                return static_cast<int>(i);
        return -1;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_writes;
    platform::os::IDebugOutput* m_previous;
};

// What the recording application and its plug-ins did, in order.
using CRecord = std::vector<std::string>;

// A real plug-in that notes its making and its deletion, and whether the platform
// library's entry still existed when it went.
template <typename TPlugin>
class CRecorded : public TPlugin {
public:
    template <typename... Args>
    CRecorded(CRecord& record, std::string name, Args&&... args)
        : TPlugin(std::forward<Args>(args)...), m_record(record), m_name(std::move(name))
    {
        m_record.push_back(m_name + " made");
    }
    ~CRecorded() override { m_record.push_back(m_name + " deleted" + (gemk::GetGemk() ? "" : " after the entry")); }

private:
    CRecord& m_record;
    std::string m_name;
};

class CRecordingApplication : public CGameApplicationWin {
public:
    CRecordingApplication(CRecord& record, const zj::core::CKeyString& profile)
        : CGameApplicationWin(profile), m_record(record)
    {
    }

protected:
    std::unique_ptr<CServer> CreateServer() override { return Make<CServer>("server"); }
    std::unique_ptr<CTranslate> CreateTranslate() override { return Make<CTranslate>("translate"); }
    std::unique_ptr<game::api::extended::CDownloadFileExtFileDownloader> CreateDownloadFile(int32_t count) override
    {
        m_record.push_back("downloads at once " + std::to_string(count));
        return Make<game::api::extended::CDownloadFileExtFileDownloader>("download", count);
    }
    std::unique_ptr<CVersionManager> CreateVersionManager() override { return Make<CVersionManager>("version"); }
    std::unique_ptr<CSocial> CreateSocial() override { return Make<CSocial>("social"); }
    std::unique_ptr<CPurchasePlugin> CreatePurchase() override { return Make<CPurchasePlugin>("purchase"); }
    std::unique_ptr<CAppStatistics> CreateStatistics() override { return Make<CAppStatistics>("statistics"); }
    std::unique_ptr<game::CEventReceiver> CreateEventReceiver() override
    {
        return Make<game::CEventReceiver>("receiver");
    }

private:
    template <typename TPlugin, typename... Args>
    std::unique_ptr<CRecorded<TPlugin>> Make(const char* name, Args... args)
    {
        return std::make_unique<CRecorded<TPlugin>>(m_record, name, args...);
    }

    CRecord& m_record;
};

class HostApplicationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::chdir(m_tree.Root().c_str()), 0);
        platform::os::test::CScopedEnvironment::Set("XDG_DATA_HOME", (m_tree / "data").c_str());
        platform::os::test::CScopedEnvironment::Set("ALSOFT_DRIVERS", "null");
        // No SDK wrapper: its port file names a port where nothing answers.
        m_tree.File("OrvaneSDKData.bin", std::to_string(m_closedSdkPort.Port()) + "\n");
        WriteSettings("locale=\"de\"");
        platform::window::SetWindowBackend(&backend);
    }
    void TearDown() override
    {
        app.reset();
        platform::window::SetWindowBackend(nullptr);
        zj::core::DestroyAppSettings();
        SetCommandLineUserId(1);
    }

    // "game.xml" with these attributes of "settings" besides the application's name, a
    // command server address where nothing answers and the store's billing name.
    void WriteSettings(const std::string& attributes) const
    {
        std::ofstream(m_tree / "game.xml", std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings company=\"Co\" product=\"Farm\" "
               "full_version=\"1.1.0\" network_profile_url=\"http://127.0.0.1:"
            << m_closedServerPort.Port() << "/\" " << attributes << ">\n  <billing name=\"xj_pc\"/>\n</settings>\n";
        zj::core::DestroyAppSettings();
    }

    void Make() { app = std::make_unique<CRecordingApplication>(record, zj::core::CKeyStringStorage<88>("xj")); }

    std::string UserDataFolder() const { return m_tree / "data/Co/Farm"; }

    size_t IndexOf(const std::string& line) const
    {
        return static_cast<size_t>(std::find(record.begin(), record.end(), line) - record.begin());
    }

    gemk::testing::CTempTree m_tree;
    platform::os::test::CScopedCurrentFolder m_folder;
    platform::os::test::CScopedEnvironment m_environment{"XDG_DATA_HOME", "ALSOFT_DRIVERS"};
    services::testing::CClosedPort m_closedServerPort;
    services::testing::CClosedPort m_closedSdkPort;
    CDebugLines debug;
    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    CRecord record;
    std::unique_ptr<CRecordingApplication> app;
};

} // namespace integration::test
