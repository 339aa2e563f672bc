/*
 * Drives the leaderboard store and the tournament section that feeds it against a scripted server.
 * A request sends command 8 and puts its id on the pending list of its reward type; the answer
 * takes the id off and fills a record found by id and reward type together. Server time decides
 * whether a received record is still fresh, so the tests move that clock by hand. The last tests
 * cover the section's own request, response and reset paths, and a store used without a profile.
 */
#include "SectionTestHost.h"
#include "game/profile/ClientTournament.h"
#include "game/profile/TournamentLeaderboards.h"
#include "game/social/SocialManager.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>

namespace game {
namespace {

// The player stands at position 2. Of the three entries behind, one has score 0, so only two count
// as scorers. The last three entries have no "social_id" or "nick", which must read as empty
// strings.
const char kLeaderboardAnswer[] = R"({"id": 5, "player": {"position": 2, "score": 30},
  "list": [{"user_id": 1, "position": 1, "score": 50, "social_id": "fb/1", "nick": "Ann"},
           {"user_id": 8, "position": 2, "score": 30, "social_id": "fb/8", "nick": "Me"},
           {"user_id": 3, "position": 3, "score": 0},
           {"user_id": 4, "position": 4, "score": 5},
           {"user_id": 6, "position": 5, "score": 1}]})";

// The store is process-wide: each test starts and ends with it empty.
class TournamentLeaderboardsTest : public test::SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        GetTournamentLeaderboards().Clear();
    }
    void TearDown() override
    {
        GetTournamentLeaderboards().Clear();
        SectionTest::TearDown();
    }

    CTournamentLeaderboards& Store() { return GetTournamentLeaderboards(); }
    profile::CClientTournament& Tournament() { return *Profile().GetTournamentClient(); }
    // Needs at least one message already sent, because the index is the count minus one.
    std::string LastSent() const { return server.GetSent(server.GetSentCount() - 1).data.ToString(); }
    // Answers the latest command only, then runs a frame, after which the tests expect the answer
    // to have reached the store.
    void AnswerLast(const std::string& answer)
    {
        server.Answer(server.GetSentCount() - 1, Value::FromJson(answer));
        Frame();
    }
    void AdvanceTo(int64_t seconds)
    {
        server.SetServerTime(seconds);
        Frame();
    }
};

TEST_F(TournamentLeaderboardsTest, RequestSendsOnceUntilTheAnswerAndWhileFresh)
{
    LoadProfile();
    // Id 0 is refused even with a profile loaded. The count is taken after this call, so it
    // measures the requests for id 5 alone.
    EXPECT_FALSE(Store().Request(0, 1));
    const size_t before = server.GetSentCount();
    ASSERT_TRUE(Store().Request(5, 1));
    ASSERT_EQ(server.GetSentCount(), before + 1);
    EXPECT_EQ(LastSent(), R"({"cmd":8,"data":{"id":5,"reward_type":1,"type":3,"user_id":8},"platform":"unknown"})");
    EXPECT_FALSE(Store().Request(5, 1)); // pending
    EXPECT_EQ(server.GetSentCount(), before + 1);
    EXPECT_FALSE(Store().IsReceived(5, 1));

    AnswerLast(kLeaderboardAnswer);
    EXPECT_TRUE(Store().IsReceived(5, 1));
    EXPECT_TRUE(Store().GetPending(1).empty());
    EXPECT_FALSE(Store().Request(5, 1)); // fresh: the lifetime has not passed
    // One second is enough here for the record to go stale.
    AdvanceTo(kNow + 1);
    EXPECT_TRUE(Store().Request(5, 1));
    // Sending again takes the received mark off the old record until the next answer comes.
    EXPECT_FALSE(Store().IsReceived(5, 1));
}

TEST_F(TournamentLeaderboardsTest, InvalidateForcesTheNextRequest)
{
    LoadProfile();
    ASSERT_TRUE(Store().Request(5, 1));
    AnswerLast(kLeaderboardAnswer);
    ASSERT_FALSE(Store().Request(5, 1));
    // The clock does not move in this test, so the request that succeeds below can only be due to
    // this call.
    Store().Invalidate(5, 1);
    Store().Invalidate(6, 1); // no record: nothing
    // Invalidating an unknown id must not create an empty record for it.
    EXPECT_EQ(Store().Find(6, 1), nullptr);
    EXPECT_FALSE(Store().IsReceived(5, 1));
    EXPECT_TRUE(Store().Request(5, 1));
}

TEST_F(TournamentLeaderboardsTest, ARefusedRequestIsNotPending)
{
    LoadProfile();
    server.SetRefuseCommands(true);
    EXPECT_FALSE(Store().Request(5, 2));
    // A refused id left on the list would block the retry below, as no answer would come to remove
    // it.
    EXPECT_TRUE(Store().GetPending(2).empty());
    server.SetRefuseCommands(false);
    EXPECT_TRUE(Store().Request(5, 2));
    EXPECT_EQ(Store().GetPending(2), std::list<int32_t>{5});
}

TEST_F(TournamentLeaderboardsTest, PendingStaysSortedAndTheAnswerRemovesItsId)
{
    LoadProfile();
    // The ids go in as 9, 3, 7 and must be listed as 3, 7, 9.
    for (int32_t id : {9, 3, 7})
        ASSERT_TRUE(Store().Request(id, 1));
    ASSERT_TRUE(Store().Request(7, 3));
    EXPECT_EQ(Store().GetPending(1), (std::list<int32_t>{3, 7, 9}));
    // The reward type comes from the argument, not from the answer. Id 7 is pending under types 1
    // and 3, and only the list of type 1 may lose it.
    Store().ApplyAnswer(Value::FromJson(R"({"id": 7})"), 1);
    EXPECT_EQ(Store().GetPending(1), (std::list<int32_t>{3, 9}));
    EXPECT_EQ(Store().GetPending(3), std::list<int32_t>{7});
}

TEST_F(TournamentLeaderboardsTest, ApplyAnswerStoresThePlayerAndTheListInOrder)
{
    LoadProfile();
    AdvanceTo(0x100000000LL + 2500); // the time kept is its low 32 bits
    Store().ApplyAnswer(Value::FromJson(kLeaderboardAnswer), 2); // never requested
    // This pointer is used again after the second answer, so the store has to update the record in
    // place.
    const CTournamentLeaderboards::LeaderboardRecord* record = Store().Find(5, 2);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->received);
    EXPECT_EQ(record->receivedTime, 2500);
    EXPECT_EQ(record->playerPosition, 2);
    EXPECT_EQ(record->playerScore, 30);
    std::string entries;
    for (const auto& entry : record->entries)
        entries += std::to_string(entry.userId) + ":" + std::to_string(entry.position) + ":"
                   + std::to_string(entry.score) + ":" + entry.socialId + ":" + entry.nick + " ";
    EXPECT_EQ(entries, "1:1:50:fb/1:Ann 8:2:30:fb/8:Me 3:3:0:: 4:4:5:: 6:5:1:: ");
    // Positions 3, 4 and 5 are behind the player, with scores 0, 5 and 1; the zero is left out.
    EXPECT_EQ(record->CountPlayersBehind(), 2);
    EXPECT_EQ(Store().Find(5, 1), nullptr);

    // A later answer replaces the entries.
    Store().ApplyAnswer(Value::FromJson(R"({"id": 5, "list": 3})"), 2);
    // A "list" that is not an array gives no entries, and the missing "player" sets the position
    // back to 0 instead of keeping 2.
    EXPECT_TRUE(record->entries.empty());
    EXPECT_EQ(record->playerPosition, 0);
}

TEST(LeaderboardRecord, CountsOnlyScorersPlacedAfterThePlayer)
{
    CTournamentLeaderboards::LeaderboardRecord record;
    record.playerPosition = 3;
    // With the player at 3, positions 4, 5 and 6 are behind with scores 0, 1 and 2, which gives 2.
    // The score 4 at the player's own position does not count. With the player at 6 nobody is
    // behind.
    for (const auto& [position, score] : {std::pair{1, 9}, {2, 0}, {3, 4}, {4, 0}, {5, 1}, {6, 2}}) {
        profile::CClientStickers::LeaderboardInfo entry;
        entry.position = position;
        entry.score = score;
        record.entries.push_back(entry);
    }
    EXPECT_EQ(record.CountPlayersBehind(), 2);
    record.playerPosition = 6;
    EXPECT_EQ(record.CountPlayersBehind(), 0);
}

// ---- the tournament section's part ----

TEST_F(TournamentLeaderboardsTest, ScoresCacheExpiresOneSecondAfterItsLifetime)
{
    LoadProfile();
    const int32_t lifetime = Tournament().GetScoresCacheLifetime();
    // The comparison is strict: a cache exactly as old as the lifetime is still valid.
    EXPECT_FALSE(Tournament().IsScoresCacheExpired(static_cast<int32_t>(kNow) - lifetime));
    EXPECT_TRUE(Tournament().IsScoresCacheExpired(static_cast<int32_t>(kNow) - lifetime - 1));
}

TEST_F(TournamentLeaderboardsTest, LeaderboardRequestAddsFriendsOnlyForRewardType2)
{
    LoadProfile();
    // Friends 11 and 13 are expected in the request and 12 is not: "supported_device" decides, and
    // "game_install" does not keep 13 out.
    for (const char* info : {R"({"supported_device": true, "game_id": 11})", R"({"supported_device": false, "game_id": 12})",
                             R"({"supported_device": true, "game_install": true, "game_id": 13})"}) {
        auto record = std::make_shared<CSocialManager::SocialInfo>();
        record->info = Value::FromJson(info);
        app->GetSocialManager()->GetNetworkFriends().push_back(record);
    }
    ASSERT_TRUE(Tournament().RequestLeaderboard(4, 2, 3));
    EXPECT_EQ(LastSent(), R"({"cmd":8,"data":{"friends":[11,13],"id":4,"reward_type":2,"type":3,"user_id":8},)"
                          R"("platform":"unknown"})");
    // The friends are still there, but reward type 1 must leave the whole "friends" key out. The
    // third argument goes out as "type".
    ASSERT_TRUE(Tournament().RequestLeaderboard(4, 1, 5));
    EXPECT_EQ(LastSent(), R"({"cmd":8,"data":{"id":4,"reward_type":1,"type":5,"user_id":8},"platform":"unknown"})");
    server.SetRefuseCommands(true);
    EXPECT_FALSE(Tournament().RequestLeaderboard(4, 1, 3));
}

TEST_F(TournamentLeaderboardsTest, OnlyTheAnswerTo8ReachesTheStore)
{
    LoadProfile();
    // The request data and the answer are both usable, so only the command number 7 keeps them
    // from the store.
    Tournament().ProcessResponse(7, Value::FromJson(R"({"reward_type": 1})"), Value::FromJson(kLeaderboardAnswer));
    EXPECT_EQ(Store().Find(5, 1), nullptr);
    ASSERT_TRUE(Tournament().RequestLeaderboard(5, 3, 3));
    // The answer names no reward type; the record lands under 3 because the request was sent with
    // it.
    AnswerLast(kLeaderboardAnswer);
    EXPECT_TRUE(Store().IsReceived(5, 3));
    EXPECT_EQ(Store().Find(5, 1), nullptr);
}

TEST_F(TournamentLeaderboardsTest, TournamentResetClearsTheStore)
{
    LoadProfile();
    // Leaves both kinds of state behind, id 9 pending and a record for id 5, so the reset has to
    // clear each.
    ASSERT_TRUE(Store().Request(9, 1));
    Store().ApplyAnswer(Value::FromJson(kLeaderboardAnswer), 1);
    Tournament().Reset();
    EXPECT_EQ(Store().Find(5, 1), nullptr);
    EXPECT_TRUE(Store().GetPending(1).empty());
}

TEST(TournamentLeaderboards, WithoutAProfileNothingIsSent)
{
    CTournamentLeaderboards store;
    EXPECT_FALSE(store.Request(5, 1));
    EXPECT_TRUE(store.GetPending(1).empty());
    // An answer is stored even without a profile, but there is no server time to stamp it with, so
    // the time stays 0.
    store.ApplyAnswer(Value::FromJson(kLeaderboardAnswer), 1);
    ASSERT_NE(store.Find(5, 1), nullptr);
    EXPECT_EQ(store.Find(5, 1)->receivedTime, 0);
}

} // namespace
} // namespace game
