/*
 * Checks the client's social section: awards, friends, invitations, gifts, presents and the
 * counters that go with them. Tests load a profile, call the section and then compare the numbered
 * commands it queued, the player's balance and the events in the log. Queued() hands over the
 * waiting commands and empties the queue, so it is called once after loading to discard what the
 * loading produced. Two fixtures share this pattern: one writes its awards straight into the
 * section, the other supplies tables and constants through the server's dictionaries.
 */
#include "SectionTestHost.h"

#include "game/app/api/CounterPlugin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;

// Fills the award list by hand, after the profile is loaded. Entries are id, type and diamonds;
// type 0 appears twice, so that a test can tell which of the two is taken.
class AwardsTest : public test::SectionTest {
protected:
    void SetUp() override
    {
        test::SectionTest::SetUp();
        LoadProfile();
        Queued();
        SocialSection().GetSocialAwards() = {{4, 1, 7}, {11, 0, 30}, {12, 0, 99}};
    }
    int32_t GameDiamonds() { return Info().GetBalance().game; }
};

TEST_F(AwardsTest, TheFirstAwardOfTheTypeIsSentAndPaidOnce)
{
    const int32_t before = GameDiamonds();
    // The diamonds are kept in two places, the game balance and the profile block, and a claim has
    // to raise both by the same amount.
    const int32_t total = Block().diamonds;
    // Type 0 matches awards 11 and 12. The first in the list wins, so 30 diamonds are paid and the
    // 99 of award 12 must not be, not even on the second claim.
    ASSERT_TRUE(SocialSection().ClaimInviteReward(0));
    EXPECT_EQ(GameDiamonds(), before + 30);
    EXPECT_EQ(Block().diamonds, total + 30);
    EXPECT_EQ(Queued(), Strings{"122 {\"id\":11}"});
    EXPECT_EQ(log->Named("change_diamonds_count").size(), 1u);

    EXPECT_FALSE(SocialSection().ClaimInviteReward(0));
    EXPECT_EQ(GameDiamonds(), before + 30);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(AwardsTest, ATypeWithoutAnAwardSendsNothingAndStaysClaimable)
{
    const int32_t before = GameDiamonds();
    // The missing award has to be noticed before the type is marked as claimed, or the claim
    // further down would fail.
    EXPECT_FALSE(SocialSection().ClaimInviteReward(3));
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(GameDiamonds(), before);
    // No flag was set: once the type has an award it can be claimed.
    SocialSection().GetSocialAwards().push_back({20, 3, 5});
    EXPECT_TRUE(SocialSection().ClaimInviteReward(3));
    EXPECT_EQ(Queued(), Strings{"122 {\"id\":20}"});
    EXPECT_EQ(GameDiamonds(), before + 5);
}

TEST_F(AwardsTest, TheTypesAreClaimedApartAndStayClaimedOverAReset)
{
    ASSERT_TRUE(SocialSection().ClaimInviteReward(1));
    ASSERT_TRUE(SocialSection().ClaimInviteReward(0));
    // One type being claimed does not block another, and the commands follow the order of the
    // calls, not that of the types.
    EXPECT_EQ(Queued(), (Strings{"122 {\"id\":4}", "122 {\"id\":11}"}));
    SocialSection().Reset();
    EXPECT_FALSE(SocialSection().ClaimInviteReward(1));
    EXPECT_FALSE(SocialSection().ClaimInviteReward(0));
    EXPECT_TRUE(Queued().empty());
}

} // namespace
} // namespace game

namespace game {
namespace {

// The social constants and tables, beside the fixture's own dictionaries.
const char kSocialTables[] = R"({
  "friends": [{"id": 1, "amount": 1, "reward": 2}, {"id": 2, "amount": 3, "reward": 4},
              {"id": 3, "amount": 10, "reward": 6}],
  "social_presents": [{"id": 9, "amount_for": 3, "present_id": 2, "present_subid": 0, "amount": 2},
                      {"id": 4, "amount_for": 2, "present_id": 1, "present_subid": 0, "amount": 5}],
  "social_awards": [{"id": 11, "type": 0, "real": 30}, {"id": 12, "type": 1, "real": 7}]
})";

// Stands in for the counter plugin and keeps the calls to Count as pairs of kind and amount. The
// rest of the interface does nothing.
class CRecordingCounter : public api::ICounterPlugin {
public:
    void Update() override {}
    void Count(int32_t kind, int32_t amount) override { counts.push_back({kind, amount}); }
    void Login() override {}
    void Logout() override {}
    bool IsLoggedIn() override { return false; }
    void ShowAchievements() override {}
    std::vector<std::pair<int32_t, int32_t>> counts;
};

class SocialSectionTest : public test::SectionTest {
protected:
    void SetUp() override
    {
        test::SectionTest::SetUp();
        // Kept as a member so that a test can take the dictionaries away and put the same ones
        // back later.
        dictionaries = DictionariesPlus(kSocialTables);
        // The last entry is a trap: its key begins with "max_gift_day" but its value is 99, so a
        // lookup that compared only the beginning of a key could return the wrong limit.
        for (const char* constant : {R"({"key": "send_heart_delay", "value": 3600})",
                                     R"({"key": "ask_heart_delay", "value": 7200})",
                                     R"({"key": "send_present_delay", "value": 60})",
                                     R"({"key": "max_gift_day", "value": 5})",
                                     R"({"key": "max_invites_day", "value": 6})",
                                     R"({"key": "max_key_request_day", "value": 7})",
                                     R"({"key": "max_ask_live_request_day", "value": 8})",
                                     R"({"key": "max_gift_day_x", "value": 99})"}) {
            Value& constants = dictionaries["constants"];
            constants[constants.Size()] = Value::FromJson(constant);
        }
        server.SetDictionaries(dictionaries);
        app->counter = &counter;
    }
    void TearDown() override
    {
        // The app was given a pointer to a member of this fixture, so it is taken back before the
        // base tears the app down.
        app->counter = nullptr;
        test::SectionTest::TearDown();
    }
    // Asks for the friends and answers the request with answer.
    void AnswerFriends(const std::string& answer)
    {
        // A failed ASSERT in this helper leaves the helper but not the test that called it.
        ASSERT_TRUE(SocialSection().RequestFriends({"a", "b"}));
        // The friends request is the last one sent, which the check for command 16 confirms before
        // it is answered. The frame afterwards lets the section handle the answer.
        const size_t request = server.GetSentCount() - 1;
        ASSERT_EQ(server.GetSent(request).data["cmd"].AsInt(), 16);
        ASSERT_TRUE(server.Answer(request, Value::FromJson(answer)));
        Frame();
    }
    void SetTime(int64_t seconds)
    {
        // The frame is needed for the new server time to reach the section.
        server.SetServerTime(seconds);
        Frame();
    }
    int32_t GameDiamonds() { return Info().GetBalance().game; }

    Value dictionaries;
    CRecordingCounter counter;
};

TEST_F(SocialSectionTest, TheConstantsLoadOnTheFirstFrameWithDictionaries)
{
    server.SetDictionaries(Value(Value::ValueTypeArray));
    // Frames without usable dictionaries must leave the constants at 0 and still allow them to be
    // loaded later.
    Frame();
    Frame();
    profile::CClientSocial& social = SocialSection();
    EXPECT_EQ(social.GetSendHeartDelay(), 0);
    EXPECT_EQ(social.GetMaxAskLiveRequestDay(), 0);
    EXPECT_TRUE(social.GetSocialPresents().empty());

    server.SetDictionaries(dictionaries);
    Frame();
    profile::CClientSocial& loaded = SocialSection();
    EXPECT_EQ(loaded.GetSendHeartDelay(), 3600);
    EXPECT_EQ(loaded.GetAskHeartDelay(), 7200);
    EXPECT_EQ(loaded.GetSendPresentDelay(), 60);
    EXPECT_EQ(loaded.GetMaxGiftDay(), 5);
    EXPECT_EQ(loaded.GetMaxInvitesDay(), 6);
    EXPECT_EQ(loaded.GetMaxKeyRequestDay(), 7);
    EXPECT_EQ(loaded.GetMaxAskLiveRequestDay(), 8);
    // Sorted by id.
    ASSERT_EQ(loaded.GetSocialPresents().size(), 2u);
    // The table lists id 9 before id 4, so finding 4 at the front shows the sorting.
    EXPECT_EQ(loaded.GetSocialPresents()[0].id, 4);
    EXPECT_EQ(loaded.GetSocialPresents()[1].presentId, 2);
    ASSERT_EQ(loaded.GetSocialAwards().size(), 2u);
    EXPECT_EQ(loaded.GetInviteRewardAmount(1), 7);
}

TEST_F(SocialSectionTest, TheFriendsAnswerGrantsTheInvitationRewardsReached)
{
    LoadProfile();
    Queued();
    const int32_t before = GameDiamonds();
    AnswerFriends(R"({"accepted_invites": 5, "accepted_reward": 0, "random_presents_accepted_reward": 0,
                      "life_requests_day": 2, "network": "vk", "uids": ["a", "b"]})");
    // Five accepted invitations reach the amounts 1 and 3 but not 10. Rewards 1 and 2 are granted
    // for 2 and 4 diamonds, and the accepted reward moves up to 3, the last amount granted.
    EXPECT_EQ(Queued(), (Strings{"162 {\"dict_id\":1}", "162 {\"dict_id\":2}"}));
    EXPECT_EQ(SocialSection().GetAcceptedReward(), 3);
    EXPECT_EQ(SocialSection().GetAcceptedInvites(), 5);
    EXPECT_EQ(SocialSection().GetLifeRequestsCount(), 2);
    EXPECT_EQ(GameDiamonds(), before + 2 + 4);
    const Strings updates = log->Named("friends_infos_update");
    ASSERT_EQ(updates.size(), 1u);
    // The event repeats the server's figures, so it says accepted_reward 0 although the section
    // already stands at 3.
    EXPECT_EQ(updates[0], "{\"accepted_invites\":5,\"accepted_reward\":0,\"id\":\"friends_infos_update\","
                          "\"network\":\"vk\",\"success\":true,\"uids\":[\"a\",\"b\"]}");
}

TEST_F(SocialSectionTest, InvitationRewardsAreGrantedInIdOrder)
{
    // In the listed order amount 2 would be granted first and amount 4 after it, giving two
    // commands. Sorted by id, amount 4 comes first.
    server.SetDictionaries(DictionariesPlus(R"({"friends": [{"id": 2, "amount": 2, "reward": 1},
                                                            {"id": 1, "amount": 4, "reward": 3}]})"));
    LoadProfile();
    Queued();
    AnswerFriends(R"({"accepted_invites": 5, "accepted_reward": 0})");
    // Once amount 4 is granted, amount 2 is below the last one granted.
    EXPECT_EQ(Queued(), Strings{"162 {\"dict_id\":1}"});
    EXPECT_EQ(SocialSection().GetAcceptedReward(), 4);
}

TEST_F(SocialSectionTest, SendAskLivesSendsOneIdAsANumber)
{
    LoadProfile();
    Queued();
    struct Case {
        std::vector<int32_t> ids;
        const char* command;
        int32_t added;
    };
    // An empty list is still sent, as an empty array, and counts no request. The gifts differ:
    // SendGiftLives refuses an empty list.
    for (const Case& row : {Case{{7}, "148 {\"fid\":7}", 1}, Case{{7, 9}, "148 {\"fid\":[7,9]}", 2},
                            Case{{}, "148 {\"fid\":[]}", 0}}) {
        // Read again for each row, because the count carries over from the row before.
        const int32_t before = SocialSection().GetLifeRequestsCount();
        ASSERT_TRUE(SocialSection().SendAskLives(row.ids));
        EXPECT_EQ(Queued(), Strings{row.command});
        EXPECT_EQ(SocialSection().GetLifeRequestsCount(), before + row.added) << row.command;
    }
}

TEST_F(SocialSectionTest, KeyRequestsAddressOnlyTheBlockerHelpers)
{
    LoadProfile();
    Queued();
    // With no helpers known, friend 7 is left out, yet the command goes out with the blocker alone
    // and the call succeeds.
    EXPECT_TRUE(SocialSection().SendAskKeys({7}, 3));
    EXPECT_EQ(Queued(), Strings{"157 {\"blocker_id\":3}"});
    SocialSection().AddBlockerHelper(7);
    SocialSection().AddBlockerHelper(9);
    EXPECT_EQ(SocialSection().GetKeyRequestsCount(), 2);
    EXPECT_TRUE(SocialSection().IsBlockerHelper(9));
    EXPECT_FALSE(SocialSection().IsBlockerHelper(8));
    // Friend 8 is not a helper and is dropped. Two remaining ids make an array, while a single
    // one, as in the next call, is sent as a plain number.
    EXPECT_TRUE(SocialSection().SendAskKeys({7, 8, 9}, 3));
    EXPECT_EQ(Queued(), Strings{"157 {\"blocker_id\":3,\"user_id\":[7,9]}"});
    EXPECT_TRUE(SocialSection().SendAskKeys({9}, 4));
    EXPECT_EQ(Queued(), Strings{"157 {\"blocker_id\":4,\"user_id\":9}"});
}

TEST_F(SocialSectionTest, TheGiftsGoOneCommandEach)
{
    LoadProfile();
    Queued();
    EXPECT_TRUE(SocialSection().SendGiftLife(4));
    // A list of two becomes two commands numbered 150, while the single gift above uses 149.
    EXPECT_TRUE(SocialSection().SendGiftLives({5, 6}));
    EXPECT_FALSE(SocialSection().SendGiftLives({}));
    EXPECT_TRUE(SocialSection().SendGiftKey(7, 2));
    EXPECT_EQ(Queued(), (Strings{"149 {\"fid\":4}", "150 {\"fid\":5}", "150 {\"fid\":6}",
                                 "155 {\"blocker_id\":2,\"user_id\":7}"}));
}

TEST_F(SocialSectionTest, ACounterRestartsWithTheServerDay)
{
    LoadProfile();
    // A day has 86400 seconds, so 86399 is the last second of one day and 86400 the first of the
    // next. That one second is enough to clear the count and move its time.
    SetTime(86399);
    SocialSection().AddPresentSent();
    EXPECT_EQ(SocialSection().GetPresentsCount(), 1);
    SetTime(86400);
    SocialSection().UpdateDay();
    EXPECT_EQ(SocialSection().GetPresentsCount(), 0);
    EXPECT_EQ(SocialSection().GetPresentsTime(), 86400);

    // A count the friends answer set on the same day is the server's.
    SetTime(90000);
    AnswerFriends(R"({"random_presents_day": 4})");
    // Both 90000 and 100000 fall between 86400 and 172800, the same day, so UpdateDay keeps the
    // server's 4 and the time at which it arrived.
    SetTime(100000);
    SocialSection().UpdateDay();
    EXPECT_EQ(SocialSection().GetPresentsCount(), 4);
    EXPECT_EQ(SocialSection().GetPresentsTime(), 90000);
}

TEST_F(SocialSectionTest, PresentsSentTodayEarnTheirRewards)
{
    LoadProfile();
    Queued();
    const int32_t diamonds = GameDiamonds();
    const int32_t lives = Block().lives;
    ASSERT_TRUE(SocialSection().SendPresents({"a", "b", "c"}));
    // One call to the counter covers the whole sending: kind 1 with the number of receivers, 3.
    EXPECT_EQ(counter.counts, (std::vector<std::pair<int32_t, int32_t>>{{1, 3}}));
    for (int sent = 0; sent < 3; ++sent)
        SocialSection().AddPresentSent();
    // Three presents reach both rows of the table. Row 4 needs 2 and pays 5 diamonds, row 9 needs
    // 3 and pays 2 lives, and each is claimed with its own command 167.
    EXPECT_EQ(Queued(), (Strings{"165 {\"user_ids\":[\"a\",\"b\",\"c\"]}", "167 {\"dict_id\":4}",
                                 "167 {\"dict_id\":9}"}));
    EXPECT_EQ(GameDiamonds(), diamonds + 5);
    EXPECT_EQ(Block().lives, lives + 2);
    EXPECT_EQ(SocialSection().GetPresentsAcceptedReward(), 3);
}

TEST_F(SocialSectionTest, AnInvitationCountsEvenWhenItsCommandIsRefused)
{
    LoadProfile();
    Queued();
    // Refusal is on for the whole call, so the counts, the statistics entry and the reward do not
    // depend on the server taking the command.
    server.SetRefuseCommands(true);
    const int32_t before = GameDiamonds();
    SocialSection().SendInvite("friend-1");
    EXPECT_EQ(SocialSection().GetInvitesCount(), 1);
    EXPECT_EQ(SocialSection().GetAcceptedInvites(), 1);
    EXPECT_EQ(statistics.calls, Strings{"reserved1 1"});
    server.SetRefuseCommands(false);
    // The invitation reaches the first reward's amount.
    EXPECT_EQ(Queued(), (Strings{"151 {\"friendid\":\"friend-1\"}", "162 {\"dict_id\":1}"}));
    EXPECT_EQ(GameDiamonds(), before + 2);
}

TEST_F(SocialSectionTest, AwardsAreClaimedOnceAndTheProfileSetsTheirFlags)
{
    LoadProfile();
    Queued();
    EXPECT_FALSE(SocialSection().IsInviteRewardClaimed(0));
    EXPECT_TRUE(SocialSection().ClaimInviteReward(0));
    EXPECT_FALSE(SocialSection().ClaimInviteReward(0));
    EXPECT_EQ(Queued(), Strings{"122 {\"id\":11}"});
    EXPECT_TRUE(SocialSection().IsInviteRewardClaimed(0));
    EXPECT_FALSE(SocialSection().ClaimInviteReward(5));
    // The failed claim for type 5, which has no award, must not leave a flag behind.
    EXPECT_FALSE(SocialSection().IsInviteRewardClaimed(5));

    // The profile answer says which are taken, both ways.
    SocialSection().ProcessResponse(2, Value(), Value::FromJson(R"({"flags": {"social_award_like_group": 1},
                                                                    "blocker_helpers": [3, 4]})"));
    EXPECT_FALSE(SocialSection().IsInviteRewardClaimed(0));
    EXPECT_TRUE(SocialSection().IsInviteRewardClaimed(1));
    EXPECT_EQ(SocialSection().GetBlockerHelpers(), (std::vector<int32_t>{3, 4}));
}

TEST_F(SocialSectionTest, TheGameIdIsAnnouncedOnceAfterEachReset)
{
    LoadProfile();
    Frame();
    EXPECT_EQ(log->Named("game_id_update"), Strings{"{\"id\":\"game_id_update\",\"success\":true,\"user_id\":8}"});
    SocialSection().Reset();
    // Two frames after the reset add one event, not two; the log still holds the first, which
    // makes 2.
    Frame();
    Frame();
    EXPECT_EQ(log->Named("game_id_update").size(), 2u);
}

TEST_F(SocialSectionTest, NoFriendsRequestWithoutAUserId)
{
    // Fails because no profile has been loaded yet, so there is no user id to send. After loading,
    // the request carries user_id 8.
    EXPECT_FALSE(SocialSection().RequestFriends({"a"}));
    LoadProfile();
    ASSERT_TRUE(SocialSection().RequestFriends({"a"}));
    EXPECT_EQ(server.GetSent(server.GetSentCount() - 1).data["data"].ToString(),
              "{\"network\":\"" + social.GetNetworkName() + "\",\"uids\":[\"a\"],\"user_id\":8}");
}

} // namespace
} // namespace game
