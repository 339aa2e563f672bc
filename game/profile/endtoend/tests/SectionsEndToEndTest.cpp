// The stickers, purchase and tournament leaderboard requests through the real command
// server plug-in against the command server stand-in on 127.0.0.1.
#include "game/profile/tests/SectionTestHost.h"

#include "engine/core/tests/SteppedTime.h"
#include "game/app/EventReceiver.h"
#include "game/app/testing/TestGameApplication.h"
#include "game/profile/ClientPurchase.h"
#include "game/profile/ClientStickers.h"
#include "game/profile/TournamentLeaderboards.h"
#include "gemkplatform/testing/TestEntry.h"
#include "integration/ServerOrvane.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "services/common/testing/StandIn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace game {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class SectionsEndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* root = std::getenv("ZJ_TEST_BINARY_DIR");
        const fs::path base = fs::path(root ? root : fs::temp_directory_path().string()) / "test-tmp" / "sections-e2e";
        fs::create_directories(base);
        std::string name = (base / "run-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        m_scratch = name;
        const fs::path data = m_scratch / "data";
        fs::create_directories(data);
        for (const char* file : {"servers.json", "answers.json", "profile.json"})
            fs::copy_file(fs::path(ZJ_COMMAND_SERVER_DATA) / file, data / file);
        Value dicts(Value::ValueTypeObject);
        dicts["server"] = "local";
        dicts["time_update"] = "1";
        dicts["dicts"] = Value::FromJson(test::kDictionaries);
        std::ofstream(data / "dicts.json", std::ios::binary) << dicts.ToString();
        m_standIn = std::make_unique<services::testing::CHttpStandIn>("command_server");
        ASSERT_TRUE(m_standIn->Start(ZJ_COMMAND_SERVER,
                                     {"--data", data.string(), "--store", (m_scratch / "store.json").string(),
                                      "--time", "1000000"},
                                     "", ""));
        platform::window::SetWindowBackend(&m_backend);
        app = std::make_unique<test::CTestGameApplication>();
        const std::string settings = (m_scratch / "settings").string();
        app->settingsPath = std::u16string(settings.begin(), settings.end());
        app->social = &social;
        m_server = std::make_unique<api::extended::CServerOrvane>(m_standIn->Address());
        app->server = m_server.get();
        GetTournamentLeaderboards().Clear();
    }

    void TearDown() override
    {
        GetTournamentLeaderboards().Clear();
        app.reset();
        m_server.reset();
        platform::window::SetWindowBackend(nullptr);
        m_standIn.reset();
        fs::remove_all(m_scratch);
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
    void LogIn()
    {
        ASSERT_TRUE(Frames([this] { return m_server->IsReady(); }));
        ASSERT_TRUE(Profile().SocialLogin("vk/17", "17", "token"));
        ASSERT_TRUE(Frames([this] { return Profile().IsProtocolLoaded(); }));
        app->Update();
    }

    CProfile& Profile() { return *app->GetProfile(); }

    zj::test::CScopedTimeManager time;
    gemk::testing::CScopedTestEntry entry;
    test::CTestSocial social;
    std::unique_ptr<test::CTestGameApplication> app;

private:
    fs::path m_scratch;
    platform::window::CScriptedWindowBackend m_backend;
    std::unique_ptr<services::testing::CHttpStandIn> m_standIn;
    std::unique_ptr<api::extended::CServerOrvane> m_server;
};

TEST_F(SectionsEndToEndTest, BothStickerRequestsLeadToTheUpdate)
{
    Strings updates;
    CEventReceiver receiver;
    receiver.AddEventHandler(
        "stickers_leaderboard_updated", [&updates](const Value& event) { updates.push_back(event.ToString()); },
        false);
    LogIn();
    profile::CClientStickers& stickers = *Profile().GetStickersClient();
    ASSERT_TRUE(stickers.RequestFriendsLeaderboard(10));
    ASSERT_TRUE(stickers.RequestGlobalLeaderboard(-1));
    ASSERT_TRUE(Frames([&updates] { return !updates.empty(); }));
    EXPECT_EQ(updates, Strings{R"({"id":"stickers_leaderboard_updated","success":true})"});
    ASSERT_EQ(stickers.GetGlobalLeaderboard().size(), 2u);
    EXPECT_EQ(stickers.GetGlobalLeaderboard().front()->nick, "Ann");
    EXPECT_EQ(stickers.GetFriendsLeaderboard().size(), 2u);
}

TEST_F(SectionsEndToEndTest, AStoreRequestLeadsToAStoredRecord)
{
    LogIn();
    ASSERT_TRUE(GetTournamentLeaderboards().Request(12, 3));
    ASSERT_TRUE(Frames([] { return GetTournamentLeaderboards().IsReceived(12, 3); }));
    const CTournamentLeaderboards::LeaderboardRecord* record = GetTournamentLeaderboards().Find(12, 3);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->playerPosition, 2);
    EXPECT_EQ(record->playerScore, 40);
    EXPECT_EQ(record->entries.size(), 3u);
    EXPECT_EQ(record->CountPlayersBehind(), 1);
    EXPECT_TRUE(GetTournamentLeaderboards().GetPending(3).empty());
}

TEST_F(SectionsEndToEndTest, AValidationRoundTripCallsItsCompletion)
{
    LogIn();
    Strings completions;
    const Value data = Value::FromJson(R"({"key": "receipt-key", "transaction_id": 4})");
    ASSERT_TRUE(Profile().GetPurchaseClient()->SendValidation(
        data, [&completions](const Value& request, const Value& answer) {
            completions.push_back(request.ToString() + " " + answer["success"].ToString());
        }));
    ASSERT_TRUE(Frames([&completions] { return !completions.empty(); }));
    EXPECT_EQ(completions, Strings{R"({"key":"receipt-key","transaction_id":4} 1)"});
}

} // namespace
} // namespace game
