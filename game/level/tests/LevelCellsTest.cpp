// The goal cells as the briefing base fills them, and the booster cells' counts, backs and
// lock, on the cells' templates in "game_briefing".
#include "BriefingTestSupport.h"

#include "game/app/GameAccessors.h"
#include "game/level/LevelCells.h"
#include "game/level/LevelGoal.h"
#include "game/profile/ClientShop.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/WidgetPath.h"
#include "game/ui/tests/DialogTestSupport.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using test::IsHiddenWidget;
using test::Part;
using test::PictureOfPart;
using test::TextOf;
using ui::test::PictureOf;

// Takes the widget by name inside the given root, so the same part name can be asked of each cell
// in turn.
bool Hidden(zj::gui::CBaseWidget& root, const std::string& name)
{
    return IsHiddenWidget(Part(root, name));
}

// Builds a fresh briefing window for each test and looks up its three goal cells. The tests drive
// the cells either through the window, which spreads goals over them, or directly through one
// cell.
class GoalCellTest : public test::CBriefingTest {
protected:
    void SetUp() override
    {
        CBriefingTest::SetUp();
        // A fatal assertion in the base set-up returns only from that function, so it has to be
        // checked again here before the window is built.
        ASSERT_FALSE(HasFatalFailure());
        briefing = zj::misc::CRefPtr<test::CTestBriefing>(new test::CTestBriefing("briefing_gap"));
        cells = FindGoalCells("/level_info/goal", briefing.get());
        ASSERT_EQ(cells.size(), 3u);
    }
    void TearDown() override
    {
        // The window goes before the base tear-down, so it is released while what the base set up
        // still stands. The pointers in cells must not be used after this.
        briefing.reset();
        CBriefingTest::TearDown();
    }
    // Sets the completion flag by hand without moving the value, so a goal can be complete at 0 of
    // 4. The cells are thus tested on the flag alone.
    static LevelGoal Goal(int type, int target, bool complete)
    {
        LevelGoal goal(1, type, target, 0);
        goal.complete = complete;
        return goal;
    }

    zj::misc::CRefPtr<test::CTestBriefing> briefing;
    // Plain pointers into the window's widgets, valid only as long as briefing holds the window.
    std::vector<CGoalCell*> cells;
};

TEST_F(GoalCellTest, TargetsFillTheCellsInOrderAndClearTheRest)
{
    // Each pair is a goal type and its target. The same type may appear twice, each cell taking
    // its own number, and two pairs for three cells leave the last one to be cleared.
    briefing->ShowGoalTargets({{5, 12}, {5, 3}});
    const char* texts[] = {"Collect 12 eggs", "Collect 3 eggs"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(PictureOfPart(*cells[i], "goal_image"), "egg_goal");
        EXPECT_EQ(TextOf(Part(*cells[i], "value")), texts[i]);
        EXPECT_EQ(PictureOfPart(*cells[i], "back"), "start_back");
        EXPECT_TRUE(Hidden(*cells[i], "cross"));
        EXPECT_TRUE(Hidden(*cells[i], "tick"));
        EXPECT_FALSE(Hidden(*cells[i], "white_goal_circle"));
    }
    EXPECT_TRUE(Hidden(*cells[2], "white_goal_circle"));
    EXPECT_TRUE(Hidden(*cells[2], "value"));
}

TEST_F(GoalCellTest, AGoalTextWithoutAPlaceholderIsShownUnchanged)
{
    // The text of type 6 has no place for a number, so the target 12 must not show up anywhere in
    // it.
    cells[0]->SetGoal(6, 12);
    EXPECT_EQ(TextOf(Part(*cells[0], "value")), "Feed the cows");
}

// A text that is not empty wins over the completion flag: the complete goal with "x" gets the
// neutral start back and neither mark. With an empty or null text the flag chooses between tick
// and cross, and the back with it.
TEST_F(GoalCellTest, LevelGoalsShowTheirStateByTextAndCompletion)
{
    const struct {
        const char* name;
        bool complete;
        const char* text;
        const char* back;
        bool cross;
        bool tick;
    } cases[] = {
        {"complete", true, "", "complete_back", false, true},
        {"incomplete", false, "", "incomplete_back", true, false},
        {"with a text", true, "x", "start_back", false, false},
        {"null text reads as empty", false, nullptr, "incomplete_back", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<LevelGoal> goals = {Goal(5, 4, c.complete)};
        // The window is shared by all the cases, so each call must also undo the marks of the one
        // before: going from complete to incomplete puts the tick out and brings the cross up.
        briefing->ShowLevelGoals(goals, c.text);
        CGoalCell& cell = *cells[0];
        EXPECT_EQ(PictureOfPart(cell, "back"), c.back);
        EXPECT_EQ(!Hidden(cell, "cross"), c.cross);
        EXPECT_EQ(!Hidden(cell, "tick"), c.tick);
        EXPECT_FALSE(Hidden(cell, "white_goal_circle"));
        EXPECT_FALSE(Hidden(cell, "goal_image"));
        EXPECT_EQ(PictureOfPart(cell, "goal_image"), "egg_goal");
        EXPECT_FALSE(Hidden(cell, "value"));
        EXPECT_EQ(TextOf(Part(cell, "value")), "Collect 4 eggs");
    }
}

TEST_F(GoalCellTest, CellsBeyondTheGoalsAreLockedAndTooFewCellsShowNothing)
{
    // Two goals for three cells: the third is locked, which hides its parts, not just its text.
    briefing->ShowLevelGoals({Goal(5, 4, true), Goal(5, 6, false)}, "");
    CGoalCell& spare = *cells[2];
    EXPECT_EQ(PictureOfPart(spare, "back"), "locked_back");
    for (const char* part : {"white_goal_circle", "goal_image", "value", "cross", "tick"})
        EXPECT_TRUE(Hidden(spare, part)) << part;
    EXPECT_EQ(TextOf(Part(*cells[1], "value")), "Collect 6 eggs");

    zj::misc::CRefPtr<test::CTestBriefing> small(new test::CTestBriefing("briefing_one_cell"));
    const std::vector<CGoalCell*> one = FindGoalCells("/level_info/goal", small.get());
    ASSERT_EQ(one.size(), 1u);
    // With two goals and one cell nothing is filled, not even the first goal. A complete goal
    // would have hidden the cross, so the visible cross and the empty value show that the cell was
    // left alone.
    small->ShowLevelGoals({Goal(5, 4, true), Goal(5, 6, false)}, "");
    EXPECT_EQ(PictureOfPart(*one[0], "back"), "px");
    EXPECT_EQ(TextOf(Part(*one[0], "value")), "");
    EXPECT_FALSE(Hidden(*one[0], "cross"));
}

// ---- Booster cells -------------------------------------------------------------------------

class BoosterCellTest : public test::CBriefingTest {
protected:
    void SetUp() override
    {
        CBriefingTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // Gives the shop a booster 2, the record that Own changes and the cell reads.
        ReadShop(R"({"shops": {"accelerators": [{"id": 2, "price": 8}]}})");
        ASSERT_FALSE(HasFatalFailure());
        window = zj::misc::CRefPtr<test::CTestBriefing>(new test::CTestBriefing("briefing_gap"));
        const std::vector<CBoosterPetCell*> found = FindBoosterPetCells("/booster_buttons//booster_animal", window.get());
        ASSERT_EQ(found.size(), 1u);
        cell = found.front();
    }
    void TearDown() override
    {
        window.reset();
        CBriefingTest::TearDown();
    }
    // Changes only the shop's record. A cell shows the new count after SetBooster or Refresh, not
    // by itself.
    void Own(int32_t count)
    {
        profile::ShopBooster* booster = GetShopClient()->FindBooster(2);
        ASSERT_NE(booster, nullptr);
        booster->count = count;
    }
    // The colour's alpha, 0 to 255.
    int ImageAlpha() { return Part(*cell, "booster_animal_image")->GetColor().a; }

    zj::misc::CRefPtr<test::CTestBriefing> window;
    // Points into window, which must outlive its use.
    CBoosterPetCell* cell = nullptr;
};

TEST_F(BoosterCellTest, AnOwnedBoosterShowsItsCountAndAnEmptyOneFades)
{
    Own(3);
    cell->SetBooster(2);
    EXPECT_EQ(cell->GetKind(), CBoosterPetCell::kBooster);
    EXPECT_EQ(cell->GetId(), 2);
    EXPECT_EQ(PictureOfPart(*cell, "booster_animal_image"), "booster_2_icon");
    EXPECT_EQ(TextOf(Part(*cell, "counter")), "x3");
    EXPECT_EQ(PictureOfPart(*cell, "back"), "normal_back");
    EXPECT_FALSE(Hidden(*cell, "button_light"));
    EXPECT_EQ(ImageAlpha(), 255);

    // Sets the shown count without touching the shop, where 3 are still owned. At 0 the picture
    // fades from alpha 255 to 127, about half.
    cell->SetCount(0);
    EXPECT_EQ(TextOf(Part(*cell, "counter")), "x0");
    EXPECT_EQ(PictureOfPart(*cell, "back"), "empty_back");
    EXPECT_EQ(ImageAlpha(), 127);
    EXPECT_FALSE(Hidden(*cell, "button_light")) << "the light is never put out here";

    // Refresh reads the shop again, so the 5 replaces the 0 set by hand above.
    Own(5);
    cell->Refresh();
    EXPECT_EQ(TextOf(Part(*cell, "counter")), "x5");
}

TEST_F(BoosterCellTest, APetShowsItsIconAndOwnedCount)
{
    profile::ShopAnimal* pet = GetShopClient()->FindAnimal(5);
    ASSERT_NE(pet, nullptr);
    // The owned count is written before SetPet, which takes it over into the counter.
    pet->count = 2;
    cell->SetPet(5);
    EXPECT_EQ(cell->GetKind(), CBoosterPetCell::kPet);
    EXPECT_EQ(PictureOfPart(*cell, "booster_animal_image"), "pet_5_icon");
    EXPECT_EQ(TextOf(Part(*cell, "counter")), "x2");
}

TEST_F(BoosterCellTest, ALockedCellHidesItsCounterAndIsDisabled)
{
    Own(3);
    cell->SetBooster(2);
    // Locking a cell that already holds booster 2 also drops its kind, which leaves Refresh
    // nothing to show again.
    cell->SetLocked();
    EXPECT_EQ(cell->GetKind(), CBoosterPetCell::kNone);
    EXPECT_EQ(PictureOfPart(*cell, "back"), "locked_back");
    EXPECT_TRUE(Hidden(*cell, "plus_btn"));
    EXPECT_TRUE(Hidden(*cell, "counter"));
    // Looks at this one bit only, so other flags may be set or clear.
    EXPECT_NE(cell->GetFlags() & 2u, 0u);
    // Refresh of a locked cell changes nothing.
    cell->Refresh();
    EXPECT_EQ(PictureOfPart(*cell, "back"), "locked_back");
}

// A counter text from the layout and what it must show for a count of 3.
struct CounterCase {
    const char* name;
    const char* format;
    const char* shown;
};

// GoogleTest finds this by the argument's type and prints the case's name in failure messages
// instead of raw bytes.
void PrintTo(const CounterCase& c, std::ostream* os)
{
    *os << c.name;
}

class BoosterCounterTest : public test::CBriefingTest, public testing::WithParamInterface<CounterCase> {
protected:
    // Runs before SetUp, so the text is in place by the time the base fixture prepares the test.
    BoosterCounterTest() { boosterCounterText = GetParam().format; }
};

TEST_P(BoosterCounterTest, TheCounterFillsItsLayoutTextLiterally)
{
    zj::misc::CRefPtr<test::CTestBriefing> window(new test::CTestBriefing("briefing_gap"));
    const std::vector<CBoosterPetCell*> found = FindBoosterPetCells("/booster_buttons//booster_animal", window.get());
    ASSERT_EQ(found.size(), 1u);
    // No booster or pet is set first: the count alone is enough to fill the text.
    found.front()->SetCount(3);
    EXPECT_EQ(TextOf(Part(*found.front(), "counter")), GetParam().shown);
}

// A text without a mark is replaced as a whole, so "7" becomes "3". In the last case "3 " and the
// 47 digits would make 49 characters, of which 40 stay: the first two and 38 digits. The names
// become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, BoosterCounterTest,
    testing::Values(CounterCase{"Placeholder", "x%d", "x3"}, CounterCase{"NoPlaceholder", "7", "3"},
        CounterCase{"OtherDirectivesStayText", "%s %d", "%s 3"},
        CounterCase{"CutToFortyCharacters", "%d 12345678901234567890123456789012345678901234567",
            "3 12345678901234567890123456789012345678"}),
    [](const testing::TestParamInfo<CounterCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace game
