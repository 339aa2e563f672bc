/*
 * Checks the three kinds of reward condition: a score checkpoint (1), friends left behind (2) and
 * a range of places (3). Conditions are made by the factory, loaded from a small JSON element and
 * asked about a TournamentResult built from a running tournament, whose fields the tests overwrite
 * where a leaderboard would be needed. The last test reads their texts and needs a started
 * application for its strings.
 */
#include "game/tournament/Conditions.h"

#include "TournamentTestHost.h"
#include "game/app/Value.h"
#include "game/tournament/CurrentTournamentData.h"
#include "game/tournament/RewardFactory.h"
#include "game/tournament/TournamentResult.h"
#include "game/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace game::tournament {
namespace {

// The kind comes from the argument, not from the element's "type", so elements may leave that key
// out. An unknown kind gives null, which the parameterized tests assert against before use.
std::unique_ptr<CRewardConditionBase> Loaded(int32_t kind, const std::string& element)
{
    std::unique_ptr<CRewardConditionBase> condition = RewardFactory::GetInstance().CreateCondition(kind);
    if (condition)
        condition->Load(Value::FromJson(element));
    return condition;
}

// A running tournament whose best score before the last game was previous and after it
// best.
struct ScoredRun {
    // The loaded best becomes the previous best when the game's score is added. The score has to
    // be at least previous, since a lower one would leave the best where it was.
    ScoredRun(int32_t previous, int32_t best)
    {
        data.Load(Value::FromJson(R"({"id": 3, "best_score": )" + std::to_string(previous) + "}"));
        data.AddGameScore(best);
    }
    // A TournamentResult points to this object, so the run has to outlive the result made from it.
    CCurrentTournamentData data;
};

struct CheckpointCase {
    int32_t previous;
    int32_t best;
    bool satisfied;
};

class CheckpointTest : public testing::TestWithParam<CheckpointCase> {};

// Only a checkpoint newly reached in this game counts.
TEST_P(CheckpointTest, CountsOnlyWhenNewlyReached)
{
    const auto condition = Loaded(CCheckpointCondition::kKind, R"({"type": 1, "score": 500})");
    ASSERT_NE(condition, nullptr);
    const ScoredRun run(GetParam().previous, GetParam().best);
    // Makes sure the setup produced the intended previous best; otherwise the expectation below
    // would judge a different case.
    ASSERT_EQ(run.data.GetPreviousBestScore(), GetParam().previous);
    EXPECT_EQ(condition->IsSatisfied(TournamentResult(run.data)), GetParam().satisfied);
}

// Against the checkpoint of 500: 400 to 520 crosses it, 500 to 600 had reached it before, 499
// falls one short, and landing exactly on 500 counts.
INSTANTIATE_TEST_SUITE_P(Scores, CheckpointTest,
                         testing::Values(CheckpointCase{400, 520, true}, CheckpointCase{500, 600, false},
                                         CheckpointCase{400, 499, false}, CheckpointCase{0, 500, true}));

TEST(ConditionTest, CheckpointWithoutRunningTournamentIsNotMet)
{
    const auto condition = Loaded(CCheckpointCondition::kKind, R"({"score": 500})");
    const ScoredRun run(400, 520);
    TournamentResult result(run.data);
    // The scores 400 and 520 would meet the checkpoint, so only the absent running tournament can
    // make it fail.
    result.current = nullptr;
    EXPECT_FALSE(condition->IsSatisfied(result));
}

// In friends and place, -1 stands for a result that is not known.
struct PlaceCase {
    int32_t kind;
    const char* element;
    int32_t friends;
    int32_t place;
    bool satisfied;
};

class LeaderboardConditionTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(LeaderboardConditionTest, ComparesTheResult)
{
    const auto condition = Loaded(GetParam().kind, GetParam().element);
    ASSERT_NE(condition, nullptr);
    const ScoredRun run(0, 0);
    TournamentResult result(run.data);
    result.friendsLeftBehind = GetParam().friends;
    result.place = GetParam().place;
    EXPECT_EQ(condition->IsSatisfied(result), GetParam().satisfied);
}

constexpr const char* kTopTen = R"({"type": 3, "position_from": 1, "position_to": 10})";
constexpr const char* kNoFriends = R"({"type": 2, "friends_left_behind": 0})";

// Both ends of the range 1 to 10 belong to it. An unknown place fails whatever the friends say,
// and a threshold of 0 friends is met by 0 but not by the unknown -1. An empty element gives the
// range 0 to 0, which holds place 0 and not 1.
INSTANTIATE_TEST_SUITE_P(Places, LeaderboardConditionTest,
                         testing::Values(PlaceCase{3, kTopTen, -1, 1, true}, PlaceCase{3, kTopTen, -1, 10, true},
                                         PlaceCase{3, kTopTen, -1, 11, false}, PlaceCase{3, kTopTen, 5, -1, false},
                                         PlaceCase{2, kNoFriends, -1, 1, false}, PlaceCase{2, kNoFriends, 0, -1, true},
                                         // Thresholds without keys read 0.
                                         PlaceCase{3, "{}", -1, 0, true}, PlaceCase{3, "{}", -1, 1, false}));

TEST(ConditionTest, FactoryMakesOnlyTheKnownKinds)
{
    for (const int32_t kind : {0, 4, -1, 1000000}) {
        EXPECT_EQ(RewardFactory::GetInstance().CreateCondition(kind), nullptr) << kind;
    }
    for (const int32_t kind : {1, 2, 3}) {
        const auto condition = RewardFactory::GetInstance().CreateCondition(kind);
        ASSERT_NE(condition, nullptr) << kind;
        EXPECT_EQ(condition->GetKind(), kind);
    }
    EXPECT_EQ(&RewardFactory::GetInstance(), &RewardFactory::GetInstance());
}

TEST(ConditionTest, IsBeforeComparesTheFirstThresholds)
{
    const auto low = Loaded(1, R"({"score": 200})");
    const auto high = Loaded(1, R"({"score": 500})");
    // With position_to at 1, the last expectation holds only if position_from, 300, is the value
    // compared with 200.
    const auto places = Loaded(3, R"({"position_from": 300, "position_to": 1})");
    EXPECT_TRUE(low->IsBefore(*high));
    EXPECT_FALSE(high->IsBefore(*low));
    EXPECT_FALSE(low->IsBefore(*low));
    // Kinds are not looked at: a first place of 300 is after a score of 200.
    EXPECT_TRUE(low->IsBefore(*places));
}

// The texts through the strings of a running application.
class DescribeTest : public ui::test::CUiTest {};

TEST_F(DescribeTest, ThresholdsInTheRulesText)
{
    AddStrings({{1337, "Reach %d points"}});
    Start();
    // The expected "12 000" depends on this separator, so a different one stops the test here.
    ASSERT_EQ(app->GetThousandSeparator(), u' ');
    EXPECT_EQ(Loaded(1, R"({"score": 12000})")->Describe(), u"Reach 12 000 points");
    EXPECT_EQ(Loaded(2, R"({"friends_left_behind": 5})")->Describe(), u"Reach 5 points");
    // A range of places is written as plain numbers: no rules text, no thousand separator in 1200,
    // and a negative end keeps its sign after the dash.
    EXPECT_EQ(Loaded(3, R"({"position_from": 11, "position_to": 50})")->Describe(), u"11-50");
    EXPECT_EQ(Loaded(3, R"({"position_from": 1200, "position_to": -1})")->Describe(), u"1200--1");
}

} // namespace
} // namespace game::tournament
