/*
 * Checks how a reward bunch gathers prizes and reports them. A result taken from the run is set on
 * a bunch of one kind, reward descriptions are added as prize sets, and the bunch then writes the
 * value of its kind plus any stickers and grants the prizes. A prize set points back at its
 * description and records instead of copying them, so the owner of a description has to outlive
 * its use. Loading, rejecting and sorting the descriptions are covered as well.
 */
#include "game/tournament/RewardBunch.h"

#include "TournamentTestHost.h"
#include "game/app/Value.h"
#include "game/profile/ClientShop.h"
#include "game/tournament/CurrentTournamentData.h"
#include "game/tournament/TournamentResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace game::tournament {
namespace {

// The description of the tournament's reward list at index.
const RewardDescription& RewardAt(const CTournamentInfo& tournament, size_t index)
{
    // Walks the list without a bounds check, so index must be below its size. The reference lies
    // in the tournament and lasts no longer than it does.
    return *std::next(tournament.GetRewards().begin(), static_cast<long>(index));
}

// A failed load is recorded but does not stop the test; the caller then gets whatever Load left
// behind.
RewardDescription Description(const std::string& element)
{
    RewardDescription description;
    EXPECT_TRUE(description.Load(Value::FromJson(element)));
    return description;
}

class RewardBunchTest : public test::TournamentTest {
protected:
    void SetUp() override
    {
        TournamentTest::SetUp();
        tournament = MakeTournament();
        // Previous best 400, best 520.
        run.Load(Value::FromJson(R"({"id": 3, "type": 31, "best_score": 400})"));
        run.SetTournament(tournament);
        run.AddGameScore(520);
    }

    std::shared_ptr<CTournamentInfo> tournament;
    CCurrentTournamentData run;
};

TEST_F(RewardBunchTest, CheckpointBunchWritesTheScoreAndGrantsCrystals)
{
    // The reward of 500 points: 50 crystals.
    const RewardDescription& reward = RewardAt(*tournament, 1);
    ASSERT_TRUE(reward.condition->IsSatisfied(TournamentResult(run)));
    CRewardBunch bunch(1);
    bunch.SetResult(TournamentResult(run));
    bunch.AddPrizeSet(reward);
    ASSERT_EQ(bunch.GetPrizeSets().size(), 1u);
    // Addresses are compared on purpose: the set refers to the tournament's own description and
    // prize record.
    EXPECT_EQ(bunch.GetPrizeSets().front().description, &reward);
    ASSERT_EQ(bunch.GetPrizeSets().front().entries.size(), 1u);
    EXPECT_EQ(bunch.GetPrizeSets().front().entries.front().first, &reward.prizes.front());
    Value out(Value::ValueTypeObject);
    bunch.WriteResult(out);
    EXPECT_EQ(out.ToString(), R"({"score":520})");
    const int32_t gameBalance = Info().GetBalance().game;
    bunch.GrantAll();
    EXPECT_EQ(Info().GetBalance().game, gameBalance + 50);
}

TEST_F(RewardBunchTest, ResultValueOfEachKind)
{
    TournamentResult result(run);
    result.friendsLeftBehind = 4;
    result.place = 12;
    // One result holds all three figures, and the bunch's kind picks the one written: 1 the score,
    // 2 the friends, 3 the place. Kind 0 has no figure and leaves an empty object.
    const struct {
        int32_t kind;
        const char* written;
    } cases[] = {{1, R"({"score":520})"}, {2, R"({"friends_left_behind":4})"}, {3, R"({"place":12})"}, {0, "{}"}};
    for (const auto& c : cases) {
        CRewardBunch bunch(c.kind);
        bunch.SetResult(result);
        EXPECT_EQ(bunch.GetKind(), c.kind);
        EXPECT_EQ(bunch.GetData().ToString(), c.written) << c.kind;
    }
    TournamentResult earlier(run);
    // A result without a run is still accepted for kind 1 and writes a score of 0.
    earlier.current = nullptr;
    CRewardBunch bunch(1);
    bunch.SetResult(earlier);
    EXPECT_EQ(bunch.GetData().ToString(), R"({"score":0})");
}

TEST_F(RewardBunchTest, StickerPrizesShareOneArray)
{
    // Declared before the bunch and so destroyed after it, since the prize set points into this
    // description.
    const RewardDescription twoThenOne = Description(
        R"({"type": 1, "score": 100, "prizes": [{"type": 6, "val": 2}, {"type": 1, "val": 5}, {"type": 6, "val": 1}]})");
    CRewardBunch bunch(1);
    bunch.SetResult(TournamentResult(run));
    bunch.AddPrizeSet(twoThenOne);
    std::vector<std::string> expected;
    for (const auto& entry : bunch.GetPrizeSets().front().entries) {
        if (const auto* stickers = dynamic_cast<const CStickerPrize*>(entry.second.get())) {
            // Sticker numbers count from 0 in the prize and from 1 in the result, so number 0 is
            // written with id 1. The entries follow the order of the prizes.
            for (const auto& [number, count] : stickers->GetStickers())
                expected.push_back(R"({"count":)" + std::to_string(count) + R"(,"id":)" + std::to_string(number + 1) + "}");
        }
    }
    // The seeded draws give two different stickers, then again the first of them.
    ASSERT_EQ(expected.size(), 3u);
    Value out = Value::FromJson(R"({"user_id": 8})");
    bunch.WriteResult(out);
    EXPECT_EQ(out["user_id"].AsInt(), 8);
    EXPECT_EQ(out["score"].AsInt(), 520);
    std::vector<std::string> written;
    for (const Value& sticker : out["stickers"].AsList())
        written.push_back(sticker.ToString());
    EXPECT_EQ(written, expected);
    // The repeated sticker stays as two entries: the array lists what each prize drew, one prize
    // after the other, with no merging between them.
    EXPECT_EQ(std::count(written.begin(), written.end(), written[2]), 2);
}

TEST_F(RewardBunchTest, RecordsWithoutClassAreSkipped)
{
    const game::test::CLogTail tail;
    const RewardDescription mixed = Description(R"({"type": 1, "score": 100, "prizes": [
        {"type": 0, "val": 1}, {"type": 5, "val": 1}, {"type": 3, "data": 2, "val": 1},
        {"type": 7, "val": 1}, {"type": -1, "val": 1}]})");
    CRewardBunch bunch(1);
    bunch.AddPrizeSet(mixed);
    const auto& entries = bunch.GetPrizeSets().front().entries;
    ASSERT_EQ(entries.size(), 1u);
    // The kept prize is paired with the third record, so skipping the two before it must not shift
    // the pairing.
    EXPECT_EQ(entries.front().first, &*std::next(mixed.prizes.begin(), 2));
    EXPECT_EQ(entries.front().second->GetKind(), 3);
    for (const char* kind : {"0", "5", "7", "-1"}) {
        EXPECT_TRUE(tail.Contains(std::string("[tournament][2]: CRewardBunch::AddPrizeSet. Prize type ") + kind
                                  + " has no class\n"))
            << kind;
    }
    bunch.GrantAll();
    EXPECT_EQ(Shop().FindBooster(2)->count, 1);
}

TEST_F(RewardBunchTest, DescriptionsWithoutConditionClassAreNotKept)
{
    // The sample's row of condition kind 0 is gone; the others stay in dictionary order.
    std::vector<int32_t> kinds;
    for (const RewardDescription& reward : tournament->GetRewards())
        kinds.push_back(reward.kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{2, 1, 1, 3}));
    const game::test::CLogTail tail;
    for (const int32_t kind : {0, 4, -1}) {
        RewardDescription description;
        EXPECT_FALSE(description.Load(Value::FromJson(R"({"type": )" + std::to_string(kind) + "}")));
        // A rejected description has a null condition, so Load's return value has to be looked at
        // before the condition is used.
        EXPECT_EQ(description.condition, nullptr);
        EXPECT_TRUE(tail.Contains("[tournament][2]: RewardDescription::Load. Condition type " + std::to_string(kind)
                                  + " has no class\n"))
            << kind;
    }
}

TEST_F(RewardBunchTest, DescriptionsSortByKindThenThreshold)
{
    // Sorts a copy, which leaves the tournament's own rewards in dictionary order.
    std::vector<RewardDescription> rewards(tournament->GetRewards().begin(), tournament->GetRewards().end());
    std::sort(rewards.begin(), rewards.end(), &DescriptionBefore);
    std::vector<std::string> order;
    for (const RewardDescription& reward : rewards)
        order.push_back(std::to_string(reward.kind) + ":" + std::to_string(reward.prizes.size()));
    // 200 (two prizes), 500, friends 5, places 11-50.
    EXPECT_EQ(order, (std::vector<std::string>{"1:2", "1:1", "2:1", "3:1"}));
    EXPECT_EQ(dynamic_cast<const CCheckpointCondition&>(*rewards[0].condition).GetScore(), 200);
    EXPECT_EQ(dynamic_cast<const CFriendsBehindCondition&>(*rewards[2].condition).GetCount(), 5);
}

// The section may drop the dictionaries while a window still holds an unclaimed bunch.
TEST_F(RewardBunchTest, BunchKeepsItsTournament)
{
    auto bunch = std::make_shared<CRewardBunch>(1);
    bunch->SetResult(TournamentResult(run));
    bunch->AddPrizeSet(RewardAt(*tournament, 2));
    // The weak pointer watches without owning. Once the run and the fixture have let go, the bunch
    // is the last owner; its pointers into the tournament stay valid until it is destroyed, and
    // the final check shows that nothing else held on.
    const std::weak_ptr<CTournamentInfo> watched = tournament;
    run.SetTournament(nullptr);
    tournament.reset();
    EXPECT_FALSE(watched.expired());
    const PrizeSet& set = bunch->GetPrizeSets().front();
    EXPECT_EQ(set.description->kind, 1);
    EXPECT_EQ(dynamic_cast<const CCheckpointCondition&>(*set.description->condition).GetScore(), 200);
    ASSERT_EQ(set.entries.size(), 2u);
    EXPECT_EQ(set.entries.front().first->data, 2);
    Value out(Value::ValueTypeObject);
    bunch->WriteResult(out);
    EXPECT_EQ(out["score"].AsInt(), 520);
    bunch.reset();
    EXPECT_TRUE(watched.expired());
}

} // namespace
} // namespace game::tournament
