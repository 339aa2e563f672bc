// The social manager over the real profile: friends completed by the command server,
// leaderboards from the plug-in, local score updates and the listeners.
#include "game/social/SocialManager.h"

#include "game/app/Events.h"
#include "game/app/GameHooks.h"
#include "game/profile/ClientStickers.h"
#include "game/profile/tests/SectionTestHost.h"
#include "game/social/FakeLeaderboards.h"
#include "game/social/tests/LeaderboardRecords.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;
using SocialInfo = CSocialManager::SocialInfo;
using SocialInfoList = CSocialManager::SocialInfoList;

const std::string kData = ZJ_SOCIAL_TEST_DATA;

Value ReadFixture(const std::string& name)
{
    std::ifstream in(kData + "/" + name, std::ios::binary);
    // A file that cannot be opened gives the parser an empty text instead of an error here, so a
    // wrong path shows up later as failed expectations.
    return Value::FromJson(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// The user ids of a list, in order.
Strings Ids(const SocialInfoList& list)
{
    Strings ids;
    for (const auto& entry : list)
        ids.push_back(GetUserIdOf(entry->identity));
    return ids;
}

// "<user id>:<value>" of each entry.
Strings Values(const SocialInfoList& list)
{
    Strings values;
    for (const auto& entry : list)
        values.push_back(GetUserIdOf(entry->identity) + ":" + std::to_string(entry->GetValue()));
    return values;
}

// A record of nothing but its user id.
SocialInfo User(const std::string& id)
{
    // The id is pasted into the JSON unescaped, so it must not contain quotes or backslashes.
    return SocialInfo(Value::FromJson(R"({"user_id": ")" + id + R"("})"), 0);
}

// Drives the manager through a scripted plug-in, social, and a scripted command server. A test
// changes the plug-in's fields first and then sends the event or runs the update that makes the
// manager read them.
class SocialDataTest : public test::SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        social.network = "xj";
        // These are defaults. A test that needs other friends replaces friendsInfo before logging
        // in, since the login hands the data over.
        social.userInfo = ReadFixture("social_user.json");
        social.friendsInfo = ReadFixture("social_friends.json");
    }

    CSocialManager& Manager() { return *app->GetSocialManager(); }
    static void Send(const std::string& json) { SendEvent(Value::FromJson(json)); }
    // Logs in through the plug-in's results up to the friends data, which the next
    // manager update reads.
    void LogIn()
    {
        // A failed ASSERT leaves this helper but not the test that called it, so the test's own
        // expectations still run after a failed login.
        ASSERT_TRUE(Manager().Login(false));
        for (int result = 0; result < 3; ++result)
            social.Update();
        ASSERT_EQ(Manager().GetLoginState(), CSocialManager::StateLoggedIn);
    }
    // The profile, the manager and the server for one frame.
    void Tick()
    {
        Frame();
        Manager().Update();
    }
    // The commands of that number sent so far, as JSON of their data.
    Strings Commands(int command) const
    {
        Strings found;
        for (size_t i = 0; i < server.GetSentCount(); ++i) {
            if (server.GetSent(i).data["cmd"].AsInt() == command)
                found.push_back(server.GetSent(i).data["data"].ToString());
        }
        return found;
    }
    // Logged in with the profile loaded and the friends read.
    void LogInWithFriends()
    {
        // The profile comes first because the manager does not read the friends until it has a
        // server id. In the other order the update below could still read them, but a login
        // without a profile would leave the list empty.
        LoadProfile();
        LogIn();
        Manager().Update();
    }
    // The entries are "<user id>:<value>" texts. The list is put into the plug-in before the event
    // is sent, because the event carries just the level number and the manager fetches the list
    // itself.
    void LevelUpdate(int level, const Strings& entries)
    {
        social.levelLeaderboards[level] = test::LeaderboardRecords(entries);
        Send(R"({"id": "social_leaderboard_updated", "level_leaderboard": true, "level": )" + std::to_string(level) +
             "}");
    }
    // The general list travels in the plug-in's extraInfo, and the false flag in the event sends
    // the manager there instead of to a level's list.
    void GeneralUpdate(const Strings& entries)
    {
        social.extraInfo = test::LeaderboardRecords(entries);
        Send(R"({"id": "social_leaderboard_updated", "level_leaderboard": false})");
    }
};

TEST_F(SocialDataTest, TheUserDataBecomesThePlayerRecord)
{
    // No profile is loaded and no manager update runs here: the player's record is filled by the
    // login results alone, and the same step asks the plug-in for the friends.
    LogIn();
    const auto& player = Manager().GetPlayerInfo();
    EXPECT_EQ(GetUserIdOf(player->identity), "u1");
    EXPECT_EQ(player->GetNickname(), "Ann");
    EXPECT_EQ(player->GetProfileImageUrl(), "http://h/ann");
    EXPECT_EQ(Manager().GetAvatarUrl(*player), "http://h/ann");
    EXPECT_EQ(Manager().GetUserNickname(*player), "Ann");
    EXPECT_TRUE(player->IsGameInstalled());
    EXPECT_EQ(social.CallCount("RequestFriendsInfo"), 1);
}

TEST_F(SocialDataTest, FriendsWaitForTheServerIdThenAreAskedOfTheServer)
{
    LogIn();
    Manager().Update();
    EXPECT_TRUE(Manager().GetNetworkFriends().empty()) << "the profile has no server id yet";
    LoadProfile();
    Manager().Update();
    EXPECT_EQ(Ids(Manager().GetNetworkFriends()), (Strings{"a", "b"}));
    // The command carries the network, the friends' network ids and the loaded profile's own id,
    // 8. The friends are listed from now on but count as ready only once the server has answered.
    EXPECT_EQ(Commands(16), Strings{R"({"network":"xj","uids":["a","b"],"user_id":8})"});
    EXPECT_FALSE(Manager().IsFriendsInfoReady());
    EXPECT_TRUE(log->Named("friends infos updated").empty());
    Manager().Update();
    EXPECT_EQ(Commands(16).size(), 1u) << "read once per friends result";
}

TEST_F(SocialDataTest, FriendRecordsReadTheirKeysByType)
{
    // The first friend's value equals the marker 77 and so reads as 0. The second has a wrong type
    // under each key that is checked, and each of them falls back to its default instead of being
    // converted.
    social.missingValue = 77;
    social.friendsInfo = Value::FromJson(R"([
      {"user_id": "a", "nickname": "Bob", "value": 77, "message_blocked": true, "invite_status": true},
      {"user_id": 5, "nickname": 6, "value": "9", "game_id": "3", "game_install": 1}])");
    LogInWithFriends();
    const SocialInfoList& friends = Manager().GetNetworkFriends();
    ASSERT_EQ(friends.size(), 2u);
    EXPECT_EQ(friends[0]->GetValue(), 0) << "the network's missing-value marker";
    EXPECT_TRUE(friends[0]->IsMessageBlocked());
    EXPECT_TRUE(friends[0]->GetInviteStatus());
    EXPECT_EQ(GetUserIdOf(friends[1]->identity), "") << "a number is no text";
    EXPECT_EQ(friends[1]->GetNickname(), "");
    EXPECT_EQ(friends[1]->GetValue(), 0) << "a text is no number";
    EXPECT_EQ(friends[1]->GetGameId(), 0);
    EXPECT_TRUE(Manager().IsMessageBlocked(*friends[0]));
    EXPECT_EQ(Manager().GetUserNickname(*friends[0]), "Bob");
    // The manager looks a user up by id in its own records, so a record with an unknown id gets an
    // empty nickname and counts as not blocked.
    const SocialInfo stranger = User("nobody");
    EXPECT_EQ(Manager().GetUserNickname(stranger), "");
    EXPECT_FALSE(Manager().IsMessageBlocked(stranger));
    // The text starts with the identity, a bar and then the full record. The 17 characters are the
    // 15 of the identity, the bar and the next opening brace.
    EXPECT_EQ(friends[0]->ToString().substr(0, 17), R"({"user_id":"a"}|{)");
}

TEST_F(SocialDataTest, WithoutFriendsTheyAreCompleteAtOnceAndTheServerIsNotAsked)
{
    // With an empty list there is nobody to ask the server about, so the step that normally waits
    // for command 16 finishes in the same update and the leaderboards become wanted right away.
    social.friendsInfo = Value::FromJson("[]");
    LogInWithFriends();
    EXPECT_TRUE(Commands(16).empty());
    EXPECT_EQ(log->Named("friends infos updated").size(), 1u);
    EXPECT_TRUE(Manager().IsFriendsInfoReady());
    EXPECT_TRUE(Manager().AreLeaderboardsWanted());
}

TEST_F(SocialDataTest, TheServersAnswerCompletesTheFriendsOfTheSameNetworkOnly)
{
    LogInWithFriends();
    // Command 16 is the last thing the login sent, so the last index is the request to answer
    // below. Another command sent after it would break this.
    const size_t request = server.GetSentCount() - 1;
    // This answer names a real friend, b, so the network name alone must make the manager ignore
    // it.
    Send(R"({"id": "friends_infos_update", "success": true, "network": "other",
             "uids": [{"social_id": "b", "user_id": 7, "status": 1}]})");
    EXPECT_FALSE(Manager().IsFriendsInfoReady());
    EXPECT_TRUE(log->Named("friends infos updated").empty());
    EXPECT_EQ(Manager().GetNetworkFriends()[1]->GetGameId(), 0);
    // The real section's answer of command 16.
    ASSERT_TRUE(server.Answer(request, Value::FromJson(R"({"network": "xj", "uids": [
        {"social_id": "b", "user_id": 7, "status": 1, "last_sent_time": 100, "last_ask_time": 200,
         "rp_last_time": 300}, {"social_id": "zz", "user_id": 9}, {"social_id": 4}]})")));
    Frame();
    // Entries are matched by social_id: b is completed, the unknown "zz" is not added, and the
    // number 4 matches nobody. Friend a is not mentioned and keeps game id 0, yet the friends as a
    // whole become ready.
    const auto& b = Manager().GetNetworkFriends()[1];
    EXPECT_EQ(b->GetGameId(), 7);
    EXPECT_TRUE(b->GetInviteStatus());
    EXPECT_EQ(b->GetLastHeartSentTime(), 100);
    EXPECT_EQ(b->GetLastHeartAskTime(), 200);
    EXPECT_EQ(b->GetLastPresentSentTime(), 300);
    EXPECT_EQ(Manager().GetNetworkFriends()[0]->GetGameId(), 0);
    EXPECT_EQ(Manager().FindUserByGameId(7), b);
    EXPECT_EQ(CSocialManager::FindInListByGameId(Manager().GetNetworkFriends(), 9), nullptr);
    EXPECT_TRUE(Manager().IsFriendsInfoReady());
    EXPECT_TRUE(Manager().AreLeaderboardsWanted());
    EXPECT_EQ(log->Named("friends infos updated").size(), 1u);
}

TEST_F(SocialDataTest, TheGameIdUpdateMarksThePlayerAsPlaying)
{
    LogIn();
    // The id arrives in an event, without a loaded profile. The lookup by game id has to find the
    // player's own record as well as friends.
    Send(R"({"id": "game_id_update", "success": true, "user_id": 12})");
    EXPECT_EQ(Manager().GetPlayerInfo()->GetGameId(), 12);
    EXPECT_TRUE(Manager().GetPlayerInfo()->IsGameInstalled());
    EXPECT_EQ(Manager().FindUserByGameId(12), Manager().GetPlayerInfo());
}

TEST_F(SocialDataTest, WantedLeaderboardsAreAskedForUntilThePluginTakesTheRequest)
{
    LogInWithFriends();
    // Starts the count at zero, whatever the login has already asked for.
    social.leaderboardRequests = 0;
    Send(R"({"id": "need_update_map"})");
    Manager().Update();
    Manager().Update();
    EXPECT_EQ(social.leaderboardRequests, 2);
    EXPECT_TRUE(Manager().AreLeaderboardsWanted());
    // Two refused requests make 2, the accepted one makes 3, and the update after it asks no more.
    social.leaderboardsAnswer = true;
    Manager().Update();
    Manager().Update();
    EXPECT_EQ(social.leaderboardRequests, 3);
    EXPECT_FALSE(Manager().AreLeaderboardsWanted());
}

TEST_F(SocialDataTest, TheFriendListCopyFollowsEachRebuild)
{
    LoadProfile();
    EXPECT_TRUE(Manager().GetFriendList().empty()) << "before the data";
    LogIn();
    Manager().Update();
    EXPECT_EQ(Ids(Manager().GetFriendList()), (Strings{"a", "b"})) << "the friends after it";
    // GetNetworkFriends gives the live list, while GetFriendList gives a separate copy. Removing b
    // from the live list must not show in the copy.
    Manager().GetNetworkFriends().pop_back();
    EXPECT_EQ(Ids(Manager().GetFriendList()), (Strings{"a", "b"})) << "stable between rebuilds";
    social.friendsInfo = Value::FromJson(R"([{"user_id": "c"}])");
    // New plug-in data alone changes nothing: the result event announces it and the following
    // update rebuilds the list.
    Send(R"({"id": "social_friends_info_result", "success": true})");
    Manager().Update();
    EXPECT_EQ(Ids(Manager().GetFriendList()), Strings{"c"});
}

TEST_F(SocialDataTest, ALogoutForgetsTheSessionButKeepsTheListeners)
{
    social.friendsInfo = Value::FromJson("[]");
    LogInWithFriends();
    const auto player = Manager().GetPlayerInfo();
    GeneralUpdate({"u1:3"});
    LevelUpdate(2, {"u1:40"});
    int calls = 0;
    auto listener = std::make_shared<LeaderboardListener>();
    // Answers true on its first call and so is finished for this login. A second call can then
    // only come from the manager arming it again.
    listener->function = [&calls](const bool&, const unsigned&) { return ++calls > 0; };
    Manager().AddLeaderboardListener(listener);
    Manager().Update();
    ASSERT_EQ(calls, 1);
    // Gives the logout a friend to clear. The record goes in before this test first asks for the
    // copy, so the copy holds it too.
    Manager().GetNetworkFriends().push_back(std::make_shared<SocialInfo>(User("a")));
    ASSERT_EQ(Manager().GetFriendList().size(), 1u);
    Send(R"({"id": "social_logout_result", "success": true})");
    EXPECT_EQ(Manager().GetLoginState(), CSocialManager::StateLoggedOut);
    // The record is emptied in place and not replaced, so code that holds the pointer sees a
    // cleared player instead of stale data.
    EXPECT_EQ(Manager().GetPlayerInfo(), player) << "the same record, cleared";
    EXPECT_EQ(player->identity.GetType(), Value::ValueTypeNull);
    EXPECT_TRUE(Manager().GetNetworkFriends().empty());
    EXPECT_TRUE(Manager().GetFriendList().empty());
    EXPECT_TRUE(Manager().GetFriends().empty());
    EXPECT_TRUE(Manager().GetLeaderboard().empty());
    EXPECT_TRUE(Manager().GetLevelLeaderboard(2).empty());
    EXPECT_FALSE(Manager().IsLeaderboardLoaded());
    EXPECT_TRUE(Manager().IsFriendsInfoReady()) << "left as it was";
    Manager().Update();
    EXPECT_EQ(calls, 1) << "general listeners wait for the general leaderboard";
    // The general leaderboard was dropped at logout, so the listener needs both the new login and
    // a new general update before it runs again.
    LogIn();
    GeneralUpdate({"u1:3"});
    Manager().Update();
    EXPECT_EQ(calls, 2) << "called again after the next login";
}

// ---- Leaderboards --------------------------------------------------------------------

TEST(SocialOrderTest, SortOrdersCompareValuesAndNicknames)
{
    auto record = [](const std::string& nickname, int value) {
        Value source(Value::ValueTypeObject);
        source["user_id"] = nickname;
        source["nickname"] = nickname;
        source["value"] = value;
        return std::make_shared<SocialInfo>(source, 0);
    };
    SocialInfoList scores = {record("a", 5), record("b", 0), record("c", 3)};
    // Ascending, since a lower level score is better, but 0 means no score and goes last: 3, 5,
    // then 0.
    std::sort(scores.begin(), scores.end(), LessByScore);
    EXPECT_EQ(Values(scores), (Strings{"c:3", "a:5", "b:0"}));
    // Descending, with no special case for 0. The checks below rely on this order: a, c, b.
    std::sort(scores.begin(), scores.end(), GreaterByValue);
    EXPECT_EQ(Values(scores), (Strings{"a:5", "c:3", "b:0"}));
    // UTF-16 code units: a character beyond the BMP (surrogate D83D) comes before U+FF21,
    // though its UTF-8 bytes are the greater.
    EXPECT_TRUE(LessByNickname(record(u8"\U0001F600", 0), record(u8"\uFF21", 0)));
    EXPECT_FALSE(LessByNickname(record(u8"\uFF21", 0), record(u8"\U0001F600", 0)));
    // The index counts from one, which leaves 0 free for a user who is not in the list: c is
    // second and gives 2.
    EXPECT_EQ(FindUserIndex(scores, "c"), 2);
    EXPECT_EQ(FindUserIndex(scores, "x"), 0);
    EXPECT_EQ(Values(CSocialManager::GetTopScored(scores, 1)), Strings{"a:5"});
    // A limit of 0 means no limit. The entry b is still missing because it has no score.
    EXPECT_EQ(Values(CSocialManager::GetTopScored(scores, 0)), (Strings{"a:5", "c:3"}));
    EXPECT_EQ(Ids(CSocialManager::GetFriendsWithoutGame(scores)), (Strings{"a", "c", "b"}));
}

TEST_F(SocialDataTest, APlayerPlaceCountsTheTopScores)
{
    LogInWithFriends();
    EXPECT_EQ(Manager().GetPlayerPlace(4, 3), 0) << "no list";
    LevelUpdate(4, {"x:10", "u1:0", "y:30", "z:20", "w:40"});
    // Sorted, the level is x 10, z 20, y 30, w 40 and the player without a score. The limit of 3
    // stops after y, so the player takes place 4. Without a limit w counts too and the place is 5.
    EXPECT_EQ(Manager().GetPlayerPlace(4, 3), 4) << "the top three, then the player";
    EXPECT_EQ(Manager().GetPlayerPlace(4, 0), 5) << "every scored entry counts";
    EXPECT_EQ(Values(Manager().GetLevelLeaderboard(4)), (Strings{"x:10", "z:20", "y:30", "w:40", "u1:0"}))
        << "the stored list stays sorted";
    LevelUpdate(5, {"x:10", "y:30", "u1:20"});
    // Only x with 10 is ahead of the player's 20, which makes place 2; y with 30 comes after.
    EXPECT_EQ(Manager().GetPlayerPlace(5, 3), 2);
    LevelUpdate(6, {"x:10"});
    // A player missing from a list that has entries is placed behind the counted ones, here behind
    // x. An empty list gives 0 instead, the same as no list.
    EXPECT_EQ(Manager().GetPlayerPlace(6, 3), 2) << "the player is not in the list";
    LevelUpdate(7, {});
    EXPECT_EQ(Manager().GetPlayerPlace(7, 3), 0) << "an empty list";
}

// One submission to level 3. Lower scores are better and a stored 0 means that the player has none
// yet, so the score sent can differ from the score submitted.
struct SubmitCase {
    const char* name;
    int stored; // the player's value in the level's list; -1: no list
    int score;
    bool accepted;
    const char* call; // "<level> <score>" sent
    const char* after; // the player's entry afterwards
};

class SocialSubmitTest : public SocialDataTest, public ::testing::WithParamInterface<SubmitCase> {};

TEST_P(SocialSubmitTest, TheBetterScoreIsSentAndKeptOnAcceptance)
{
    const SubmitCase& c = GetParam();
    LogInWithFriends();
    if (c.stored >= 0)
        LevelUpdate(3, {"x:35", "u1:" + std::to_string(c.stored)});
    // Taken before the submission so that a refused score can be compared with the untouched list.
    const Strings before = Values(Manager().GetLevelLeaderboard(3));
    social.submitAnswer = c.accepted;
    EXPECT_EQ(Manager().SubmitLevelScore(3, c.score), c.accepted);
    // The plug-in is asked even when it refuses, so the call is checked before the cases part.
    EXPECT_EQ(social.submittedScores, Strings{c.call});
    const auto entry = Manager().FindPlayerEntry(Manager().GetLevelLeaderboard(3));
    if (!c.accepted) {
        EXPECT_EQ(Values(Manager().GetLevelLeaderboard(3)), before) << "nothing changes locally";
        return;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ("u1:" + std::to_string(entry->GetValue()), c.after);
}

// With 40 stored, a 55 is worse and 40 is sent again, while 30 is better and replaces it. A stored
// 0 does not beat 55. The names become part of the test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Scores, SocialSubmitTest,
    ::testing::Values(SubmitCase{"WorseKeepsTheStored", 40, 55, true, "3 40", "u1:40"},
                      SubmitCase{"BetterIsSent", 40, 30, true, "3 30", "u1:30"},
                      SubmitCase{"NoneStored", 0, 55, true, "3 55", "u1:55"},
                      SubmitCase{"NoList", -1, 55, true, "3 55", "u1:55"},
                      SubmitCase{"Refused", 40, 30, false, "3 30", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocialDataTest, NoScoreIsSubmittedWhileThePluginIsLoggedOut)
{
    LogInWithFriends();
    social.loggedIn = false;
    // The plug-in would accept, so the false can only come from the login check, which stops the
    // call before it reaches the plug-in.
    social.submitAnswer = true;
    EXPECT_FALSE(Manager().SubmitLevelScore(3, 10));
    EXPECT_TRUE(social.submittedScores.empty());
}

TEST_F(SocialDataTest, AnAcceptedScoreWithoutAListMakesThePlayerTheList)
{
    LogInWithFriends();
    // The general value is a level number, not a score. The player starts at 7, so the accepted
    // level 9 raises it and the later level 4 must not lower it.
    GeneralUpdate({"x:8", "u1:7", "y:2"});
    social.submitAnswer = true;
    ASSERT_TRUE(Manager().SubmitLevelScore(9, 50));
    const SocialInfoList& level = Manager().GetLevelLeaderboard(9);
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(level[0], Manager().GetPlayerInfo()) << "the player record itself";
    // The level's entry is the player record itself, so the score of 50 shows up in both places.
    EXPECT_EQ(Manager().GetPlayerInfo()->GetValue(), 50);
    // The three general lists hold the same records in different orders, so the raised value has
    // to be seen through each of them.
    for (const SocialInfoList* general :
         {&Manager().GetLeaderboard(), &Manager().GetLeaderboardByNickname(), &Manager().GetFriends()})
        EXPECT_EQ(Manager().FindPlayerEntry(*general)->GetValue(), 9);
    EXPECT_EQ(Values(Manager().GetFriends()), (Strings{"u1:9", "x:8", "y:2"})) << "sorted again";
    ASSERT_TRUE(Manager().SubmitLevelScore(4, 20));
    EXPECT_EQ(Manager().FindPlayerEntry(Manager().GetFriends())->GetValue(), 9) << "only a higher level raises it";
}

TEST_F(SocialDataTest, AListWithoutThePlayerIsLeftAsItCame)
{
    LogInWithFriends();
    GeneralUpdate({"x:8", "u1:7"});
    // Level 9 has a list here, but the player is not in it. The accepted score neither adds the
    // player nor raises the general value from 7 to 9, unlike the case with no list at all.
    LevelUpdate(9, {"x:10", "y:20"});
    social.submitAnswer = true;
    ASSERT_TRUE(Manager().SubmitLevelScore(9, 50));
    EXPECT_EQ(Values(Manager().GetLevelLeaderboard(9)), (Strings{"x:10", "y:20"}));
    EXPECT_EQ(Values(Manager().GetFriends()), (Strings{"x:8", "u1:7"}));
}

TEST_F(SocialDataTest, ALevelUpdateKeepsThePlayersBetterScore)
{
    LogInWithFriends();
    LevelUpdate(2, {"u1:40", "x:50"});
    // The new list brings 60 for the player, but the known 40 is better and stays. The friend's 45
    // is taken as delivered.
    LevelUpdate(2, {"x:45", "u1:60"});
    EXPECT_EQ(Values(Manager().GetLevelLeaderboard(2)), (Strings{"x:45", "u1:40"}));
    // Now the delivered 30 beats the known 40. The list itself is replaced, so x is gone.
    LevelUpdate(2, {"u1:30"});
    EXPECT_EQ(Values(Manager().GetLevelLeaderboard(2)), Strings{"u1:30"}) << "a better one is taken";
    // The stored list must survive an answer of the wrong shape, so the type is checked before
    // anything is replaced.
    social.levelLeaderboards[2] = Value::FromJson(R"({"not": "a list"})");
    Send(R"({"id": "social_leaderboard_updated", "level_leaderboard": true, "level": 2})");
    EXPECT_EQ(Values(Manager().GetLevelLeaderboard(2)), Strings{"u1:30"}) << "not an array changes nothing";
}

TEST_F(SocialDataTest, TheGeneralLeaderboardKeepsThreeOrdersOfTheSameRecords)
{
    LogInWithFriends();
    EXPECT_FALSE(Manager().IsLeaderboardLoaded());
    GeneralUpdate({"b:3", "a:9", "c:1"});
    EXPECT_TRUE(Manager().IsLeaderboardLoaded());
    // The three orders are the plug-in's own, by nickname, and by falling value: a 9, b 3, c 1.
    EXPECT_EQ(Ids(Manager().GetLeaderboard()), (Strings{"b", "a", "c"}));
    EXPECT_EQ(Ids(Manager().GetLeaderboardByNickname()), (Strings{"a", "b", "c"}));
    EXPECT_EQ(Ids(Manager().GetFriends()), (Strings{"a", "b", "c"}));
    // These compare pointers: a change to a record through one list is seen in the others.
    EXPECT_EQ(Manager().GetLeaderboard()[1], Manager().GetFriends()[0]);
    EXPECT_EQ(Manager().GetLeaderboard()[1], Manager().GetLeaderboardByNickname()[0]);
    // A fresh record with the same user id is enough to find the entry, because the lookup
    // compares ids and not pointers.
    const SocialInfo a = User("a");
    EXPECT_EQ(CSocialManager::FindUserValue(Manager().GetFriends(), a), 9);
    EXPECT_EQ(CSocialManager::GetLeaderboardValue(Manager().GetFriends(), a), 9);
}

TEST_F(SocialDataTest, AMissingUserIsLoggedByTheIdentityOnly)
{
    LogInWithFriends();
    const auto player = Manager().GetPlayerInfo();
    // No general leaderboard has come, so the search fails, gives 0 and writes the debug line.
    EXPECT_EQ(CSocialManager::GetLeaderboardValue(Manager().GetFriends(), *player), 0);
    EXPECT_TRUE(HasDebugLine(R"(User data wasn't found in leaderboard. User data: {"user_id":"u1"})"));
    for (const std::string& line : app->debugLines) {
        // Picks the lines that begin with this text. The player's nickname is Ann, so finding it
        // would mean that the full record had been logged and not just the identity.
        if (line.rfind("User data", 0) == 0) {
            EXPECT_EQ(line.find("Ann"), std::string::npos) << line;
        }
    }
}

TEST_F(SocialDataTest, LeaderboardUpdatesNeedTheLoggedInPlugin)
{
    LogInWithFriends();
    // The manager itself still believes it is logged in, as no logout event was sent. The
    // plug-in's own state has to be asked on each update event.
    social.loggedIn = false;
    GeneralUpdate({"a:9"});
    LevelUpdate(2, {"a:9"});
    EXPECT_FALSE(Manager().IsLeaderboardLoaded());
    EXPECT_TRUE(Manager().GetLevelLeaderboard(2).empty());
}

TEST_F(SocialDataTest, AGuestHasEveryKeyEmptyAndAFreshId)
{
    const auto guest = CSocialManager::MakeGuestInfo();
    const auto other = CSocialManager::MakeGuestInfo();
    EXPECT_FALSE(GetUserIdOf(guest->identity).empty());
    // Two guests must count as different users, so the id has to be new for each one.
    EXPECT_TRUE(guest->IsOtherUser(*other));
    // The keys exist with their proper types, so code that reads a guest gets empty text, 0 or
    // false instead of a null.
    EXPECT_EQ(guest->info["nickname"].GetType(), Value::ValueTypeString);
    EXPECT_EQ(guest->info["value"].GetType(), Value::ValueTypeInt);
    EXPECT_EQ(guest->info["game_install"].GetType(), Value::ValueTypeBool);
    EXPECT_EQ(guest->GetValue(), 0);
}

// ---- Listeners -----------------------------------------------------------------------

TEST_F(SocialDataTest, ListenersAreCalledEveryFrameUntilTheyAnswerTrue)
{
    LogInWithFriends();
    Strings calls;
    bool generalDone = false;
    bool levelDone = false;
    auto general = std::make_shared<LeaderboardListener>();
    general->function = [&](const bool& level, const unsigned& extra) {
        calls.push_back("general " + std::to_string(level) + " " + std::to_string(extra));
        return generalDone;
    };
    auto level = std::make_shared<LeaderboardListener>();
    level->function = [&](const bool& isLevel, const unsigned& extra) {
        calls.push_back("level " + std::to_string(isLevel) + " " + std::to_string(extra));
        return levelDone;
    };
    Manager().AddLeaderboardListener(general);
    Manager().AddLevelLeaderboardListener(level);
    Manager().Update();
    // No level list has been loaded either, but level listeners do not wait for one.
    EXPECT_EQ(calls, Strings{"level 1 0"}) << "the general one waits for the general leaderboard";
    GeneralUpdate({"a:1"});
    calls.clear();
    Manager().Update();
    Manager().Update();
    // Within a frame the general listeners run before the level ones, and an answer of false keeps
    // both for the next frame.
    EXPECT_EQ(calls, (Strings{"general 0 0", "level 1 0", "general 0 0", "level 1 0"}));
    // Both are still called in this update, and their true answer is what removes them. The calls
    // are cleared afterwards so that the last update has to add none.
    generalDone = levelDone = true;
    Manager().Update();
    calls.clear();
    Manager().Update();
    EXPECT_TRUE(calls.empty());
}

TEST_F(SocialDataTest, ListenersMayDropTheirOwnersAndAddListeners)
{
    LogInWithFriends();
    int added = 0;
    int dropped = 0;
    auto owner = std::make_shared<LeaderboardListener>();
    // The lambda holds owner by reference; a captured copy would keep the listener alive through
    // itself. The reset drops the test's last reference during the call, so the manager must keep
    // the function alive until it returns.
    owner->function = [&](const bool&, const unsigned&) {
        ++dropped;
        owner.reset(); // the owner goes inside its own call
        return false;
    };
    // The manager does not keep listeners alive, so the added ones need an owner here to be called
    // at all.
    std::vector<std::shared_ptr<LeaderboardListener>> kept;
    auto adder = std::make_shared<LeaderboardListener>();
    adder->function = [&](const bool&, const unsigned&) {
        auto next = std::make_shared<LeaderboardListener>();
        next->function = [&added](const bool&, const unsigned&) { return ++added > 0; };
        kept.push_back(next);
        Manager().AddLevelLeaderboardListener(next);
        // The first call adds one listener and stays; the second adds another and answers true, so
        // the adding ends at two.
        return kept.size() == 2;
    };
    Manager().AddLevelLeaderboardListener(owner);
    Manager().AddLevelLeaderboardListener(adder);
    Manager().Update();
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(added, 0) << "added listeners are called from the next frame";
    // The adder runs for the last time and adds its second listener, while the first added one
    // gets its call. The second follows one update later, which gives 1 and then 2.
    Manager().Update();
    EXPECT_EQ(dropped, 1) << "a dropped owner's listener goes";
    EXPECT_EQ(added, 1);
    Manager().Update();
    EXPECT_EQ(added, 2);
    kept.clear();
    Manager().Update();
    EXPECT_EQ(added, 2);
}

// ---- Fake stickers rating ------------------------------------------------------------

class FakeStickersTest : public SocialDataTest {
protected:
    void SetUp() override
    {
        SocialDataTest::SetUp();
        RegisterFakeStickersHook(GetGameHooks());
    }
    void TearDown() override
    {
        // The hook table and the switch outlive the fixture, so leaving them set would carry the
        // fake rating into later tests.
        GetGameHooks().fillFakeStickersLeaderboard = nullptr;
        FakeStickersRatingSwitch() = false;
        SocialDataTest::TearDown();
    }
    // Writes one "<user id>/<score>/<position> " group per entry, in list order, so a single
    // comparison covers contents and order.
    static std::string Entries(const profile::CClientStickers::Leaderboard& list)
    {
        std::string text;
        for (const auto& entry : list)
            text += std::to_string(entry->userId) + "/" + std::to_string(entry->score) + "/" +
                    std::to_string(entry->position) + " ";
        return text;
    }
    profile::CClientStickers& Stickers() { return *Profile().GetStickersClient(); }
};

TEST_F(FakeStickersTest, TheSwitchFillsBothListsWithThePlayerFirst)
{
    LoadProfile();
    Info().IsCheatsEnabled() = true;
    auto own = std::make_shared<profile::CClientStickers::LeaderboardInfo>();
    own->userId = 99;
    // Writes the section's stored list directly. The reads below use the Get accessors, where the
    // hook can step in.
    Stickers().GlobalLeaderboard().assign(1, own);
    EXPECT_EQ(Entries(Stickers().GetGlobalLeaderboard()), "99/0/0 ") << "off: the section's own list";
    FakeStickersRatingSwitch() = true;
    // The player, id 8, stands first with position 0. The others are listed by id while their
    // positions follow the scores: 100 is 1, 80 is 2, 50 is 3, 20 is 4, 10 is 5 and 5 is 6.
    const std::string fake = "8/1000/0 10/10/5 20/50/3 30/20/4 40/80/2 50/100/1 60/5/6 ";
    EXPECT_EQ(Entries(Stickers().GetGlobalLeaderboard()), fake);
    EXPECT_EQ(Entries(Stickers().GetFriendsLeaderboard()), fake);
    // The switch stays on here, so cheats being off must be enough to stop the fake list. The own
    // entry is assigned again so that the check does not depend on what the fake fill left behind.
    Info().IsCheatsEnabled() = false;
    Stickers().GlobalLeaderboard().assign(1, own);
    EXPECT_EQ(Entries(Stickers().GetGlobalLeaderboard()), "99/0/0 ") << "only with cheats on";
}

// A plain test without the fixture, so no application object is set up. Filling the lists must
// then return quietly even with the switch on, and the switch is put back by hand because no
// TearDown does it.
TEST(FakeStickersAloneTest, WithoutAnApplicationNothingHappens)
{
    FakeStickersRatingSwitch() = true;
    MakeFakeStickersLeaderboard();
    FakeStickersRatingSwitch() = false;
    EXPECT_FALSE(FakeStickersRatingSwitch());
}

} // namespace
} // namespace game
