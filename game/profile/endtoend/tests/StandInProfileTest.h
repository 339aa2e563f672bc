#pragma once

// The profile and the real command server plug-in against the command server stand-in on
// 127.0.0.1, frame by frame through the test host: a scratch folder of the test's own with
// the stand-in's data, store and settings, the stand-in, the game and the login.
#include "game/profile/tests/SectionTestHost.h"

#include "engine/core/tests/SteppedTime.h"
#include "game/app/testing/TestGameApplication.h"
#include "gemkplatform/testing/TestEntry.h"
#include "integration/ServerOrvane.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "services/common/testing/StandIn.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace game::test {

class CStandInProfileTest : public testing::Test {
protected:
    // The stand-in's data: the shipped servers and answers, and the unit tests' dictionaries.
    void SetUp() override
    {
        const char* root = std::getenv("ZJ_TEST_BINARY_DIR");
        const std::filesystem::path base =
            std::filesystem::path(root ? root : std::filesystem::temp_directory_path().string()) / "test-tmp" / "profile-e2e";
        std::filesystem::create_directories(base);
        std::string name = (base / "run-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        m_scratch = name;
        std::filesystem::create_directories(Data());
        for (const char* file : {"servers.json", "answers.json"})
            std::filesystem::copy_file(std::filesystem::path(ZJ_COMMAND_SERVER_DATA) / file, Data() / file);
        platform::window::SetWindowBackend(&m_backend);
    }

    void TearDown() override
    {
        app.reset();
        m_server.reset();
        platform::window::SetWindowBackend(nullptr);
        m_standIn.reset();
        std::filesystem::remove_all(m_scratch);
    }

    std::filesystem::path Data() const { return m_scratch / "data"; }
    // The dictionaries answer the stand-in serves.
    void WriteDictionaries(const Value& dictionaries) const
    {
        Value answer(Value::ValueTypeObject);
        answer["server"] = "local";
        answer["time_update"] = "1";
        answer["dicts"] = dictionaries;
        std::ofstream(Data() / "dicts.json", std::ios::binary) << answer.ToString();
    }

    // The stand-in on its store, at the given clock, logging its requests to LogPath().
    void StartStandIn(int64_t time)
    {
        m_standIn = std::make_unique<services::testing::CHttpStandIn>("command_server");
        ASSERT_TRUE(m_standIn->Start(ZJ_COMMAND_SERVER,
                                     {"--data", Data().string(), "--store", (m_scratch / "store.json").string(),
                                      "--log", LogPath(), "--time", std::to_string(time)},
                                     "", ""));
    }
    void StopStandIn()
    {
        app.reset();
        m_server.reset();
        m_standIn.reset();
    }
    std::string LogPath() const { return (m_scratch / "requests.log").string(); }

    // The game, with its settings folder in the scratch folder, on the stand-in.
    void MakeApplication()
    {
        app = std::make_unique<CTestGameApplication>();
        const std::string settings = (m_scratch / "settings").string();
        app->settingsPath = std::u16string(settings.begin(), settings.end());
        // A user with a nickname.
        social.userInfo = Value::FromJson(R"({"nickname": "Ann"})");
        app->social = &social;
        m_server = std::make_unique<api::extended::CServerOrvane>(m_standIn->Address());
        app->server = m_server.get();
    }

    // Application frames until done holds; false after ten seconds.
    bool Frames(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            app->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void LogIn(const char* token)
    {
        ASSERT_TRUE(Frames([this] { return m_server->IsReady(); }));
        ASSERT_TRUE(Profile().SocialLogin("vk/17", "17", token));
        ASSERT_TRUE(Frames([this] { return Profile().IsProtocolLoaded(); }));
        // The sections' first update with the answer.
        app->Update();
    }

    CProfile& Profile() { return *app->GetProfile(); }

    // The requests of that route ("cmd:3" for a batch) the stand-in has logged; it logs
    // a command once it has applied it.
    size_t Logged(const std::string& route) const
    {
        size_t count = 0;
        for (const std::string& line : services::testing::ReadLines(LogPath()))
            count += line.find("\t" + route + "\t") != std::string::npos ? 1 : 0;
        return count;
    }
    // Sends the queued commands and waits until the stand-in has applied them.
    void Flush()
    {
        const size_t before = Logged("cmd:3");
        Profile().GetProtocol()->FlushDeferred();
        ASSERT_TRUE(Frames([&] { return Logged("cmd:3") > before; }));
    }

    zj::test::CScopedTimeManager time;
    gemk::testing::CScopedTestEntry entry;
    CScriptedSocial social;
    std::unique_ptr<CTestGameApplication> app;

private:
    std::filesystem::path m_scratch;
    platform::window::CScriptedWindowBackend m_backend;
    std::unique_ptr<services::testing::CHttpStandIn> m_standIn;
    std::unique_ptr<api::extended::CServerOrvane> m_server;
};

} // namespace game::test
