/*
 * Checks how a level goal takes its type from the configuration and how reports move it. The
 * fixture writes a small goals.config before each test, and the goals are then made by type
 * number. A goal to reach is completed by arriving at its target, while a limit counts as complete
 * from the start and breaks once its value passes the target. The table test brings a goal to a
 * starting value, clears its changed flag, runs the steps and compares the outcome.
 */
#include "FarmTestSupport.h"

#include "game/level/LevelGoal.h"

#include <functional>
#include <string>
#include <vector>

namespace game {
namespace {

class LevelGoalTest : public test::CFarmTest {
protected:
    void SetUp() override
    {
        test::CFarmTest::SetUp();
        // The last four entries hold nothing but an id, so their being limits can only follow from
        // the type number.
        WriteProjectFile("goals.config", R"({"list": [{"id": 7, "text": 1201, "icon": "goal_eggs"},
            {"id": 28, "text": 1228, "icon": "goal_lost"}, {"id": 29}, {"id": 34}, {"id": 36}, {"id": 37}]})");
    }
};

TEST_F(LevelGoalTest, ConfigGivesIdTextIconAndKind)
{
    LevelGoal eggs(1, 7, 10, 0);
    EXPECT_EQ(eggs.GetTypeId(), 7);
    EXPECT_EQ(eggs.GetTextId(), 1201);
    EXPECT_STREQ(static_cast<const char*>(eggs.GetIcon().GetData()), "goal_eggs");
    EXPECT_TRUE(eggs.IsReachGoal());
    EXPECT_FALSE(eggs.IsComplete());
    EXPECT_EQ(eggs.value, 0);
    EXPECT_FALSE(eggs.IsChanged());

    for (int limit : {28, 29, 34, 36, 37}) {
        LevelGoal goal(2, limit, 3, 0);
        EXPECT_FALSE(goal.IsReachGoal()) << limit;
        EXPECT_TRUE(goal.IsComplete()) << limit;
    }

    // A type the configuration lacks: nothing to show, a goal to reach that no report names.
    LevelGoal unknown(3, 99, 5, 4);
    EXPECT_EQ(unknown.GetTypeId(), 0);
    EXPECT_EQ(unknown.GetTextId(), 0);
    EXPECT_EQ(unknown.GetIcon().GetLength(), 0u);
    EXPECT_TRUE(unknown.IsReachGoal());
    EXPECT_EQ(unknown.extra, 4);

    // The order does not follow the index: eggs has 1 and both others have more, yet it stands
    // before type 28 and not before the unknown goal, whose type reads as 0.
    EXPECT_TRUE(eggs.IsBefore(LevelGoal(4, 28, 1, 0)));
    EXPECT_FALSE(eggs.IsBefore(unknown));
}

struct GoalCase {
    const char* name;
    int type;
    int target;
    int start; // the value reached by AddValue before the steps
    std::function<void(LevelGoal&)> steps;
    int value;
    bool complete;
    int shown;
    bool changed;
};

TEST_F(LevelGoalTest, ReportsMoveValueCompletionAndShownValue)
{
    // The value itself is not capped: 4+4+4 gives 12 while the shown value stops at 10. Taking 5
    // from 12 reopens the goal only when re-evaluation is asked for. SubtractValue can mend a
    // broken limit, 3 minus 1 being within 2, but SetValue leaves it broken even at 0.
    const std::vector<GoalCase> cases = {
        {"reach 10 by 4+4+4", 7, 10, 0,
            [](LevelGoal& g) {
                g.AddValue(4);
                g.AddValue(4);
                g.AddValue(4);
            },
            12, true, 10, true},
        {"limit 2 by 1+1 still met", 28, 2, 0,
            [](LevelGoal& g) {
                g.AddValue(1);
                g.AddValue(1);
            },
            2, true, 2, true},
        {"limit 2 broken by a third", 28, 2, 2, [](LevelGoal& g) { g.AddValue(1); }, 3, false, 2, true},
        {"reach 12/10 minus 5 re-evaluated", 7, 10, 12, [](LevelGoal& g) { g.SubtractValue(5, true); }, 7, false,
            7, true},
        {"reach 12/10 minus 5 kept", 7, 10, 12, [](LevelGoal& g) { g.SubtractValue(5, false); }, 7, true, 10,
            true},
        {"limit 3/2 minus 1 re-evaluated", 28, 2, 3, [](LevelGoal& g) { g.SubtractValue(1, true); }, 2, true, 2,
            true},
        {"limit 1/2 minus 1 re-evaluated, still met", 28, 2, 1, [](LevelGoal& g) { g.SubtractValue(1, true); }, 0,
            true, 0, false},
        {"complete reach set lower", 7, 10, 12, [](LevelGoal& g) { g.SetValue(3); }, 3, true, 10, false},
        {"open reach set to target", 7, 10, 2, [](LevelGoal& g) { g.SetValue(10); }, 10, true, 10, false},
        {"broken limit set to 0", 28, 2, 3, [](LevelGoal& g) { g.SetValue(0); }, 0, false, 2, false},
        {"met limit set over", 28, 2, 0, [](LevelGoal& g) { g.SetValue(5); }, 5, false, 2, false},
        {"complete reach gains more, not moved", 7, 10, 10, [](LevelGoal& g) { g.AddValue(1); }, 11, true, 10,
            false},
        {"broken limit gains more, not moved", 28, 2, 3, [](LevelGoal& g) { g.AddValue(1); }, 4, false, 2, false},
    };
    for (const GoalCase& c : cases) {
        LevelGoal goal(1, c.type, c.target, 0);
        if (c.start != 0)
            goal.AddValue(c.start);
        // Reaching the start value may mark the goal as changed, so the flag is cleared to show
        // only what the steps did.
        goal.ClearChanged();
        c.steps(goal);
        EXPECT_EQ(goal.value, c.value) << c.name;
        EXPECT_EQ(goal.IsComplete(), c.complete) << c.name;
        EXPECT_EQ(goal.GetShownValue(), c.shown) << c.name;
        EXPECT_EQ(goal.IsChanged(), c.changed) << c.name;
    }
}

} // namespace
} // namespace game
