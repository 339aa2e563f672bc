/*
 * Drives the levels section through the shared fixture and checks its state, its queued commands
 * and its statistics calls. Frame() alone loads the dictionaries, which give levels and ranges but
 * no results and no friend-key blockers; LoadProfile() also applies the profile answer, so a test
 * picks its starting state by which of the two it calls. Changes to the server's dictionaries or
 * the network setting must come before that call. Queued() hands out the commands gathered since
 * it was last called, so its place in a test decides which calls it covers.
 */
#include "SectionTestHost.h"
#include "game/level/LevelModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace game {
namespace {

using profile::CClientLevels;
using Strings = std::vector<std::string>;

class ClientLevelsTest : public test::SectionTest {
protected:
    // The fixture's profile answer with one member replaced.
    static std::string AnswerWith(const std::string& key, const std::string& json)
    {
        // The member is replaced whole and not merged, so the passed JSON must hold whatever the
        // test needs from it. The other members keep the fixture's values.
        Value answer = Value::FromJson(test::kProfileAnswer);
        answer[key] = Value::FromJson(json);
        return answer.ToString();
    }
    // The id must be one the dictionaries hold, because FindLevel() returns null for others, such
    // as 999.
    bool IsOpen(int missionId) { return Levels().FindLevel(missionId)->open; }
};

TEST_F(ClientLevelsTest, FirstMissionTablesKeepTheFirstMissionAndIgnoreIdsOutsideThem)
{
    Frame();
    // Maps a house type to the mission expected for it. The loop starts below zero and runs past
    // 101, the largest key, so that ids on both sides of the table are shown to read as 0 and not
    // out of bounds.
    const std::map<int, int> houses = {{3, 1}, {5, 2}, {101, 2}};
    for (int type = -2; type < 110; ++type) {
        const auto expected = houses.find(type);
        EXPECT_EQ(Levels().GetFirstMissionOfHouse(type), expected != houses.end() ? expected->second : 0) << type;
    }
    const std::map<int, int> accelerators = {{2, 1}, {4, 2}};
    for (int id = -2; id < 10; ++id) {
        const auto expected = accelerators.find(id);
        EXPECT_EQ(Levels().GetFirstMissionOfAccelerator(id), expected != accelerators.end() ? expected->second : 0)
            << id;
    }
    // pets.config 6 is booster pet 1, 5 is 2; 1 has none.
    const int boosterPets[] = {0, 1, 2, 0, 0};
    // The index is the booster pet's own number, not its pets.config id, so config id 6 is looked
    // up as 1.
    for (int id = 0; id < 5; ++id)
        EXPECT_EQ(Levels().GetFirstMissionOfBoosterPet(id), boosterPets[id]) << id;
}

TEST_F(ClientLevelsTest, ConstantsAreReadWithTheirTruncations)
{
    Frame();
    EXPECT_FALSE(Levels().AreDictionariesNeeded());
    EXPECT_FLOAT_EQ(Levels().GetProductionX2Probability(), 0.15f);
    EXPECT_EQ(Levels().GetDropCrystalFadeTime(), 2);
    EXPECT_EQ(Levels().GetBlockerKeyCost(), 4);
    EXPECT_EQ(Levels().GetSuggestHouseUpgradeThreshold(), 3);
    EXPECT_EQ(Levels().GetBearAttackTimeout(), 1500);
}

TEST_F(ClientLevelsTest, DictionariesThatAreNotAnObjectAreTriedAgain)
{
    // A default Value is not an object, so the load is refused and the need stays raised. That
    // flag is what makes the second Frame() take the good dictionaries without a Reset() in
    // between.
    server.SetDictionaries(Value());
    Frame();
    EXPECT_TRUE(Levels().AreDictionariesNeeded());
    EXPECT_EQ(Levels().FindLevel(1), nullptr);
    server.SetDictionaries(Value::FromJson(test::kDictionaries));
    Frame();
    EXPECT_NE(Levels().FindLevel(1), nullptr);
}

TEST_F(ClientLevelsTest, ADuplicateLevelsBlockerIdKeepsItsFirstRecord)
{
    Frame();
    // The size is asserted because a duplicate id must not add a third range; the values below
    // then show that the first record was not overwritten.
    ASSERT_EQ(Levels().GetLevelsBlockers().size(), 2u);
    // The getters take a mission id, not a range id: mission 2 lies in the range from 1 to 3, and
    // mission 40 in the next one.
    EXPECT_EQ(Levels().GetBlockerRangeStart(2), 1);
    EXPECT_EQ(Levels().GetBlockerRangeEnd(2), 3);
    EXPECT_EQ(Levels().GetBlockerRequirement(2), 5);
    EXPECT_EQ(Levels().GetBlockerUnlockPrice(40), 30);
    EXPECT_EQ(Levels().FindBlockerRange(150), nullptr);
    // Outside the ranges the lookup gives null while the number getters give 0, so a 0 here means
    // that there is no range.
    EXPECT_EQ(Levels().GetBlockerRangeStart(150), 0);
}

TEST_F(ClientLevelsTest, TheProfileAnswerFillsResultsBlockersAndRanges)
{
    LoadProfile();
    const profile::LevelInfo& first = *Levels().FindLevel(1);
    EXPECT_EQ(first.stars, 3);
    EXPECT_EQ(first.bestTime, 40);
    EXPECT_EQ(Levels().FindLevel(2)->stars, 2);
    EXPECT_EQ(Levels().FindLevel(2)->bestTime, 50);
    EXPECT_EQ(Levels().FindLevel(999), nullptr);
    EXPECT_EQ(Levels().GetBlockerCurrent(1), 5);
    EXPECT_TRUE(Levels().FindBlockerRange(1)->unlocked);
    EXPECT_FALSE(Levels().FindBlockerRange(4)->unlocked);
    // Unlocks follow at once.
    EXPECT_TRUE(IsOpen(1));
    // Mission 2 opens through the stars of 1, and 3 through those of 2. Mission 3 has no stars
    // yet, so 4 stays closed although the range before it is unlocked.
    EXPECT_TRUE(IsOpen(2));
    EXPECT_TRUE(IsOpen(3));
    EXPECT_FALSE(IsOpen(4));
    // Compares pointers: the last unlocked level is the stored record itself and not a copy.
    EXPECT_EQ(Levels().GetLastUnlockedLevel(), Levels().FindLevel(3));
}

// One network setting and whether friend-key blockers are expected to be on with it.
struct BlockerCase {
    const char* network;
    bool enabled;
};

class ClientLevelsBlockerTest : public ClientLevelsTest, public testing::WithParamInterface<BlockerCase> {};

TEST_P(ClientLevelsBlockerTest, FriendKeyBlockersFollowTheNetworksSetting)
{
    // The setting must be in place before LoadProfile(), since the blockers are built from the
    // answer with or without key slots according to it.
    social.network = GetParam().network;
    EXPECT_EQ(profile::IsMapBlockerEnabled(), GetParam().enabled);
    LoadProfile();
    ASSERT_EQ(Levels().GetBlockers().size(), 4u);
    // The blockers stand 54 missions apart, starting at 56: 56 + 54 = 110, then 164 and 218.
    const int missions[] = {56, 110, 164, 218};
    for (int index = 0; index < 4; ++index) {
        const CClientLevels::BlockerInfo& blocker = *Levels().FindBlocker(index);
        EXPECT_EQ(blocker.missionId, missions[index]);
        // With the setting off the blockers still exist, but they are already open and have no key
        // slots.
        EXPECT_EQ(blocker.opened, !GetParam().enabled) << index;
        EXPECT_EQ(blocker.keySlots.size(), GetParam().enabled ? 3u : 0u) << index;
    }
    // The slot checks below index into keySlots, which is empty when blockers are off.
    if (!GetParam().enabled)
        return;
    // The fixture gives this blocker one friend, 77. The list is padded to three slots, and a
    // padded slot has user id 0 and is not filled.
    const std::vector<CClientLevels::KeySlot>& slots = Levels().FindBlocker(0)->keySlots;
    EXPECT_EQ(slots[0].userId, 77);
    EXPECT_TRUE(slots[0].filled);
    EXPECT_EQ(slots[1].userId, 0);
    EXPECT_FALSE(slots[1].filled);
    EXPECT_EQ(slots[2].userId, 0);
    EXPECT_FALSE(slots[2].filled);
}

// Only "nokeys" turns the blockers off; an empty or different network name leaves them on.
INSTANTIATE_TEST_SUITE_P(Networks, ClientLevelsBlockerTest,
                         testing::Values(BlockerCase{"", true}, BlockerCase{"other", true},
                                         BlockerCase{"keys", true}, BlockerCase{"nokeys", false}));

TEST_F(ClientLevelsTest, ABlockerWithThreeFriendsOrLockedEntries)
{
    // The outer array is indexed by blocker, the inner one by key slot. Blocker 0 gets three
    // usable keys and opens. In blocker 1 the locked entry keeps its user id 2 but does not count
    // as filled, so two of three keys leave it closed.
    LoadProfile(AnswerWith("blockers", R"([[{"user_id": 1}, {"user_id": 2}, {"user_id": 3}],
        [{"user_id": 1}, {"user_id": 2, "locked": true}, {"user_id": 3}], [], []])"));
    EXPECT_TRUE(Levels().FindBlocker(0)->opened);
    EXPECT_FALSE(Levels().FindBlocker(1)->opened);
    EXPECT_FALSE(Levels().FindBlocker(1)->keySlots[1].filled);
    EXPECT_EQ(Levels().FindBlocker(1)->keySlots[1].userId, 2);
}

TEST_F(ClientLevelsTest, ShortResultArraysReadAsZero)
{
    // Stars and times are matched to ids by position. Mission 1 finds a 3 at position 0 but no
    // time, and mission 2 at position 1 finds neither, so the gaps read as 0.
    LoadProfile(AnswerWith("levels", R"({"ids": [1, 2], "stars": [3], "bestTime": []})"));
    EXPECT_EQ(Levels().FindLevel(1)->stars, 3);
    EXPECT_EQ(Levels().FindLevel(1)->bestTime, 0);
    EXPECT_EQ(Levels().FindLevel(2)->stars, 0);
}

TEST_F(ClientLevelsTest, MissionOneIsOpenWithoutStars)
{
    LoadProfile(AnswerWith("levels", R"({"ids": [], "stars": [], "bestTime": []})"));
    // Mission 1 needs no stars before it, otherwise a new player could never start; mission 2
    // waits for a star in 1.
    EXPECT_TRUE(IsOpen(1));
    EXPECT_FALSE(IsOpen(2));
}

struct UnlockCase {
    const char* name;
    const char* network; // "nokeys" turns the blockers off
    bool childOpen;      // mission 57, after the blocker of mission 56
};

class ClientLevelsUnlockTest : public ClientLevelsTest, public testing::WithParamInterface<UnlockCase> {};

TEST_P(ClientLevelsUnlockTest, AChildOfAStarredParentOpensUnlessAClosedBlockerStandsAfterIt)
{
    social.network = GetParam().network;
    LoadProfile(AnswerWith("levels", R"({"ids": [1, 56], "stars": [1, 2], "bestTime": [9, 9]})"));
    EXPECT_TRUE(IsOpen(56));
    // Mission 2 opens in both cases through the star of 1, so a difference at 57 can come only
    // from the blocker after 56.
    EXPECT_TRUE(IsOpen(2));
    EXPECT_EQ(IsOpen(57), GetParam().childOpen);
}

// The name field becomes part of the test name, so it must be unique here and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Blockers, ClientLevelsUnlockTest,
                         testing::Values(UnlockCase{"ClosedBlocker", "", false},
                                         UnlockCase{"BlockersOff", "nokeys", true}),
                         [](const testing::TestParamInfo<UnlockCase>& info) { return info.param.name; });

TEST_F(ClientLevelsTest, WithoutBlockersEveryChildOfAStarredParentOpens)
{
    Frame();
    // Without a profile answer no level is open yet, and SetMissionResult() stores nothing in that
    // state. This call opens the first one.
    Levels().RecomputeUnlocks();
    ASSERT_TRUE(Levels().GetBlockers().empty());
    Levels().SetMissionResult(56, 2, 30);
    // A result only marks the unlocks as dirty. The next Frame() recomputes them, so 57 must be
    // checked after it and not before.
    EXPECT_TRUE(Levels().AreUnlocksDirty());
    Frame();
    EXPECT_FALSE(Levels().AreUnlocksDirty());
    EXPECT_TRUE(IsOpen(56));
    EXPECT_TRUE(IsOpen(57));
}

// The first two fields are the input, the rest is what must hold after the step. Stars and range
// counts are running totals, while queued lists only the commands of this step.
struct ResultStep {
    int stars;
    int time;
    int storedStars;
    int storedTime;
    int playerStars;
    int rangeCurrent;
    Strings queued;
};

TEST_F(ClientLevelsTest, MissionResultsKeepTheBetterResultAndCreditEachRiseOnce)
{
    LoadProfile();
    // The steps build on each other and must stay in this order. The player starts with 12 stars
    // and the range with 5, so the first 2 stars give 14 and 7, and the later rise from 2 to 3
    // adds just 1 to each.
    const ResultStep steps[] = {
        // A first result is always stored.
        {2, 70, 2, 70, 14, 7, {R"(163 {"delta":2,"id":1})", R"(110 {"bestTime":70,"mission_id":3,"stars":2})"}},
        // Faster with the same stars: the time.
        {2, 60, 2, 60, 14, 7, {R"(110 {"bestTime":60,"mission_id":3,"stars":2})"}},
        // More stars but slower: only the rise, and the better time stays.
        {3, 80, 3, 60, 15, 8, {R"(163 {"delta":1,"id":1})", R"(110 {"bestTime":60,"mission_id":3,"stars":3})"}},
        // The same replay again adds nothing.
        {3, 80, 3, 60, 15, 8, {}},
        // Faster with fewer stars keeps the stars.
        {1, 50, 3, 50, 15, 8, {R"(110 {"bestTime":50,"mission_id":3,"stars":3})"}},
    };
    for (const ResultStep& step : steps) {
        Levels().SetMissionResult(3, step.stars, step.time);
        const profile::LevelInfo& level = *Levels().FindLevel(3);
        EXPECT_EQ(level.stars, step.storedStars) << step.stars << " " << step.time;
        EXPECT_EQ(level.bestTime, step.storedTime) << step.stars << " " << step.time;
        EXPECT_EQ(Block().stars, step.playerStars) << step.stars << " " << step.time;
        EXPECT_EQ(Levels().GetBlockerCurrent(3), step.rangeCurrent) << step.stars << " " << step.time;
        // Queued() empties the queue at each step, which is why the repeated replay can be
        // compared with an empty list.
        EXPECT_EQ(Queued(), step.queued) << step.stars << " " << step.time;
    }
    Levels().SetMissionResult(998, 3, 10);
    EXPECT_EQ(Queued(), Strings{});
}

TEST_F(ClientLevelsTest, NoResultIsStoredWithoutAnOpenLevel)
{
    Frame();
    // Three stars would be a better result than none, but with no profile loaded there is no open
    // level and the call changes and queues nothing.
    Levels().SetMissionResult(1, 3, 10);
    EXPECT_EQ(Levels().FindLevel(1)->stars, 0);
    EXPECT_EQ(Queued(), Strings{});
}

TEST_F(ClientLevelsTest, TheResultCarriesTheNewUpgrades)
{
    LoadProfile();
    // The first number of a pair comes out as level, the second is an id that is translated: 100
    // and 101 become building type 7 with dict_id 1 and 2, 102 and 103 become type 5 with 1 and 2,
    // and 3 and 12 stay as they are under type 2. The id 50 matches nothing and leaves only the
    // level.
    const profile::NewUpgrade upgrades[] = {{2, 3}, {1, 100}, {2, 101}, {3, 102}, {4, 103}, {5, 50}, {6, 12}};
    Shop().GetNewUpgrades().assign(std::begin(upgrades), std::end(upgrades));
    // Mission 1 already has 3 stars and a time of 40, so 30 improves only the time. That gives a
    // single 110 command and no 163 for a rise in stars.
    Levels().SetMissionResult(1, 3, 30);
    const Strings queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0], "110 {\"bestTime\":30,\"mission_id\":1,\"stars\":3,\"upgrade_houses\":["
                         "{\"building_type\":2,\"dict_id\":3,\"level\":2},{\"building_type\":7,\"dict_id\":1,\"level\":1},"
                         "{\"building_type\":7,\"dict_id\":2,\"level\":2},{\"building_type\":5,\"dict_id\":1,\"level\":3},"
                         "{\"building_type\":5,\"dict_id\":2,\"level\":4},{\"level\":5},"
                         "{\"building_type\":2,\"dict_id\":12,\"level\":6}]}");
}

TEST_F(ClientLevelsTest, AddCurrentQueuesTheDeltaAndOpensTheRangeOnce)
{
    LoadProfile();
    // Mission 2 is in range 1, whose count goes from 5 to 7.
    Levels().AddCurrent(2, 2, false);
    EXPECT_TRUE(HasDebugLine("CClientLevels::AddCurrent : info->current = 7; info->requirements = 5; "
                             "_automaticUnlock = false"));
    // Six is not enough for the second range. The next 4 make 10 and open it, which queues a 164
    // with price 0 right after the 163.
    Levels().AddCurrent(4, 6, true);
    EXPECT_FALSE(Levels().FindBlockerRange(4)->unlocked);
    Levels().AddCurrent(4, 4, true);
    EXPECT_TRUE(Levels().FindBlockerRange(4)->unlocked);
    // The range is already open, so this still counts and queues its delta but sends no second
    // 164. Mission 500 has no range and queues nothing.
    Levels().AddCurrent(4, 1, true);
    Levels().AddCurrent(500, 1, true);
    EXPECT_EQ(Queued(), (Strings{R"(163 {"delta":2,"id":1})", R"(163 {"delta":6,"id":2})", R"(163 {"delta":4,"id":2})",
                                 R"(164 {"id":2,"price":0})", R"(163 {"delta":1,"id":2})"}));
    // 6 + 4 + 1 = 11: counting goes on after the range has opened.
    EXPECT_EQ(Levels().GetBlockerCurrent(4), 11);
}

TEST_F(ClientLevelsTest, APaidRangeUnlockReportsAndSpendsOnce)
{
    LoadProfile();
    EXPECT_TRUE(Levels().BuyBlockerUnlock(5, true, 9));
    // The last two numbers, 20 and 10, add up to the price of 30 that takes the diamonds from 60
    // to 30.
    EXPECT_EQ(statistics.calls, Strings{"map 9 2 20 10"});
    EXPECT_EQ(Block().diamonds, 30);
    EXPECT_TRUE(Levels().FindBlockerRange(5)->unlocked);
    // Buying an open range again succeeds without spending, reporting or queuing, so callers can
    // read true as "the range is open".
    EXPECT_TRUE(Levels().BuyBlockerUnlock(5, true, 9));
    EXPECT_EQ(Block().diamonds, 30);
    EXPECT_EQ(statistics.calls.size(), 1u);
    EXPECT_FALSE(Levels().BuyBlockerUnlock(500, true, 9));
    // A paid unlock is sent with price 1, while the automatic one in the test above is sent with
    // price 0.
    EXPECT_EQ(Queued(), Strings{R"(164 {"id":2,"price":1})"});
}

TEST_F(ClientLevelsTest, AnUnaffordableRangeUnlockQueuesNothing)
{
    LoadProfile(AnswerWithCash(R"({"real_game": 5, "real_money": 0})"));
    log->events.clear();
    EXPECT_FALSE(Levels().BuyBlockerUnlock(5, true, 9));
    EXPECT_FALSE(Levels().FindBlockerRange(5)->unlocked);
    EXPECT_EQ(statistics.calls, Strings{});
    // The count is the shortfall and not the price: 30 needed less 5 owned is 25.
    EXPECT_EQ(log->events, Strings{R"({"count":25,"id":"no_diamonds"})"});
    EXPECT_EQ(Queued(), Strings{});
}

TEST_F(ClientLevelsTest, BuyingABlockerPaysForTheMissingKeysAndOpensIt)
{
    LoadProfile();
    // Gives the purchase something to clear; the helpers must be gone once the blocker is open.
    SocialSection().GetBlockerHelpers() = {4, 5};
    log->events.clear();
    EXPECT_TRUE(Levels().BuyBlocker(0));
    EXPECT_EQ(statistics.calls, Strings{"map 0 0 0 8"});
    // One of the three slots is filled by friend 77, so two keys at 4 diamonds each cost 8, and 60
    // - 8 = 52.
    EXPECT_EQ(Block().diamonds, 52);
    const CClientLevels::BlockerInfo& blocker = *Levels().FindBlocker(0);
    EXPECT_TRUE(blocker.opened);
    EXPECT_TRUE(std::all_of(blocker.keySlots.begin(), blocker.keySlots.end(),
                            [](const CClientLevels::KeySlot& slot) { return slot.filled; }));
    EXPECT_TRUE(SocialSection().GetBlockerHelpers().empty());
    EXPECT_EQ(log->Named("unlock_map_scene"), Strings{R"({"id":"unlock_map_scene","scene_id":0})"});
    EXPECT_TRUE(Levels().AreUnlocksDirty());
    EXPECT_EQ(Queued(), Strings{R"(156 {"blocker_id":0})"});
    // Blockers are addressed by index, 0 to 3 here, so 7 is refused.
    EXPECT_FALSE(Levels().BuyBlocker(7));
}

TEST_F(ClientLevelsTest, AnUnaffordableBlockerStaysClosed)
{
    LoadProfile(AnswerWithCash(R"({"real_game": 5, "real_money": 0})"));
    // Three empty slots at 4 diamonds each make 12, more than the 5 available.
    EXPECT_FALSE(Levels().BuyBlocker(1));
    EXPECT_FALSE(Levels().FindBlocker(1)->opened);
    EXPECT_EQ(Queued(), Strings{});
}

TEST_F(ClientLevelsTest, WithBlockersOffABlockerCostsNothingAndIsStillTold)
{
    social.network = "nokeys";
    LoadProfile();
    // There are no key slots to pay for, so the price is 0, yet the purchase still goes through
    // statistics and the command queue.
    EXPECT_TRUE(Levels().BuyBlocker(2));
    EXPECT_EQ(Block().diamonds, 60);
    EXPECT_EQ(statistics.calls, Strings{"map 2 0 0 0"});
    EXPECT_EQ(Queued(), Strings{R"(156 {"blocker_id":2})"});
}

TEST_F(ClientLevelsTest, KeysFillTheFreeSlotsAndTheLastOneOpensTheBlocker)
{
    LoadProfile();
    log->events.clear();
    // The return value tells whether the blocker is open, not whether the key was taken: both
    // calls return false although their keys are stored.
    EXPECT_FALSE(Levels().AddBlockerKey(1, 5));
    EXPECT_FALSE(Levels().AddOwnBlockerKey(1));
    EXPECT_TRUE(log->events.empty());
    EXPECT_TRUE(Levels().AddBlockerKey(1, 7));
    const CClientLevels::BlockerInfo& blocker = *Levels().FindBlocker(1);
    EXPECT_EQ(blocker.keySlots[0].userId, 5);
    // The player's own key is stored with user id -1, which keeps it apart from friends and from
    // the 0 of an empty slot.
    EXPECT_EQ(blocker.keySlots[1].userId, -1);
    EXPECT_EQ(blocker.keySlots[2].userId, 7);
    EXPECT_TRUE(blocker.opened);
    EXPECT_EQ(log->events, Strings{R"({"id":"unlock_map_scene","scene_id":1})"});
    // A full blocker takes no more keys and says nothing again.
    EXPECT_TRUE(Levels().AddBlockerKey(1, 8));
    EXPECT_EQ(log->events.size(), 1u);
    EXPECT_FALSE(Levels().AddBlockerKey(9, 8));
    EXPECT_EQ(Queued(), Strings{R"(171 {"blocker_id":1})"});
}

TEST_F(ClientLevelsTest, StartingAMissionCarriesItsDiscountItem)
{
    LoadProfile();
    CMissionLevelModel plain(2);
    CMissionLevelModel booster(3);
    booster.SetDiscount({LevelDiscount::kBooster, 4, 0.25f});
    CMissionLevelModel pet(4);
    // The pet is sent under its booster pet number, so config id 6 goes out as dict_id 1. A
    // booster keeps its id, and the discount fraction is not sent for either.
    pet.SetDiscount({LevelDiscount::kServicePet, 6, 0.5f});
    EXPECT_TRUE(Levels().StartMission(plain));
    EXPECT_TRUE(Levels().StartMission(booster));
    EXPECT_TRUE(Levels().StartMission(pet));
    EXPECT_EQ(Queued(), (Strings{R"(144 {"mission_id":2})", R"(144 {"building_type":4,"dict_id":4,"mission_id":3})",
                                 R"(144 {"building_type":8,"dict_id":1,"mission_id":4})"}));
}

TEST_F(ClientLevelsTest, ALevelIsBehindALockedBlockerRightAfterAClosedRange)
{
    LoadProfile();
    EXPECT_FALSE(Levels().IsBehindLockedBlocker(4)); // range 1 is open
    // Mission 58 comes right after the second range, 4 to 57, which is locked. Mission 5 lies
    // inside that range and mission 1 has none before it, so neither counts as behind a blocker.
    EXPECT_TRUE(Levels().IsBehindLockedBlocker(58));
    EXPECT_FALSE(Levels().IsBehindLockedBlocker(5));
    EXPECT_FALSE(Levels().IsBehindLockedBlocker(1));
}

struct RangeCase {
    const char* name;
    bool firstRangeOpen;
    int level;
    bool inCurrent;
};

class ClientLevelsRangeTest : public ClientLevelsTest, public testing::WithParamInterface<RangeCase> {};

TEST_P(ClientLevelsRangeTest, TheCurrentRangeIsTheLastOpenLevels)
{
    // Missions 1 to 3 have stars, so 4, the first after range 1, is the last open level.
    const std::string open = GetParam().firstRangeOpen ? "true" : "false";
    // Two members have to change together, which AnswerWith() cannot do, so the answer is built
    // here.
    Value answer = Value::FromJson(test::kProfileAnswer);
    answer["levels"] = Value::FromJson(R"({"ids": [1, 2, 3], "stars": [1, 1, 1], "bestTime": [9, 9, 9]})");
    answer["levels_blocker_info"] = Value::FromJson("[{\"id\": 1, \"unlocked\": " + open + "}]");
    LoadProfile(answer.ToString());
    // Mission 4 opens through the stars of 3 whether or not range 1 is unlocked, so both groups of
    // cases start from the same last level.
    ASSERT_EQ(Levels().GetLastUnlockedLevel()->missionId, 4);
    EXPECT_EQ(Levels().IsInCurrentRange(GetParam().level), GetParam().inCurrent);
}

// While range 1 is locked it stays the current one, so 2 is inside and 4 is not, even though 4 is
// the last open level. Once it is unlocked, the range of 4 takes over: 4 and 57 are inside, 2 is
// not.
INSTANTIATE_TEST_SUITE_P(Ranges, ClientLevelsRangeTest,
                         testing::Values(RangeCase{"LockedRangeOwnLevel", false, 2, true},
                                         RangeCase{"LockedRangeNextLevel", false, 4, false},
                                         RangeCase{"LockedRangeLater", false, 5, false},
                                         RangeCase{"OpenRangeOwnLevel", true, 4, true},
                                         RangeCase{"OpenRangeLater", true, 57, true},
                                         RangeCase{"OpenRangeEarlier", true, 2, false},
                                         RangeCase{"OutsideEveryRange", true, 99, false}),
                         [](const testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

TEST_F(ClientLevelsTest, NoCurrentRangeWithoutAnOpenLevel)
{
    Frame();
    EXPECT_FALSE(Levels().IsInCurrentRange(1));
}

TEST_F(ClientLevelsTest, AHouseUpgradeIsSuggestedAfterEnoughAttempts)
{
    Frame();
    EXPECT_EQ(Levels().IncrementMissionAttempts(5), 1);
    EXPECT_EQ(Levels().IncrementMissionAttempts(5), 2);
    // The threshold in the fixture is 3, so two attempts are too few and the third is enough.
    // Attempts are counted per mission, which is why 6 is unaffected.
    EXPECT_FALSE(Levels().ShouldSuggestHouseUpgrade(5));
    EXPECT_EQ(Levels().IncrementMissionAttempts(5), 3);
    EXPECT_TRUE(Levels().ShouldSuggestHouseUpgrade(5));
    EXPECT_FALSE(Levels().ShouldSuggestHouseUpgrade(6));
    Levels().ForgetMissionAttempts(5);
    EXPECT_FALSE(Levels().ShouldSuggestHouseUpgrade(5));
    EXPECT_EQ(Levels().GetMissionAttempts(5), 0);
}

TEST_F(ClientLevelsTest, NoSuggestionWithAThresholdOfZero)
{
    server.SetDictionaries(DictionariesWith("suggest_house_upgrade_threshold", 0));
    Frame();
    for (int attempt = 0; attempt < 5; ++attempt)
        Levels().IncrementMissionAttempts(5);
    // Five attempts are above 0, so a plain comparison would suggest an upgrade; a threshold of
    // zero switches the suggestion off instead.
    EXPECT_FALSE(Levels().ShouldSuggestHouseUpgrade(5));
}

TEST_F(ClientLevelsTest, ResetForgetsTheLevelsButKeepsTheProbabilityAndTheKeyCost)
{
    LoadProfile();
    // Gives Reset() an attempt count to clear, so that the 0 below proves something.
    Levels().IncrementMissionAttempts(2);
    Levels().Reset();
    // Raising this flag again is what makes the later Frame() reload the dictionaries.
    EXPECT_TRUE(Levels().AreDictionariesNeeded());
    EXPECT_TRUE(Levels().GetLevels().empty());
    EXPECT_TRUE(Levels().GetBlockers().empty());
    EXPECT_TRUE(Levels().GetLevelsBlockers().empty());
    EXPECT_EQ(Levels().GetMissionAttempts(2), 0);
    EXPECT_EQ(Levels().GetFirstMissionOfHouse(3), 0);
    EXPECT_EQ(Levels().GetDropCrystalFadeTime(), 0);
    EXPECT_EQ(Levels().GetSuggestHouseUpgradeThreshold(), 0);
    EXPECT_EQ(Levels().GetBearAttackTimeout(), 0);
    EXPECT_FLOAT_EQ(Levels().GetProductionX2Probability(), 0.15f);
    EXPECT_EQ(Levels().GetBlockerKeyCost(), 4);
    // Loading again discards the results until the next profile answer.
    Frame();
    EXPECT_EQ(Levels().FindLevel(1)->stars, 0);
}

TEST_F(ClientLevelsTest, TheProductionRollUsesTheRuntimesGenerator)
{
    // Seed 7 draws 61 first: r = 0.0061.
    const struct {
        // The value is in ten-thousandths: 60 is 0.0060, below r, and does not double, while 62 is
        // 0.0062 and does. 0 and 10000 are the two ends of the scale.
        int value;
        bool doubled;
    } cases[] = {{0, false}, {10000, true}, {60, false}, {62, true}};
    for (const auto& c : cases) {
        server.SetDictionaries(DictionariesWith("production_x2_probability", c.value));
        // Without the reset the section would keep the dictionaries of the previous case and not
        // read the new value.
        Levels().Reset();
        Frame();
        // Seeded right before the roll, so that the roll gets the first number of the sequence.
        platform::crt::srand(7);
        EXPECT_EQ(Levels().RollProductionX2(), c.doubled) << c.value;
    }
}

} // namespace
} // namespace game
