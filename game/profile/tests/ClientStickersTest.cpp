/*
 * Tests the sticker album of a player's profile: how it loads, what a roll draws, and how its two
 * leaderboards are asked for and filled. The fixture puts the configuration in place before the
 * profile is built, then hands dictionaries to the test server; the section takes them up on the
 * next frame, so tests call Frame() or LoadProfile() before they look at chances and scores. Ids
 * come in two kinds: the dictionaries and the profile answer carry server ids, while
 * FindSticker(), AddStickers() and RollSticker() use configuration ids. Rolls are checked against
 * a replayed random sequence, requests against the commands the server recorded.
 */
#include "SectionTestHost.h"
#include "game/app/GameHooks.h"
#include "game/profile/ClientStickers.h"
#include "game/social/SocialManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;
using profile::CClientStickers;

// Sticker 2 appears twice (the second, in group 2, takes the place), and group 3 twice.
const char kStickersConfig[] = R"({"groups": [
  {"id": 1, "title": "Farm", "stickers": [{"id": 1, "image": "s1"}, {"id": 2, "image": "s2"}]},
  {"id": 2, "title": "Pets", "stickers": [{"id": 4, "image": "s4"}, {"id": 5, "image": "s5"}, {"id": 2, "image": "s2b"}]},
  {"id": 3, "title": "Old", "stickers": [{"id": 7, "image": "s7"}]},
  {"id": 3, "title": "New", "stickers": [{"id": 8, "image": "s8"}]}]})";

// Server ids are one above the configuration's: 2 names sticker 1.
const char kStickerDictionary[] = R"({"stickers": [
  {"id": 2, "chance": 3, "score": 10}, {"id": 3, "chance": 1, "score": 5}, {"id": 5, "chance": 0, "score": 7},
  {"id": 6, "chance": 0, "score": 1}, {"id": 99, "chance": 100, "score": 100}]})";

class ClientStickersTest : public test::SectionTest {
protected:
    // Only hands the dictionaries over: chances and scores stay 0 until a frame runs, while the
    // stickers and groups of the configuration can be looked up at once.
    void SetUp() override
    {
        // Before the profile exists: its stickers section reads the file at construction.
        test::PrimeProjectConfig("stickers.config", kStickersConfig);
        SectionTest::SetUp();
        server.SetDictionaries(DictionariesPlus(kStickerDictionary));
    }
    void TearDown() override
    {
        // The hooks are global and the cheats test stores a lambda that captures this fixture and
        // a local counter; left in place, it would be called after both are gone.
        GetGameHooks().fillFakeStickersLeaderboard = nullptr;
        SectionTest::TearDown();
    }

    CClientStickers& Stickers() { return *Profile().GetStickersClient(); }
    // Replaces the fixture's dictionary: Reset() drops the loaded chances and the following
    // Frame() loads json, so the new chances hold when this returns.
    void UseDictionary(const std::string& json)
    {
        server.SetDictionaries(DictionariesPlus(json));
        Stickers().Reset();
        Frame();
    }
    // Adds a friend record to the social manager.
    void AddFriend(const std::string& info)
    {
        // The record goes straight into the network friends, so a test needs neither a log-in nor
        // an answer of the plug-in to have friends.
        auto record = std::make_shared<CSocialManager::SocialInfo>();
        record->info = Value::FromJson(info);
        app->GetSocialManager()->GetNetworkFriends().push_back(record);
    }
    // Writes each entry as userId/score/position/socialId/nick and a space, so a non-empty list
    // ends in a space and a social id such as "fb/1" adds a slash of its own.
    static std::string Entries(const CClientStickers::Leaderboard& list)
    {
        std::string text;
        for (const auto& entry : list) {
            text += std::to_string(entry->userId) + "/" + std::to_string(entry->score) + "/"
                    + std::to_string(entry->position) + "/" + entry->socialId + "/" + entry->nick + " ";
        }
        return text;
    }
    // The draws the next rolls take, seen by replaying the seeded sequence.
    static std::vector<int> Draws(unsigned seed, int count)
    {
        // Seeds, records count numbers, then seeds again with the same value, so the code under
        // test meets exactly these numbers. This holds only while nothing else calls rand() before
        // the rolls and each roll takes one number.
        platform::crt::srand(seed);
        std::vector<int> draws;
        for (int i = 0; i < count; ++i)
            draws.push_back(platform::crt::rand());
        platform::crt::srand(seed);
        return draws;
    }
};

// ---- data ----

TEST_F(ClientStickersTest, ConfigurationLaterDuplicatesTakeThePlace)
{
    ASSERT_NE(Stickers().FindSticker(2), nullptr);
    EXPECT_STREQ(Stickers().FindSticker(2)->image.GetText(), "s2b");
    // The lookup of sticker 2 leads to the later row, and with it to group 2 instead of group 1.
    EXPECT_EQ(Stickers().FindSticker(2)->group, Stickers().FindGroup(2));
    ASSERT_NE(Stickers().FindGroup(3), nullptr);
    EXPECT_EQ(Stickers().FindGroup(3)->title, "New");
    // The sticker of the displaced group keeps a live group.
    ASSERT_NE(Stickers().FindSticker(7), nullptr);
    EXPECT_EQ(Stickers().FindSticker(7)->group->title, "Old");
    // Group 1 still lists both its stickers, although the lookup by id 2 no longer leads to its
    // own.
    EXPECT_EQ(Stickers().FindGroup(1)->stickers.size(), 2u);
    EXPECT_EQ(Stickers().FindSticker(3), nullptr);
    // Seven sticker rows give six entries, ids 1, 2, 4, 5, 7 and 8, because the two rows of
    // sticker 2 share one.
    EXPECT_EQ(Stickers().GetStickers().size(), 6u);
}

TEST_F(ClientStickersTest, DictionaryIdsNameTheStickerBelow)
{
    Frame();
    // Server id 2 carries chance 3 and score 10, and both land on sticker 1; in the same way 3
    // goes to 2, 5 to 4 and 6 to 5.
    EXPECT_EQ(Stickers().FindSticker(1)->chance, 3);
    EXPECT_EQ(Stickers().FindSticker(1)->score, 10);
    EXPECT_EQ(Stickers().FindSticker(2)->chance, 1);
    EXPECT_EQ(Stickers().FindSticker(4)->score, 7);
    EXPECT_EQ(Stickers().FindSticker(5)->score, 1);
    // The sum is 3 + 1 + 0 + 0; counting the row of 99 would give 104.
    EXPECT_EQ(Stickers().GetTotalChance(), 4); // the unknown 99 is skipped
}

TEST_F(ClientStickersTest, DictionariesThatAreNotAnObjectAreTriedNextFrame)
{
    // An array leaves the section unloaded, not loaded with nothing, so the valid dictionaries
    // below are taken up without a Reset().
    server.SetDictionaries(Value::FromJson("[]"));
    Frame();
    EXPECT_EQ(Stickers().GetTotalChance(), 0);
    server.SetDictionaries(DictionariesPlus(kStickerDictionary));
    Frame();
    EXPECT_EQ(Stickers().GetTotalChance(), 4);
}

TEST_F(ClientStickersTest, ProfileAnswerSetsCountsFlagsAndGroups)
{
    Value answer = Value::FromJson(test::kProfileAnswer);
    // Less one, the ids name stickers 4, 41, 1 and 8. There is no sticker 41, so that row is
    // skipped; "changed" is given as 1, as true and not at all, which reads as false.
    answer["stickers"] = Value::FromJson(R"([{"sticker_id": 5, "count": 3, "changed": 1},
        {"sticker_id": 42, "count": 9, "changed": 1}, {"sticker_id": 2, "count": 2},
        {"sticker_id": 9, "count": 1, "changed": true}])");
    answer["flags"] = Value::FromJson(R"({"stickers_promo_show": 1})");
    answer["stickers_groups"] = Value::FromJson(R"([{"group_id": 2, "flag": 1}, {"group_id": 77, "flag": 1}])");
    LoadProfile(answer.ToString());

    EXPECT_EQ(Stickers().FindSticker(4)->count, 3);
    EXPECT_TRUE(Stickers().FindSticker(4)->changed);
    // Server id 5 means sticker 4, so sticker 5 must stay untouched.
    EXPECT_EQ(Stickers().FindSticker(5)->count, 0);
    EXPECT_EQ(Stickers().FindSticker(1)->count, 2);
    EXPECT_FALSE(Stickers().FindSticker(1)->changed);
    EXPECT_TRUE(Stickers().IsPromoShown());
    EXPECT_TRUE(Stickers().FindGroup(2)->flag);
    // Group ids are not shifted as sticker ids are: 2 flags group 2 itself, and the unknown 77 is
    // skipped.
    EXPECT_FALSE(Stickers().FindGroup(1)->flag);
    EXPECT_TRUE(Stickers().HasChangedStickers());
    // 3 x 7 + 2 x 10; sticker 8 has no score
    EXPECT_EQ(Stickers().GetTotalScore(), 41);

    EXPECT_TRUE(Stickers().FindSticker(8)->changed);

    // Clears the changed mark of the group's stickers only: sticker 4 is done, but sticker 8 of
    // group 3 keeps HasChangedStickers() true.
    Stickers().MarkGroupSeen(2);
    EXPECT_FALSE(Stickers().FindSticker(4)->changed);
    EXPECT_TRUE(Stickers().HasChangedStickers());
    // Id 3 leads to the later of the two groups with that id, the one holding sticker 8.
    Stickers().MarkGroupSeen(3);
    EXPECT_FALSE(Stickers().HasChangedStickers());
}

TEST_F(ClientStickersTest, AddStickersTakesTheConfigurationId)
{
    Frame();
    // The id is not shifted here: 5 is sticker 5, where the same number in a profile answer would
    // mean sticker 4.
    Stickers().AddStickers(5, 4);
    EXPECT_EQ(Stickers().FindSticker(5)->count, 4);
    EXPECT_EQ(Stickers().FindSticker(4)->count, 0);
    EXPECT_TRUE(Stickers().HasChangedStickers());
    EXPECT_EQ(Stickers().GetTotalScore(), 4); // 4 x 1
    Stickers().AddStickers(1, 2);
    // 4 x 1 for sticker 5 and 2 x 10 for sticker 1.
    EXPECT_EQ(Stickers().GetTotalScore(), 24);
    Stickers().AddStickers(30, 1); // unknown
    // An unknown group is passed over and clears no marks, so stickers 5 and 1 are both still
    // changed.
    Stickers().MarkGroupSeen(30);
    EXPECT_TRUE(Stickers().HasChangedStickers());
    Stickers().MarkGroupSeen(1);
    EXPECT_TRUE(Stickers().HasChangedStickers()); // sticker 5 of group 2 still changed
    Stickers().MarkGroupSeen(2);
    EXPECT_FALSE(Stickers().HasChangedStickers());
}

TEST_F(ClientStickersTest, FlagsAreTestedAndClearedByMask)
{
    EXPECT_FALSE(Stickers().IsFlagSet(1));
    Stickers().ClearFlags(1);
    // The mask -1 has all bits set, so a false answer proves that no flag is set and that clearing
    // an unset flag did not set it.
    EXPECT_FALSE(Stickers().IsFlagSet(-1));
}

TEST_F(ClientStickersTest, ResetReloadsTheAlbumAndKeepsTheLeaderboards)
{
    LoadProfile();
    Stickers().AddStickers(1, 2);
    Stickers().SetPromoShown();
    // The answer itself does not say which list it is for: is_friends in the request's data
    // decides. One entry here and two below let the test tell the lists apart.
    Stickers().ProcessResponse(21, Value::FromJson(R"({"is_friends": true})"),
                               Value::FromJson(R"({"list": [{"user_id": 3}]})"));
    Stickers().ProcessResponse(21, Value::FromJson(R"({"is_friends": false})"),
                               Value::FromJson(R"({"list": [{"user_id": 4}, {"user_id": 5}]})"));
    Stickers().Reset();
    EXPECT_EQ(Stickers().FindSticker(1)->count, 0);
    // Chances come from the dictionaries and are gone until the next frame, while the six stickers
    // of the configuration are back as soon as Reset() returns.
    EXPECT_EQ(Stickers().FindSticker(1)->chance, 0);
    EXPECT_FALSE(Stickers().IsPromoShown());
    EXPECT_EQ(Stickers().GetTotalChance(), 0);
    EXPECT_EQ(Stickers().GetStickers().size(), 6u);
    EXPECT_EQ(Stickers().GetFriendsLeaderboard().size(), 1u);
    EXPECT_EQ(Stickers().GetGlobalLeaderboard().size(), 2u);
    // The received flags went with the reset: no event.
    Frame();
    EXPECT_TRUE(log->Named("stickers_leaderboard_updated").empty());
    EXPECT_EQ(Stickers().GetTotalChance(), 4);
}

// ---- rolls ----

TEST_F(ClientStickersTest, EachStickerWinsExactlyItsChance)
{
    Frame();
    // Taken after Frame(), so whatever the frame does cannot use up numbers of the seeded
    // sequence.
    const std::vector<int> draws = Draws(11, 400);
    int second = 0;
    for (int draw : draws) {
        const int32_t rolled = Stickers().RollSticker();
        // The total chance is 4, with 3 for sticker 1 and 1 for sticker 2: remainders 0, 1 and 2
        // give sticker 1, remainder 3 gives sticker 2.
        EXPECT_EQ(rolled, draw % 4 == 3 ? 2 : 1) << "draw " << draw;
        second += rolled == 2;
    }
    // Makes sure the sequence reached the rarer sticker at least once; otherwise only one side of
    // the choice would have been tested.
    EXPECT_GT(second, 0);
}

TEST_F(ClientStickersTest, StickersOfChanceZeroAreNeverDrawn)
{
    // Sticker 1 (first) and 4 have chance 0; 2 has 2 and 5 has 1.
    UseDictionary(R"({"stickers": [{"id": 2, "chance": 0}, {"id": 3, "chance": 2}, {"id": 5, "chance": 0},
                                   {"id": 6, "chance": 1}]})");
    ASSERT_EQ(Stickers().GetTotalChance(), 3);
    std::map<int32_t, int> seen;
    for (int draw : Draws(5, 300)) {
        const int32_t rolled = Stickers().RollSticker();
        // The total is 3: remainders 0 and 1 fall to sticker 2 and remainder 2 to sticker 5.
        // Remainder 0 must pass over sticker 1, which comes first but has no share.
        EXPECT_EQ(rolled, draw % 3 == 2 ? 5 : 2) << "draw " << draw;
        ++seen[rolled];
    }
    EXPECT_EQ(seen.count(1), 0u);
    EXPECT_EQ(seen.count(4), 0u);
}

TEST_F(ClientStickersTest, NoChanceGivesMinusOneWithoutADraw)
{
    UseDictionary(R"({"stickers": [{"id": 2, "chance": 0}]})");
    const std::vector<int> draws = Draws(9, 1);
    EXPECT_EQ(Stickers().RollSticker(), -1);
    // The next number is still the first of the sequence, so the refused roll took none from the
    // generator that other code shares.
    EXPECT_EQ(platform::crt::rand(), draws[0]);
}

// ---- leaderboards ----

TEST_F(ClientStickersTest, RequestsCarryExactData)
{
    LoadProfile();
    AddFriend(R"({"supported_device": true, "game_install": true, "game_id": 11})");
    AddFriend(R"({"supported_device": false, "game_install": true, "game_id": 12})");
    AddFriend(R"({"supported_device": true, "game_install": false, "game_id": 13})");
    AddFriend(R"({"supported_device": true, "game_install": true})");
    AddFriend(R"({"supported_device": true, "game_install": true, "game_id": 14})");
    // Friends 12 and 13 fail on the device and on the installed game, and the fourth has no
    // game_id, which leaves 11 and 14.
    ASSERT_TRUE(Stickers().RequestFriendsLeaderboard(10));
    EXPECT_EQ(server.GetSent(server.GetSentCount() - 1).data["data"].ToString(),
              R"({"friend_ids":[11,14],"is_friends":true,"limit":10,"offset":0,"user_id":8})");
    // A negative limit means no limit: the member is left out of the request, not sent as -1.
    ASSERT_TRUE(Stickers().RequestGlobalLeaderboard(-1));
    EXPECT_EQ(server.GetSent(server.GetSentCount() - 1).data["data"].ToString(),
              R"({"friend_ids":[],"is_friends":false,"offset":0,"user_id":8})");
    EXPECT_EQ(server.GetSent(server.GetSentCount() - 1).data["cmd"].AsInt(), 21);
    server.SetRefuseCommands(true);
    // A command the server object refuses to send is reported to the caller as false.
    EXPECT_FALSE(Stickers().RequestGlobalLeaderboard(5));
}

TEST_F(ClientStickersTest, AnswersFillTheirListAndAnnounceOnceBothCame)
{
    LoadProfile();
    ASSERT_TRUE(Stickers().RequestFriendsLeaderboard(-1));
    // The indexes of both requests are kept because they are answered in the opposite order, the
    // global one first.
    const size_t friendsRequest = server.GetSentCount() - 1;
    ASSERT_TRUE(Stickers().RequestGlobalLeaderboard(-1));
    const size_t globalRequest = server.GetSentCount() - 1;

    server.Answer(globalRequest, Value::FromJson(R"({"list": [
        {"user_id": 1, "score": 50, "position": 1, "social_id": "fb/1", "nick": "Ann"},
        {"user_id": 2, "score": 40, "position": 2, "social_id": "fb/2", "nick": "Bob"}]})"));
    Frame();
    EXPECT_EQ(Entries(Stickers().GetGlobalLeaderboard()), "1/50/1/fb/1/Ann 2/40/2/fb/2/Bob ");
    EXPECT_TRUE(Stickers().GetFriendsLeaderboard().empty());
    Frame();
    EXPECT_TRUE(log->Named("stickers_leaderboard_updated").empty());

    // The list is an object instead of an array: it yields no entries, but the answer still counts
    // as received, and the event below depends on that.
    server.Answer(friendsRequest, Value::FromJson(R"({"list": {"user_id": 3}})"));
    // Delivers the answer without updating the profile, which shows that the event comes from the
    // profile's update and not from the answer's arrival.
    server.Update();
    EXPECT_TRUE(Stickers().GetFriendsLeaderboard().empty());
    EXPECT_TRUE(log->Named("stickers_leaderboard_updated").empty());
    Profile().Update();
    EXPECT_EQ(log->Named("stickers_leaderboard_updated"),
              Strings{R"({"id":"stickers_leaderboard_updated","success":true})"});
    // The announcement uses up the received flags, so further frames stay silent.
    Frame();
    EXPECT_EQ(log->Named("stickers_leaderboard_updated").size(), 1u);
}

TEST_F(ClientStickersTest, EachRequestClearsTheOtherListsReceivedFlag)
{
    LoadProfile();
    Stickers().ProcessResponse(21, Value::FromJson(R"({"is_friends": false})"), Value::FromJson(R"({"list": []})"));
    // Asking for the friends list withdraws the global list's flag set just above, so the friends
    // answer alone completes nothing.
    ASSERT_TRUE(Stickers().RequestFriendsLeaderboard(-1));
    Stickers().ProcessResponse(21, Value::FromJson(R"({"is_friends": true})"), Value::FromJson(R"({"list": []})"));
    Frame();
    EXPECT_TRUE(log->Named("stickers_leaderboard_updated").empty());
}

TEST_F(ClientStickersTest, WithCheatsReadingAListFillsTheFakeRatingFirst)
{
    int fills = 0;
    // Fills the list through GlobalLeaderboard(), which does not call the hook;
    // GetGlobalLeaderboard() would call it again from within itself without end.
    GetGameHooks().fillFakeStickersLeaderboard = [this, &fills] {
        ++fills;
        auto entry = std::make_shared<CClientStickers::LeaderboardInfo>();
        entry->userId = 99;
        Stickers().GlobalLeaderboard().assign(1, entry);
    };
    Info().IsCheatsEnabled() = false;
    EXPECT_TRUE(Stickers().GetGlobalLeaderboard().empty());
    EXPECT_EQ(fills, 0);
    Info().IsCheatsEnabled() = true;
    EXPECT_EQ(Entries(Stickers().GetGlobalLeaderboard()), "99/0/0// ");
    Stickers().GetFriendsLeaderboard();
    // One fill for each read while cheats are on. The friends getter runs the hook too, although
    // the hook here fills only the global list.
    EXPECT_EQ(fills, 2);
    GetGameHooks().fillFakeStickersLeaderboard = nullptr;
    Stickers().GetFriendsLeaderboard(); // an empty hook is skipped
}

} // namespace
} // namespace game
