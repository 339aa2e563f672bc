/*
 * Checks the state of a running tournament and what is derived from it: loading from JSON, slots
 * placed by position, score sums, slot upgrades with their log lines, and the roulette. Further
 * groups cover TournamentResult, which takes its places from the leaderboard store for an earlier
 * run and has none for a running one, and CTournamentInfo's targets and rewards. Tests that need
 * the roulette table, the store or a ready-made tournament use the TournamentTest fixture; the
 * others work on JSON alone.
 */
#include "game/tournament/CurrentTournamentData.h"

#include "TournamentTestHost.h"
#include "game/app/Value.h"
#include "game/tournament/TournamentResult.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace game::tournament {
namespace {

// Turns the slots into pairs of type and level, which can be compared with == and written as short
// literals.
std::vector<std::pair<int32_t, int32_t>> Slots(const CCurrentTournamentData& data)
{
    std::vector<std::pair<int32_t, int32_t>> slots;
    for (const TournamentSlot& slot : data.GetSlots())
        slots.emplace_back(slot.type, slot.level);
    return slots;
}

CCurrentTournamentData Loaded(const std::string& json)
{
    CCurrentTournamentData data;
    data.Load(Value::FromJson(json));
    return data;
}

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

TEST(CurrentTournamentDataTest, ReadsTheTournamentObject)
{
    const CCurrentTournamentData data = Loaded(R"({"type": 31, "id": 7, "start_time": 1500, "best_score": 40,
        "total_score": 90, "tournament_is_new": 1, "last_play_time": 1600})");
    EXPECT_EQ(data.GetType(), 31);
    EXPECT_EQ(data.GetId(), 7);
    // Loading reads the type but attaches no tournament description; that is done separately with
    // SetTournament.
    EXPECT_EQ(data.GetTournament(), nullptr);
    EXPECT_EQ(data.GetStartTime(), 1500);
    EXPECT_EQ(data.GetBestScore(), 40);
    // The previous best is not taken from the loaded best of 40; it changes when a game's score is
    // added.
    EXPECT_EQ(data.GetPreviousBestScore(), 0);
    EXPECT_EQ(data.GetTotalScore(), 90);
    EXPECT_TRUE(data.IsNew());
    EXPECT_EQ(data.GetLastPlayTime(), 1600);
    EXPECT_TRUE(data.GetSlots().empty());
    EXPECT_FALSE(Loaded(R"({"tournament_is_new": 0})").IsNew());
}

// The slots text is put into the JSON unchanged, so a case can also pass something that is not an
// array.
struct SlotsCase {
    const char* slots;
    Pairs expected;
};

class SlotsLoadTest : public testing::TestWithParam<SlotsCase> {};

// Slots stand in the order of their "pos"; one that no element names stays empty.
TEST_P(SlotsLoadTest, PlacesSlotsByPos)
{
    EXPECT_EQ(Slots(Loaded(std::string(R"({"id": 1, "slots": )") + GetParam().slots + "}")), GetParam().expected);
}

// The number of elements sets the number of slots, and a "pos" outside that number is dropped. In
// the second case three elements give slots 0 to 2, so the one with pos 3 is lost and slot 2 stays
// {0, 0}. A pos of -1 leaves its single slot empty, and an object in place of the array gives no
// slots.
INSTANTIATE_TEST_SUITE_P(
    Arrays, SlotsLoadTest,
    testing::Values(SlotsCase{R"([{"id": 9, "level": 2, "pos": 1}, {"id": 4, "level": 1, "pos": 0}])", {{4, 1}, {9, 2}}},
                    SlotsCase{R"([{"id": 9, "level": 2, "pos": 1}, {"id": 4, "level": 1, "pos": 3},
                                 {"id": 5, "level": 1, "pos": 0}])",
                              {{5, 1}, {9, 2}, {0, 0}}},
                    SlotsCase{R"([{"id": 9, "level": 2, "pos": -1}])", {{0, 0}}}, SlotsCase{"[]", {}},
                    SlotsCase{R"({"pos": 0})", {}}));

// The server's count does not size the vector beyond kMaxSlots.
TEST(CurrentTournamentDataTest, SlotCountIsCapped)
{
    for (const int count : {200, 20000}) {
        // Positions run against the element order: with 200 elements the last one, id 200, has pos
        // 0. Reading only the first kMaxSlots elements would therefore miss the low positions; the
        // cap has to apply to the slots, not to the elements read.
        std::string slots = "[";
        for (int index = 0; index < count; ++index)
            slots += std::string(index ? "," : "") + R"({"id": )" + std::to_string(index + 1) + R"(, "level": 1, "pos": )"
                     + std::to_string(count - 1 - index) + "}";
        const CCurrentTournamentData data = Loaded(R"({"slots": )" + slots + "]}");
        ASSERT_EQ(data.GetSlots().size(), CCurrentTournamentData::kMaxSlots) << count;
        // Position 0 comes from the last element.
        EXPECT_EQ(data.GetSlots()[0].type, count) << count;
        // Position 7 belongs to the element at index count - 8, whose id is one more: 193 for 200
        // elements.
        EXPECT_EQ(data.GetSlots()[7].type, count - 7) << count;
    }
}

TEST(CurrentTournamentDataTest, ScoresKeepThePreviousBest)
{
    CCurrentTournamentData data;
    data.AddGameScore(300);
    data.AddGameScore(200);
    // The second game scored less, yet the previous best moved from 0 to 300: every added game
    // first copies the best so far, then raises it if beaten. The third game therefore reports 300
    // against a new best of 450.
    EXPECT_EQ(data.GetPreviousBestScore(), 300);
    EXPECT_EQ(data.GetBestScore(), 300);
    EXPECT_EQ(data.GetTotalScore(), 500);
    data.AddGameScore(450);
    EXPECT_EQ(data.GetPreviousBestScore(), 300);
    EXPECT_EQ(data.GetBestScore(), 450);
    EXPECT_EQ(data.GetTotalScore(), 950);
    // Sums past the 32-bit range stay at its end.
    data.AddGameScore(2147483647);
    EXPECT_EQ(data.GetTotalScore(), 2147483647);
}

TEST(CurrentTournamentDataTest, DescribesAndLogsTheSlots)
{
    // Created before the first Load, whose log line is the first one looked for.
    const game::test::CLogTail tail;
    CCurrentTournamentData data = Loaded(R"({"id": 7})");
    EXPECT_TRUE(tail.Contains(
        "[roulette_check][1]: CCurrentTournamentData::Load. Tournament id: 7, slots info: size [0] .\n"));
    data = Loaded(R"({"id": 7, "slots": [{"id": 9, "level": 2, "pos": 1}, {"id": 4, "level": 1, "pos": 0}]})");
    // The description follows the positions, not the JSON order, so type 4 with pos 0 comes first.
    const std::string described = "size [2] [[[ ind [0], level [1], type [4] ]]]; [[[ ind [1], level [2], type [9] ]]]; ";
    EXPECT_EQ(data.DescribeSlots(), described);
    EXPECT_TRUE(data.UpgradeSlot(1));
    EXPECT_EQ(Slots(data), (Pairs{{4, 1}, {9, 3}}));
    // The upgrade is logged with the slots as they were before it: described still has level 2 for
    // slot 1, although the slot now holds 3.
    EXPECT_TRUE(tail.Contains("[roulette_check][1]: CCurrentTournamentData::UpgradeSlot. Index [1]. Tournament id: 7, "
                              "slots info: " + described + ".\n"));
    // With two slots, index 2 is just past the end. Both bad indexes are refused and, as the next
    // check shows, change no level.
    for (const int32_t index : {2, -1})
        EXPECT_FALSE(data.UpgradeSlot(index)) << index;
    EXPECT_EQ(Slots(data), (Pairs{{4, 1}, {9, 3}}));
    // Taken before the reset because ResetSlots logs the slots it is about to clear, here with the
    // upgraded level 3.
    const std::string upgraded = data.DescribeSlots();
    data.ResetSlots();
    EXPECT_TRUE(data.GetSlots().empty());
    EXPECT_TRUE(tail.Contains("[roulette_check][1]: CCurrentTournamentData::ResetSlots. Before clear " + upgraded + "\n"));
    // Slot text with a format directive is written as it stands.
    EXPECT_EQ(Loaded(R"({"id": 1})").DescribeSlots().find('%'), std::string::npos);
}

class CurrentTournamentRouletteTest : public test::TournamentTest {};

// Three of the table's four bonuses can be drawn, so three different draws give the same set in
// whatever order chance picks them. The loaded slot of level 3 is there to show that a roll
// replaces the old slots and starts at level 1.
TEST_F(CurrentTournamentRouletteTest, RollDrawsThreeDifferentBonuses)
{
    Section().SetRouletteTableForTest(MakeRouletteTable());
    ASSERT_EQ(Section().GetRouletteTable().size(), 4u);
    CCurrentTournamentData data = Loaded(R"({"id": 2, "slots": [{"id": 7, "level": 3, "pos": 0}]})");
    for (int roll = 0; roll < 5; ++roll) {
        // Rolled repeatedly on the same object, so slots left over from the previous roll would
        // show up in the set or in the levels.
        data.Roll();
        std::set<int32_t> types;
        for (const TournamentSlot& slot : data.GetSlots()) {
            types.insert(slot.type);
            EXPECT_EQ(slot.level, 1);
        }
        // The bonus of no chance is never drawn.
        EXPECT_EQ(types, (std::set<int32_t>{4, 9, 12}));
    }
}

// When nothing can be drawn, the roll ends with an empty list; the slot that was loaded before
// does not survive it.
TEST_F(CurrentTournamentRouletteTest, RollOverNoChanceGivesNoSlot)
{
    auto table = MakeRouletteTable();
    for (auto& entry : table)
        entry.chance = 0;
    Section().SetRouletteTableForTest(table);
    CCurrentTournamentData data = Loaded(R"({"id": 2, "slots": [{"id": 7, "level": 3, "pos": 0}]})");
    data.Roll();
    EXPECT_TRUE(data.GetSlots().empty());
}

TEST_F(CurrentTournamentRouletteTest, SlotValueOfTheFirstSlotOfTheType)
{
    Section().SetRouletteTableForTest(MakeRouletteTable());
    const CCurrentTournamentData data = Loaded(R"({"id": 2, "slots": [{"id": 9, "level": 2, "pos": 0},
        {"id": 9, "level": 1, "pos": 1}, {"id": 4, "level": 3, "pos": 2}]})");
    // Two slots have type 9: the first, of level 2, decides the value, and the second is neither
    // added nor preferred.
    EXPECT_EQ(data.GetSlotValue(9), 45);
    // No slot of the type; no level record of the slot's level.
    EXPECT_EQ(data.GetSlotValue(12), 0);
    EXPECT_EQ(data.GetSlotValue(4), 0);
}

using TournamentResultTest = test::TournamentTest;

// The run is matched by its id, 5. Of the friends listed, users 2, 3 and 4 stand behind the player
// with a score; user 1 is ahead, and user 6 has a score of 0 and is left out, which gives 3. The
// position 0 in the global answer becomes place 1.
TEST_F(TournamentResultTest, EarlierRunCountsReceivedLeaderboards)
{
    const profile::CClientTournament::RewardRecord record{5, 1};
    CTournamentLeaderboards& store = GetTournamentLeaderboards();
    // Three friends behind the player (one more without a score), the player first overall.
    store.ApplyAnswer(LeaderboardAnswer(5, 1, R"([{"user_id": 1, "position": 0, "score": 90},
        {"user_id": 2, "position": 2, "score": 5}, {"user_id": 3, "position": 3, "score": 4},
        {"user_id": 4, "position": 4, "score": 1}, {"user_id": 6, "position": 5, "score": 0}])"), 2);
    store.ApplyAnswer(LeaderboardAnswer(5, 0, "[]"), 3);
    const TournamentResult result(record);
    EXPECT_EQ(result.current, nullptr);
    EXPECT_EQ(result.history, &record);
    EXPECT_EQ(result.tournament, nullptr);
    EXPECT_EQ(result.friendsLeftBehind, 3);
    EXPECT_EQ(result.place, 1);
}

TEST_F(TournamentResultTest, UnansweredLeaderboardGivesNoPlace)
{
    const profile::CClientTournament::RewardRecord record{5, 1};
    CTournamentLeaderboards& store = GetTournamentLeaderboards();
    store.ApplyAnswer(LeaderboardAnswer(5, 1, R"([{"user_id": 2, "position": 2, "score": 5}])"), 2);
    // A request alone already creates a record in the store, so finding one is not enough: until
    // it is answered the place has to stay -1.
    ASSERT_TRUE(store.Request(5, 3));
    ASSERT_NE(store.Find(5, 3), nullptr);
    const TournamentResult result(record);
    EXPECT_EQ(result.friendsLeftBehind, 1);
    EXPECT_EQ(result.place, -1);
    // Another run's leaderboards do not count.
    const TournamentResult other(profile::CClientTournament::RewardRecord{6, 1});
    EXPECT_EQ(other.friendsLeftBehind, -1);
    EXPECT_EQ(other.place, -1);
}

// The result points to the data and shares its tournament. No history record belongs to it, and
// friends and place stay unknown even though the run has an id.
TEST_F(TournamentResultTest, RunningTournamentHasNoPlaces)
{
    CCurrentTournamentData data = Loaded(R"({"id": 5})");
    const auto tournament = MakeTournament();
    data.SetTournament(tournament);
    const TournamentResult result(data);
    EXPECT_EQ(result.current, &data);
    EXPECT_EQ(result.tournament, tournament);
    EXPECT_EQ(result.history, nullptr);
    EXPECT_EQ(result.friendsLeftBehind, -1);
    EXPECT_EQ(result.place, -1);
}

using TournamentInfoTest = test::TournamentTest;

TEST_F(TournamentInfoTest, KeepsLevelTargetsAndRewardsInDictionaryOrder)
{
    const auto tournament = MakeTournament();
    EXPECT_EQ(tournament->GetId(), 31);
    ASSERT_NE(tournament->GetLevel(), nullptr);
    EXPECT_EQ(tournament->GetLevel()->startMoney, 100);
    EXPECT_EQ(tournament->GetLevel()->startTime, 120);
    EXPECT_EQ(tournament->GetLevel()->sceneName, "Game_Tournament");
    ASSERT_EQ(tournament->GetTargets().size(), 2u);
    EXPECT_EQ(tournament->GetTargets().front().id, 1);
    EXPECT_EQ(tournament->GetTargets().front().goalType, 6);
    EXPECT_EQ(tournament->GetTargets().front().needNotTargetIds, (std::vector<int32_t>{2}));
    EXPECT_EQ(tournament->GetTargets().back().id, 2);
    EXPECT_EQ(tournament->GetTargets().back().type, 4);

    CTournamentInfo added(Value::FromJson(R"({"id": 40})"));
    // The scores are added out of order on purpose: sorting the rewards in AddReward would turn
    // 300, 100, 200 into another sequence.
    for (const char* score : {"300", "100", "200"})
        added.AddReward(Value::FromJson(std::string(R"({"type": 1, "score": )") + score + "}"));
    // The cast below is to a reference, so a reward with another kind of condition throws and
    // fails the test instead of being read wrongly.
    std::vector<int32_t> scores;
    for (const RewardDescription& reward : added.GetRewards())
        scores.push_back(dynamic_cast<const CCheckpointCondition&>(*reward.condition).GetScore());
    EXPECT_EQ(scores, (std::vector<int32_t>{300, 100, 200}));
    EXPECT_TRUE(added.GetTargets().empty());
}

} // namespace
} // namespace game::tournament
