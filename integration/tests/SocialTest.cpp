/*
 * Tests the social plug-in by calling it, stepping its Update by hand and reading the events that
 * reach the log. Most calls change the plug-in's state or send a command at once and queue a
 * result event, which a later Update delivers. The fixture therefore counts updates instead of
 * waiting for real time. The random generator and the message flags are shared by all plug-in
 * objects, so the fixture sets both before a test and restores them after it. The tests of the
 * user's data add an SDK client, with a wrapper process behind it or with a closed port.
 */
#include "integration/Social.h"

#include "engine/core/AppSettings.h"
#include "engine/core/TextConversion.h"
#include "engine/core/tests/SteppedTime.h"
#include "game/app/Value.h"
#include "game/app/api/testing/RecordingServer.h"
#include "game/app/testing/TestGameApplication.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "integration/sdk/SproutClientSDK.h"
#include "integration/sdk/tests/SdkWrapperProcess.h"
#include "integration/tests/EventLog.h"
#include "platform/crt/Rand.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "services/common/testing/StandIn.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using game::Value;
using integration::CSocial;
using integration::test::CEventLog;

constexpr unsigned kSocialSeed = 2024;

// The test application with a recording command server; the generator is seeded and the
// message flags are at their start. Frames are the test's.
class SocialTest : public ::testing::Test {
protected:
    // The backend is installed before the application is made, and the event log is made after it.
    // Seeding comes last, so that nothing drawn while these are built can shift the sequence a
    // test sees.
    void SetUp() override
    {
        platform::window::SetWindowBackend(&backend);
        app = std::make_unique<game::test::CTestGameApplication>();
        app->settingsPath = zj::core::Utf8ToWide(m_tree / "settings");
        app->clientVersion = game::Version("1.1.0");
        app->server = &server;
        events = std::make_unique<CEventLog>();
        platform::crt::srand(kSocialSeed);
        CSocial::ResetMessageFlags();
    }
    // The log goes before the application it was made under, and the backend is removed only when
    // the application is gone.
    void TearDown() override
    {
        CSocial::ResetMessageFlags();
        platform::crt::srand(1);
        events.reset();
        app.reset();
        platform::window::SetWindowBackend(nullptr);
    }

    // The ids of the events of the log from index `from` on.
    std::vector<std::string> IdsFrom(size_t from) const
    {
        std::vector<std::string> ids;
        for (size_t i = from; i < events->Size(); ++i)
            ids.push_back(events->At(i)["id"].AsString());
        return ids;
    }
    // Updates until the log holds one more event; the number of updates, or -1 after `limit`.
    int UpdatesToNextEvent(CSocial& social, int limit = 1000) const
    {
        // The count includes the update that brings the event, so an event on the very next update
        // gives 1. Several events from a single update would count as one step.
        const size_t before = events->Size();
        for (int updates = 1; updates <= limit; ++updates) {
            social.Update();
            if (events->Size() > before)
                return updates;
        }
        return -1;
    }

    // The application holds raw pointers to the server and the backend. Members are destroyed in
    // reverse order, so these two, declared before it, outlive it.
    gemk::testing::CTempTree m_tree;
    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    game::test::CRecordingServer server;
    std::unique_ptr<game::test::CTestGameApplication> app;
    std::unique_ptr<CEventLog> events;
};

TEST_F(SocialTest, LoginThenLogoutArriveOnePerUpdate)
{
    CSocial social;
    EXPECT_FALSE(social.IsLoggedIn());
    EXPECT_EQ(social.GetNetworkName(), "xj");
    EXPECT_EQ(social.GetAccessTokenKey(), "AccessTokenWin");
    EXPECT_FALSE(social.Login()) << "the result comes later";
    // The state changes within the call, while the events follow one by one: after Login and
    // Logout the log is still empty and the user is already logged out.
    EXPECT_TRUE(social.IsLoggedIn());
    EXPECT_FALSE(social.Logout());
    EXPECT_FALSE(social.IsLoggedIn());
    EXPECT_EQ(events->Size(), 0u);
    social.Update();
    EXPECT_EQ(IdsFrom(0), std::vector<std::string>{"social_login_result"});
    social.Update();
    EXPECT_EQ(IdsFrom(0), (std::vector<std::string>{"social_login_result", "social_logout_result"}));
    // With no token in the settings the plug-in reports this fixed one.
    EXPECT_EQ(events->At(0).ToString(),
              R"({"access_token":"win_auto_7368920","id":"social_login_result","success":true})");
    EXPECT_EQ(events->At(1).ToString(), R"({"id":"social_logout_result","success":true})");

    social.Login();
    EXPECT_FALSE(social.Unregister());
    EXPECT_FALSE(social.IsLoggedIn());
    EXPECT_FALSE(social.CheckLogin());
    // Three results are queued: login, unregister and check login. With the two from above that
    // makes five, so the unregister result is at index 3 and the check at index 4.
    for (int i = 0; i < 3; ++i)
        social.Update();
    ASSERT_EQ(events->Size(), 5u);
    EXPECT_EQ(events->At(3).ToString(), R"({"id":"social_unregister_result","success":true})");
    // CheckLogin returned false, and yet its event reports success with a token, although the user
    // was unregistered just before.
    EXPECT_EQ(events->At(4).ToString(),
              R"({"access_token":"win_auto_7368920","id":"social_check_login_result","success":true})");
}

// The settings are read from "game.xml" of the test's own folder, and go again afterwards.
TEST_F(SocialTest, TheAccessTokenComesFromTheSettings)
{
    // Made before the chdir, so that the folder current at this point is the one restored at the
    // end of the test.
    platform::os::test::CScopedCurrentFolder folder;
    ASSERT_EQ(::chdir(m_tree.Root().c_str()), 0);
    // The stream is a temporary and is closed at the end of this statement, so the file is
    // complete before the settings are read.
    std::ofstream(m_tree / "game.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings company=\"Co\" product=\"Farm\" version=\"100\" "
           "social_access_token=\"tok-123\"/>\n";
    // Settings that were already loaded would hide the new file. They are dropped again after the
    // block, so that "tok-123" does not reach later tests.
    zj::core::DestroyAppSettings();
    {
        CSocial social;
        social.Login();
        social.CheckLogin();
        social.Update();
        social.Update();
    }
    zj::core::DestroyAppSettings();
    ASSERT_EQ(events->Size(), 2u);
    EXPECT_EQ(events->At(0)["access_token"].AsString(), "tok-123");
    EXPECT_EQ(events->At(1)["access_token"].AsString(), "tok-123");
}

TEST_F(SocialTest, MessagesAlternatePerKindWithSeededCodes)
{
    // The expected codes are drawn first from the same seed, then the generator is set back. This
    // works only while the plug-in draws exactly once for each message, in the order of sending,
    // and nothing else draws in between.
    platform::crt::srand(kSocialSeed);
    std::vector<int> codes;
    for (int i = 0; i < 3; ++i)
        codes.push_back(platform::crt::rand() % 6);
    platform::crt::srand(kSocialSeed);

    CSocial social;
    EXPECT_TRUE(social.SendAskLifeMessage("5"));
    EXPECT_TRUE(social.SendBragMessage("5", 10));
    EXPECT_TRUE(social.SendAskLifeMessage("6"));
    // Each of these results takes 50 updates, and they come one after the other: 3 * 50 = 150.
    for (int i = 0; i < 150; ++i)
        social.Update();
    ASSERT_EQ(events->Size(), 3u);
    // Each kind has its own flag, which starts at true and flips with each message. The brag
    // message between the two others does not disturb theirs, so ask life gives true and then
    // false.
    const std::vector<std::pair<const char*, bool>> expected = {
        {"social_send_ask_life_message_result", true},
        {"social_send_brag_message_result", true},
        {"social_send_ask_life_message_result", false}};
    for (size_t i = 0; i < expected.size(); ++i) {
        const Value& event = events->At(i);
        EXPECT_EQ(event["id"].AsString(), expected[i].first) << i;
        EXPECT_EQ(event["success"].AsBool(), expected[i].second) << i;
        EXPECT_EQ(event["code"].AsInt(), codes[i]) << i;
        // The three fields are id, success and code. The user's id and the score passed in are not
        // part of the event.
        EXPECT_EQ(event.Size(), 3) << event.ToString();
    }
}

TEST_F(SocialTest, EveryMessageKindHasItsOwnFlagAndCodesStayBelowSix)
{
    CSocial social;
    using Send = bool (CSocial::*)(const std::string&);
    // The table takes only methods with a single string parameter. SendBragMessage also needs a
    // score, so it is covered by the test above.
    const std::vector<std::pair<Send, std::string>> kinds = {
        {&CSocial::SendInviteMessage, "social_send_invite_message_result"},
        {&CSocial::SendAskKeyMessage, "social_send_ask_key_message_result"},
        {&CSocial::SendGiftKeyMessage, "social_send_gift_key_message_result"},
        {&CSocial::SendAskLifeMessage, "social_send_ask_life_message_result"},
        {&CSocial::SendGiftLifeMessage, "social_send_gift_life_message_result"},
        {&CSocial::SendGiftPresentMessage, "social_send_gift_present_message_result"}};
    for (int round = 0; round < 3; ++round)
        for (const auto& kind : kinds)
            EXPECT_TRUE((social.*kind.first)("1"));
    // Three rounds of six kinds make 18 messages, each with 50 updates.
    for (int i = 0; i < 50 * 18; ++i)
        social.Update();
    ASSERT_EQ(events->Size(), 18u);
    std::set<int> seen;
    for (size_t i = 0; i < 18; ++i) {
        const Value& event = events->At(i);
        // The remainder of i by 6 gives the kind and the quotient gives the round. For i = 8 that
        // is kind 2, the gift key message, in round 1, where the flag has flipped to false. In
        // round 2 it is true again.
        EXPECT_EQ(event["id"].AsString(), kinds[i % kinds.size()].second);
        EXPECT_EQ(event["success"].AsBool(), (i / kinds.size()) % 2 == 0) << i;
        EXPECT_GE(event["code"].AsInt(), 0);
        EXPECT_LE(event["code"].AsInt(), 5);
        seen.insert(event["code"].AsInt());
    }
    // A constant code would pass the range checks above, so at least two different ones are
    // required.
    EXPECT_GT(seen.size(), 1u) << "the codes are drawn";
}

TEST_F(SocialTest, AResultWaitsBehindTheEntriesBeforeIt)
{
    CSocial social;
    social.SendInviteMessage("1");
    social.Login();
    // The login result alone would come on the first update. Here the invite ahead of it holds it
    // back for 50, which shows that the queue keeps the order of the calls.
    EXPECT_EQ(UpdatesToNextEvent(social), 50);
    EXPECT_EQ(events->At(0)["id"].AsString(), "social_send_invite_message_result");
    EXPECT_EQ(UpdatesToNextEvent(social), 1) << "the login's own delay passed while it waited";
    EXPECT_EQ(events->At(1)["id"].AsString(), "social_login_result");

    EXPECT_TRUE(social.JoinGroup("g7"));
    EXPECT_EQ(UpdatesToNextEvent(social), 10);
    EXPECT_EQ(events->At(2).ToString(), R"({"group_id":"g7","id":"social_join_group_result","success":true})");
    EXPECT_TRUE(social.AcceptAllMessages());
    EXPECT_EQ(UpdatesToNextEvent(social), 5);
    EXPECT_EQ(events->At(3).ToString(), R"({"id":"social_accept_all_messages_result","success":true})");
    EXPECT_TRUE(social.BlockMessages());
    EXPECT_TRUE(social.BlockMessages());
    // Two equal messages sent together do not arrive together: the second needs another 50 updates
    // after the first. Their results differ because blocking has a flipping flag as well.
    EXPECT_EQ(UpdatesToNextEvent(social), 50);
    EXPECT_EQ(UpdatesToNextEvent(social), 50);
    EXPECT_EQ(events->At(4).ToString(), R"({"id":"social_block_messages_result","success":true})");
    EXPECT_EQ(events->At(5).ToString(), R"({"id":"social_block_messages_result","success":false})");
}

TEST_F(SocialTest, PlainAnswers)
{
    CSocial social;
    EXPECT_TRUE(social.IsFriendsDataReady());
    EXPECT_EQ(social.GetFriendsInfoFlag(), 0);
    // The addresses are compared, so the answer has to be the shared null itself and not just some
    // null value.
    EXPECT_EQ(&social.GetUsersInfo({"1"}), &Value::SharedNull());
    EXPECT_EQ(&social.GetLevelLeaderboard(3), &Value::SharedNull());
    // Null means that friends were never asked for, and an empty array that they were and there
    // are none. The array is there as soon as the request returns, before its event.
    EXPECT_EQ(social.GetFriendsInfo().GetType(), Value::ValueTypeNull);
    EXPECT_FALSE(social.RequestFriendsInfo());
    EXPECT_EQ(social.GetFriendsInfo().GetType(), Value::ValueTypeArray);
    EXPECT_EQ(social.GetFriendsInfo().Size(), 0);
    social.OnSendLivesWindow();
    social.Update();
    EXPECT_EQ(IdsFrom(0), std::vector<std::string>{"social_friends_info_result"});
}

TEST_F(SocialTest, SubmitLevelScoreSendsCommandEighteen)
{
    CSocial social;
    EXPECT_TRUE(social.SubmitLevelScore(7, 1234));
    // No Update was called, so the command is sent within the call itself.
    ASSERT_EQ(server.GetSentCount(), 1u);
    EXPECT_TRUE(server.GetSent(0).isCommand);
    EXPECT_EQ(server.GetSent(0).data["cmd"].AsInt(), 18);
    EXPECT_EQ(server.GetSent(0).data["data"]["level_id"].AsInt(), 7);
    EXPECT_EQ(server.GetSent(0).data["data"]["score"].AsInt(), 1234);
}

// Leaderboards.

TEST_F(SocialTest, LeaderboardsComeFriendsFirstThenLevelsAndCompleteWithoutTwelveAndThirteen)
{
    CSocial social;
    ASSERT_TRUE(social.RequestLeaderboards());
    // While a request is running, both kinds of request are refused with false.
    EXPECT_FALSE(social.RequestLeaderboards()) << "one request at a time";
    EXPECT_FALSE(social.RequestLevelLeaderboard(3));
    EXPECT_EQ(social.GetExtraInfo().GetType(), Value::ValueTypeNull) << "a refused request changes nothing";

    std::set<int> filled;
    int updates = 0;
    // The limit keeps a request that never completes from hanging the test; the checks after the
    // loop then fail.
    for (; updates < 200000 && events->Of("social_leaderboard_info_result").empty(); ++updates) {
        // Taken anew for each update, so that only the events this update added are examined.
        const size_t before = events->Size();
        social.Update();
        for (size_t i = before; i < events->Size(); ++i) {
            const Value& event = events->At(i);
            // The friends part reports with level_leaderboard false and carries no level, so it is
            // skipped.
            if (event["id"].AsString() != "social_leaderboard_updated" || !event["level_leaderboard"].AsBool())
                continue;
            const int level = event["level"].AsInt();
            EXPECT_TRUE(filled.insert(level).second) << "level " << level << " reported twice";
            EXPECT_EQ(social.GetLevelLeaderboard(level).Size(), 6) << "reported once filled: " << level;
        }
    }
    ASSERT_EQ(events->Of("social_leaderboard_info_result").size(), 1u) << "after " << updates << " updates";
    EXPECT_EQ(events->Of("social_leaderboard_info_result")[0].ToString(),
              R"({"id":"social_leaderboard_info_result","success":true})");
    const std::vector<Value> updated = events->Of("social_leaderboard_updated");
    ASSERT_FALSE(updated.empty());
    EXPECT_EQ(updated[0].ToString(), R"({"id":"social_leaderboard_updated","level_leaderboard":false})");
    EXPECT_EQ(social.GetExtraInfo().GetType(), Value::ValueTypeArray);
    EXPECT_EQ(social.GetExtraInfo().Size(), 0);
    // Sent at once: the last level's announcement is still queued behind it.
    const std::vector<std::string> ids = IdsFrom(0);
    EXPECT_EQ(ids.back(), "social_leaderboard_info_result");
    // Delivers the announcements that were still queued when the result was sent.
    for (int i = 0; i < 200; ++i)
        social.Update();
    const std::vector<Value> levels = events->Of("social_leaderboard_updated");
    std::set<int> announced;
    // Index 0 is the friends part, which has no level. The levels are collected again here because
    // the loop above could stop before the last one was announced.
    for (size_t i = 1; i < levels.size(); ++i)
        announced.insert(levels[i]["level"].AsInt());
    // Levels 0 to 167 are 168, and without 12 and 13 there are 166.
    EXPECT_EQ(announced.size(), 166u);
    EXPECT_EQ(announced.count(12) + announced.count(13), 0u);
    EXPECT_EQ(social.GetLevelLeaderboard(12).GetType(), Value::ValueTypeNull);
    EXPECT_EQ(social.GetLevelLeaderboard(167).Size(), 6);

    // The progress stays: a new request is done as soon as the friends part is redone.
    ASSERT_TRUE(social.RequestLeaderboards());
    const size_t before = events->Size();
    social.Update();
    // The levels are still filled, so one update is enough. The result again overtakes the queued
    // friends announcement, which needs the second update.
    EXPECT_EQ(IdsFrom(before), std::vector<std::string>{"social_leaderboard_info_result"});
    social.Update();
    EXPECT_EQ(IdsFrom(before), (std::vector<std::string>{"social_leaderboard_info_result", "social_leaderboard_updated"}));

    // A level asked for again waits for that level.
    ASSERT_TRUE(social.RequestLevelLeaderboard(40));
    EXPECT_FALSE(social.RequestLeaderboards());
    const size_t again = events->Size();
    // The count includes the two results from before, so the third one belongs to level 40.
    for (updates = 0; updates < 200000 && events->Of("social_leaderboard_info_result").size() < 3; ++updates)
        social.Update();
    // The result is sent at once and the announcement of level 40 is queued, so one more update is
    // needed to get it.
    social.Update();
    const std::vector<std::string> tail = IdsFrom(again);
    EXPECT_EQ(tail, (std::vector<std::string>{"social_leaderboard_info_result", "social_leaderboard_updated"}));
    EXPECT_EQ(events->At(events->Size() - 1)["level"].AsInt(), 40);
    EXPECT_GT(updates, 1) << "the level is drawn anew";
}

TEST_F(SocialTest, AskingForThirteenAgainCompletesAtOnce)
{
    CSocial social;
    ASSERT_TRUE(social.RequestLevelLeaderboard(12)) << "the first waits for every level";
    EXPECT_FALSE(social.RequestLevelLeaderboard(13));
    for (int i = 0; i < 200000 && events->Of("social_leaderboard_info_result").empty(); ++i)
        social.Update();
    ASSERT_EQ(events->Of("social_leaderboard_info_result").size(), 1u);
    // Level 13 is never filled, so asking for it again adds nothing to wait for, and the first
    // update brings the result.
    EXPECT_TRUE(social.RequestLevelLeaderboard(13));
    social.Update();
    EXPECT_EQ(events->Of("social_leaderboard_info_result").size(), 2u) << "no level left to wait for";
}

// The user's data from the SDK.

struct NameCase {
    // Becomes the last part of the test's name, so it has to be unique and may hold only letters
    // and digits.
    const char* name;
    const char* user; // the wrapper's --user
    const char* nickname;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.nickname;
}

class SocialUserInfoTest : public SocialTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(SocialUserInfoTest, BuildsTheUserFromTheSdk)
{
    orvane::test::CSdkWrapperProcess wrapper;
    ASSERT_TRUE(wrapper.Start({GetParam().user, "", ""}));
    // Declared after the wrapper and before the plug-in that points to it, so the plug-in goes
    // first at the end, then the client, then the process.
    orvane::SproutClientSDK client(wrapper.ClientOptions(1000, 3600 * 1000));
    CSocial social(&client);
    // False does not mean failure: the data is complete when the call returns, and only the event
    // waits for the next update.
    EXPECT_FALSE(social.RequestUserInfo());
    const Value& info = social.GetUserInfo();
    EXPECT_EQ(info["nickname"].AsString(), GetParam().nickname);
    EXPECT_EQ(info["user_id"].AsString(), "win_auto_4242");
    EXPECT_EQ(info["profile_image_url"].AsString(), "http://127.0.0.1/a180.png");
    // The type is checked as well, to show that the field is present as an empty string and not
    // null.
    EXPECT_EQ(info["friend_nickname"].GetType(), Value::ValueTypeString);
    EXPECT_EQ(info["friend_nickname"].AsString(), "");
    EXPECT_EQ(info["message_blocked"].GetType(), Value::ValueTypeBool);
    EXPECT_FALSE(info["message_blocked"].AsBool());
    EXPECT_EQ(info.Size(), 5);
    // The whole list is compared, so the avatar is requested exactly once, and only in the size
    // 180x180.
    EXPECT_EQ(wrapper.RequestsOf("GetAvatar"),
              std::vector<std::string>{"SproutClientSDKUserInfo\tGetAvatar\t{\"size\":\"180x180\"}"});
    social.Update();
    EXPECT_EQ(IdsFrom(0), std::vector<std::string>{"social_user_info_result"});
    EXPECT_TRUE(events->At(0)["success"].AsBool());
}

// The pieces are joined as adjacent literals, so the argument has to be a string literal. It also
// has to end with a comma, because "nickName" follows it directly.
#define USER(names) "{" names "\"nickName\": \"nick\", \"userId\": 4242, \"avatar\": " \
                    "{\"width\": 180, \"height\": 180, \"url\": \"http://127.0.0.1/a180.png\"}}"

// Two names are joined by a blank, a single one stands without any, and the SDK's nickname is used
// only when both are empty.
INSTANTIATE_TEST_SUITE_P(
    Names, SocialUserInfoTest,
    ::testing::Values(NameCase{"Both", USER("\"firstName\": \"Ann\", \"lastName\": \"Lee\","), "Ann Lee"},
                      NameCase{"FirstOnly", USER("\"firstName\": \"Ann\", \"lastName\": \"\","), "Ann"},
                      NameCase{"LastOnly", USER("\"firstName\": \"\", \"lastName\": \"Lee\","), "Lee"},
                      NameCase{"Neither", USER("\"firstName\": \"\", \"lastName\": \"\","), "nick"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

#undef USER

TEST_F(SocialTest, WithoutAWrapperTheUserIsEmptyAndTheGameGoesOn)
{
    services::testing::CClosedPort closed;
    ASSERT_GT(closed.Port(), 0);
    const std::string portFile = m_tree / "OrvaneSDKData.bin";
    // As a temporary the stream is closed here, so the port is in the file before the client is
    // made.
    std::ofstream(portFile) << closed.Port() << "\n";
    orvane::SproutClientSDK::Options options;
    options.portFile = portFile;
    // The short timeout keeps a call that gets no answer from holding up the test, and with a poll
    // period of an hour no periodic poll falls into it.
    options.timeoutMs = 200;
    options.pollPeriodMs = 3600 * 1000;
    orvane::SproutClientSDK client(options);
    CSocial social(&client);
    EXPECT_FALSE(social.RequestUserInfo());
    // Without an answer the user id counts as 0, and the prefix is still put in front. The names
    // and the picture stay empty, and the result event still comes.
    EXPECT_EQ(social.GetUserInfo()["user_id"].AsString(), "win_auto_0");
    EXPECT_EQ(social.GetUserInfo()["nickname"].AsString(), "");
    EXPECT_EQ(social.GetUserInfo()["profile_image_url"].AsString(), "");
    social.Update();
    EXPECT_EQ(IdsFrom(0), std::vector<std::string>{"social_user_info_result"});
}

} // namespace
