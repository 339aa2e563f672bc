// The mission model over the profile's sections: construction, start, the discount roll,
// goal reports, money, score, transport times and the start buildings.
#include "LevelModelTestSupport.h"

#include "engine/res/KeyStringValue.h"
#include "game/level/Aim.h"
#include "game/level/LevelStatisticsProxy.h"
#include "platform/crt/Rand.h"

#include <string>
#include <vector>

namespace game::test {
namespace {

using Strings = std::vector<std::string>;

// The models are built but not started, so the scene, state and earlier stars must be ready after
// construction. Missions 1 and 3 share a scene, so the scene name can't be worked out from the
// mission number.
TEST_F(CLevelModelTest, ConstructionTakesTheDescriptionAndTheStoredStars)
{
    Load();
    const struct {
        int32_t mission;
        const char* scene;
        const char* state;
        int32_t starsBefore;
    } cases[] = {
        {1, "Game_01", "initial", 3},
        {3, "Game_01", "", 2},
        {4, "Game_03", "", 0},
        {5, "Game_012", "", 0},
    };
    for (const auto& c : cases) {
        const CMissionLevelModel model(c.mission);
        EXPECT_EQ(Text(model.GetSceneName()), c.scene) << c.mission;
        EXPECT_EQ(model.GetStartState(), c.state) << c.mission;
        EXPECT_EQ(model.WasCompletedBefore(), c.starsBefore) << c.mission;
        EXPECT_NE(model.GetLevelInfo(), nullptr) << c.mission;
    }
}

// An undescribed mission and a model made without an application read as an empty level.
void ExpectEmptyLevel(CMissionLevelModel& model)
{
    // Started first, so that the empty answers below also hold after a start that had nothing to
    // read.
    model.Start();
    EXPECT_EQ(model.GetLevelInfo(), nullptr);
    EXPECT_EQ(model.GetLevelDuration(), 0.0f);
    EXPECT_TRUE(model.GetGoals().empty());
    // With no goals there is none left open, so the level counts as complete.
    EXPECT_TRUE(model.AreGoalsComplete());
    EXPECT_EQ(model.GetMoney(), 0);
    EXPECT_EQ(model.GetStartGrass(), 0);
    EXPECT_EQ(model.GetMultiplier(), 0);
    EXPECT_EQ(Text(model.GetSceneName()), "Game_00");
    EXPECT_FALSE(model.HasAirplane());
    EXPECT_TRUE(model.GetPetIds().empty());
    EXPECT_TRUE(model.GetBuildingPositions().empty());
    EXPECT_EQ(model.GetDiscount(), nullptr);
    EXPECT_EQ(model.GetCarTripTime(1), 0.0f);
    std::list<StartBuilding> buildings;
    model.GetStartBuildings(buildings);
    EXPECT_TRUE(buildings.empty());
    // Play time and a win are reported on a level of zero duration, and must neither fail nor earn
    // a star.
    model.AddPlayTime(5000);
    model.OnWin(0);
    EXPECT_EQ(model.GetStars(), 0);
}

TEST_F(CLevelModelTest, AnUndescribedMissionIsAnEmptyLevel)
{
    Load();
    CMissionLevelModel model(99);
    ExpectEmptyLevel(model);
}

// A plain TEST without the fixture, so no application is set up and the model has no profile or
// shop to ask.
TEST(LevelModelWithoutApplicationTest, IsAnEmptyLevel)
{
    CMissionLevelModel model(9);
    ExpectEmptyLevel(model);
    EXPECT_FALSE(model.CanGoToNextLevel());
    EXPECT_FALSE(model.IsAnimalAvailable(2));
}

// Follows one start of mission 4 through everything it fills. The finish button comes first and
// the play button last, and only play is highlighted.
TEST_F(CLevelModelTest, StartFillsMoneyGoalsTitleButtonsAndTheProxy)
{
    Load();
    const auto model = Started(4);
    EXPECT_EQ(model->GetMoney(), 40);
    EXPECT_EQ(model->GetStartGrass(), 5);
    ASSERT_EQ(model->GetGoals().size(), 2u);
    EXPECT_EQ(model->GetGoals()[0].index, 1);
    EXPECT_EQ(model->GetGoals()[0].GetTypeId(), 7);
    EXPECT_EQ(model->GetGoals()[0].GetTarget(), 5);
    EXPECT_EQ(model->GetGoals()[1].index, 2);
    EXPECT_EQ(model->GetGoals()[1].GetTypeId(), 28);
    EXPECT_EQ(model->GetTitle(), u"Level 4");
    ASSERT_EQ(model->GetButtons().size(), 2u);
    const BriefingButton& finish = model->GetButtons().front();
    const BriefingButton& play = model->GetButtons().back();
    EXPECT_EQ(Text(finish.name), "finish");
    EXPECT_EQ(finish.text, u"$43");
    EXPECT_EQ(finish.background, "blue_back");
    EXPECT_EQ(finish.highlighted, 0);
    EXPECT_EQ(Text(play.name), "play");
    EXPECT_EQ(play.text, u"$1272");
    EXPECT_EQ(play.background, "green_back");
    EXPECT_EQ(play.highlighted, 1);
    // Taking the lines also empties the record, on which the check for mission 1 at the end
    // relies.
    EXPECT_EQ(TakeLines(), Strings{"Initial player place: 0"});
    EXPECT_TRUE(model->GetStatistics()->IsEnabled());
    EXPECT_EQ(model->GetStatistics()->GetLevelId(), 4);
    // The widget points at the goal inside the model's own list and holds no copy, as the address
    // check below shows. Growing or replacing that list while the widget lives would leave it with
    // a dangling pointer.
    const zj::misc::CRefPtr<ui::CWidget> aim(model->CreateGoalWidget(model->GetGoals()[1]));
    ASSERT_NE(dynamic_cast<CAim*>(aim.get()), nullptr);
    EXPECT_EQ(static_cast<CAim*>(aim.get())->GetGoal(), &model->GetGoals()[1]);
    TutorialList tutorials;
    EXPECT_TRUE(model->GetAvailableTutorials(tutorials).empty());

    // The first mission asks for no place.
    Started(1);
    EXPECT_EQ(TakeLines(), Strings{});
}

// The statistics proxy exists from construction but stays disabled until Start, so the report sent
// through it here reaches nobody.
TEST_F(CLevelModelTest, AModelThatNeverStartsReportsNothing)
{
    Load();
    CMissionLevelModel model(4);
    EXPECT_FALSE(model.GetStatistics()->IsEnabled());
    model.GetStatistics()->ReportStageStatistics(2);
    EXPECT_EQ(statistics.calls, Strings{});
}

// Each pair is a title text and the title that mission 4 must show for it.
class LevelTitleTest : public CLevelModelTest, public testing::WithParamInterface<std::pair<const char*, const char16_t*>> {};

TEST_P(LevelTitleTest, ReplacesTheFirstNumberMarkAsText)
{
    // Chosen before Load, so that the mission starts with this case's text.
    titleText = GetParam().first;
    Load();
    EXPECT_EQ(Started(4)->GetTitle(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Titles, LevelTitleTest,
    testing::Values(std::make_pair("Level %d", u"Level 4"), std::make_pair("Level", u"Level"),
        std::make_pair("%d of %d", u"4 of %d"), std::make_pair("Level %s %d", u"Level %s 4")));

TEST_F(CLevelModelTest, TheDiscountRollsByChanceOverWhatThePlayerLacks)
{
    // The player owns booster 4 and pet 2, so booster 2 and the service pets used below are still
    // lacking.
    Load(R"({"levels": {"ids": [1], "stars": [3]},
        "purchased_items": {"accelerators": [{"dict_id": 4, "count": 2}], "animals": [{"dict_id": 2, "count": 1}]}})");
    // Chance 0 never rolls.
    for (int attempt = 0; attempt < 20; ++attempt)
        EXPECT_EQ(Started(6)->GetDiscount(), nullptr);
    // Chance 1 with booster 2 unowned.
    const auto booster = Started(7);
    ASSERT_NE(booster->GetDiscount(), nullptr);
    EXPECT_EQ(booster->GetDiscount()->kind, LevelDiscount::kBooster);
    EXPECT_EQ(booster->GetDiscount()->itemId, 2);
    EXPECT_FLOAT_EQ(booster->GetDiscount()->fraction, 0.25f);
    // A second roll changes nothing.
    booster->SetDiscount({LevelDiscount::kBooster, 4, 0.5f});
    // Booster 4 is owned and could not be drawn, and mission 7 has a chance of 1. Finding 4
    // afterwards therefore means that a discount already set stops the roll.
    booster->RollBoosterDiscount();
    EXPECT_EQ(booster->GetDiscount()->itemId, 4);
    // Booster 4 and service pet 5 are owned: no candidate.
    EXPECT_EQ(Started(9)->GetDiscount(), nullptr);

    // Booster 2 and service pet 6, both unowned: the second draw picks.
    platform::crt::srand(7);
    // Skips the first number, which the roll spends on the chance before it picks an item.
    platform::crt::rand();
    // With two candidates the remainder is the position in the list: 0 for the booster, 1 for the
    // pet.
    const bool petPicked = platform::crt::rand() % 2 == 1;
    // The same seed again makes the model draw the numbers just foreseen. Another draw during the
    // start, ahead of the roll, would shift them and break this test.
    platform::crt::srand(7);
    const auto either = Started(8);
    ASSERT_NE(either->GetDiscount(), nullptr);
    EXPECT_EQ(either->GetDiscount()->kind, petPicked ? LevelDiscount::kServicePet : LevelDiscount::kBooster);
    EXPECT_EQ(either->GetDiscount()->itemId, petPicked ? 6 : 2);
}

TEST_F(CLevelModelTest, GoalReportsCompleteGoalsAndSendTheEventOnce)
{
    Load();
    const auto model = Started(4);
    // Two goals share type 7, so a single report has to move both.
    model->GetGoals() = {LevelGoal(1, 7, 5, 0), LevelGoal(2, 7, 5, 0), LevelGoal(3, 1, 10, 0)};
    int completions = 0;
    const auto handler = model->Subscribe(CLevelModel::kEventGoalCompleted, [&](const EventObject&) { ++completions; }, false);
    // Both goals go from 0 to 5 of 5 in this one call, yet the event is sent once for the report
    // and not once for each goal.
    model->AddGoalValue(7, 5);
    EXPECT_TRUE(model->GetGoals()[0].IsComplete());
    EXPECT_TRUE(model->GetGoals()[1].IsComplete());
    EXPECT_FALSE(model->AreGoalsComplete());
    EXPECT_EQ(completions, 1);
    // The changed flags tell the HUD which goals this report moved.
    EXPECT_TRUE(model->GetGoals()[0].IsChanged());
    // Both goals are complete already, so going past the target sends no second event.
    model->AddGoalValue(7, 1);
    EXPECT_EQ(completions, 1);
    // A report of another type clears the flags it did not move.
    model->AddGoalValue(1, 4);
    EXPECT_FALSE(model->GetGoals()[0].IsChanged());
    EXPECT_EQ(model->GetGoals()[2].value, 4);
    // Type 0 (a goal without a configuration) never matches.
    model->AddGoalValue(0, 100);
    EXPECT_EQ(model->GetGoals()[2].value, 4);
    EXPECT_EQ(completions, 1);
}

TEST_F(CLevelModelTest, SubtractionsReachOnlyTheLoweredTypes)
{
    Load();
    const auto model = Started(4);
    std::vector<LevelGoal>& goals = model->GetGoals();
    // Types 1, 2 and 6 stand at 8 of 10 after the loop and are open, while type 37 is a limit of
    // 10 and still met at 8.
    goals = {LevelGoal(1, 1, 10, 0), LevelGoal(2, 2, 10, 0), LevelGoal(3, 6, 10, 0), LevelGoal(4, 37, 10, 0)};
    for (LevelGoal& goal : goals)
        goal.AddValue(8);
    int events = 0;
    const auto handler = model->Subscribe(CLevelModel::kEventGoalCompleted, [&](const EventObject&) { ++events; }, false);
    // Reads the goals anew at each call, since it holds the list by reference.
    const auto values = [&] {
        std::vector<int> v;
        for (const LevelGoal& goal : goals)
            v.push_back(goal.value);
        return v;
    };
    model->SubtractGoalValue(6, 5);
    model->SubtractGoalValue(0, 5);
    model->SubtractGoalValue(1, 0);
    // None of the three calls counts: type 6 is not among those that can be lowered, type 0
    // matches no goal, and an amount of 0 changes nothing.
    EXPECT_EQ(values(), (std::vector<int>{8, 8, 8, 8}));
    // Type 1 re-evaluates (an open goal is not marked moved); 2 and 37 only lower.
    model->SubtractGoalValue(1, 5);
    EXPECT_EQ(goals[0].value, 3);
    // The AddValue in the loop had marked this goal, so the call must have cleared the flag and
    // not set it again, although the value fell from 8 to 3.
    EXPECT_FALSE(goals[0].IsChanged());
    model->SubtractGoalValue(2, 5);
    EXPECT_EQ(goals[1].value, 3);
    EXPECT_TRUE(goals[1].IsChanged());
    EXPECT_FALSE(goals[0].IsChanged());
    model->SubtractGoalValue(37, 5);
    EXPECT_EQ(goals[3].value, 3);
    // Lowering a limit that is met takes it further from breaking, so it stays complete.
    EXPECT_TRUE(goals[3].IsComplete());
    // A complete goal to reach keeps its value.
    goals[1].AddValue(9);
    // 3 plus 9 makes 12 of 10, so the goal is complete and the next subtraction must leave the 12
    // alone.
    ASSERT_TRUE(goals[1].IsComplete());
    model->SubtractGoalValue(2, 5);
    EXPECT_EQ(goals[1].value, 12);
    // Goals completed by calling AddValue on them directly send nothing. The event comes from the
    // model's own reports, and lowering a goal is no completion.
    EXPECT_EQ(events, 0);
}

TEST_F(CLevelModelTest, OpenSpecialGoalsLeaveOut32And35)
{
    Load();
    const auto model = Started(4);
    // Both goals stand at 0 of 2, and still neither makes the level count as having an open
    // special goal.
    model->GetGoals() = {LevelGoal(1, 32, 2, 0), LevelGoal(2, 35, 2, 0)};
    EXPECT_FALSE(model->HasOpenSpecialGoal());
    // A limit is met until it breaks.
    model->GetGoals().emplace_back(3, 28, 2, 0);
    EXPECT_FALSE(model->HasOpenSpecialGoal());
    // 3 is over the limit of 2, so the limit breaks and from then on counts as open.
    model->GetGoals().back().AddValue(3);
    EXPECT_TRUE(model->HasOpenSpecialGoal());
    // An empty list gives both answers at once: everything is complete and nothing special is
    // open.
    model->GetGoals().clear();
    EXPECT_TRUE(model->AreGoalsComplete());
    EXPECT_FALSE(model->HasOpenSpecialGoal());
}

TEST_F(CLevelModelTest, MoneyStaysAtZeroAndScoreOnlyRises)
{
    Load();
    const auto model = Started(4);
    int scoreEvents = 0;
    const auto handler = model->Subscribe(CLevelModel::kEventScoreChanged, [&](const EventObject&) { ++scoreEvents; }, false);
    // Mission 4 starts with 40, so this would leave -5 and is held at 0. The same happens below,
    // where 3 minus 5 would be -2.
    model->AddMoney(-45);
    EXPECT_EQ(model->GetMoney(), 0);
    model->AddMoney(3);
    model->AddMoney(-5);
    EXPECT_EQ(model->GetMoney(), 0);
    // Zero and negative amounts are ignored as a whole: the score stays and no event goes out.
    model->AddScore(0);
    model->AddScore(-3);
    EXPECT_EQ(scoreEvents, 0);
    EXPECT_EQ(model->GetScore(), 0);
    model->AddScore(5);
    EXPECT_EQ(model->GetScore(), 5);
    EXPECT_EQ(scoreEvents, 1);
}

TEST_F(CLevelModelTest, TransportTimesComeFromTheShopLevels)
{
    Load();
    const auto model = Started(4);
    EXPECT_FLOAT_EQ(model->GetCarTripTime(2), 7.5f);
    EXPECT_FLOAT_EQ(model->GetCarTripTime(1), 6.0f);
    // A level the shop doesn't have gives 0 and not the time of the last known one. The airplane
    // does the same at level 2.
    EXPECT_EQ(model->GetCarTripTime(3), 0.0f);
    EXPECT_FLOAT_EQ(model->GetAirplaneFlightTime(1), 4.5f);
    EXPECT_EQ(model->GetAirplaneFlightTime(2), 0.0f);
}

// One profile, with the mission list it is read against, and whether animal 2 is then available.
struct AnimalCase {
    const char* name;
    // The missions ("" for the fixture's) and the profile answer.
    const char* missions;
    const char* answer;
    bool available;
};

class AnimalAvailableTest : public CLevelModelTest, public testing::WithParamInterface<AnimalCase> {};

// Animal 2's level 1 is allowed from mission 3: available once mission 4 is unlocked.
TEST_P(AnimalAvailableTest, FromTheAllowLevelOfItsFirstRecord)
{
    // The list must be replaced before Load for the case to take effect.
    if (*GetParam().missions)
        missions = GetParam().missions;
    Load(GetParam().answer);
    const auto model = Started(4);
    EXPECT_EQ(model->IsAnimalAvailable(2), GetParam().available);
    // An animal without a record is refused in each of the profiles, whatever is unlocked.
    EXPECT_FALSE(model->IsAnimalAvailable(3)) << "no record";
}

// Three finished missions unlock mission 4, which is past the allowed 3, while two unlock only
// mission 3, which is not enough. In the last case the only mission has a parent that was never
// finished, so nothing is unlocked.
INSTANTIATE_TEST_SUITE_P(LastUnlocked, AnimalAvailableTest,
    testing::Values(AnimalCase{"Four", "", R"({"levels": {"ids": [1, 2, 3], "stars": [3, 3, 2]}})", true},
        AnimalCase{"Three", "", R"({"levels": {"ids": [1, 2], "stars": [3, 3]}})", false},
        AnimalCase{"None", R"([{"mission_id": 4, "parent_mission_id": 3}])", R"({"levels": {"ids": []}})", false}),
    [](const testing::TestParamInfo<AnimalCase>& info) { return std::string(info.param.name); });

TEST_F(CLevelModelTest, StartBuildingsAndUpgradesFollowTheDescription)
{
    // The player owns transport 1 at level 2, above the upgrade of 1 that the mission describes
    // for building 100, so the two sources can be told apart below.
    Load(R"({"levels": {"ids": [1, 2, 3], "stars": [3, 3, 2]},
        "purchased_items": {"transports": [{"dict_id": 1, "level": 2}]}})");
    const auto model = Started(4);
    std::list<StartBuilding> buildings;
    model->GetStartBuildings(buildings);
    ASSERT_EQ(buildings.size(), 2u);
    const StartBuilding& house = buildings.front();
    const StartBuilding& car = buildings.back();
    EXPECT_EQ(house.type, 4);
    EXPECT_EQ(house.position, 2);
    EXPECT_EQ(house.level, 0);
    EXPECT_EQ(house.playerLevel, 0);
    EXPECT_EQ(car.type, 100);
    EXPECT_EQ(car.position, 0);
    // The start building takes the player's 2 here, while GetLevelUpgrade still reports the
    // mission's 1 for the same type.
    EXPECT_EQ(car.level, 2);
    EXPECT_EQ(car.playerLevel, 2);
    // The positions keep the order of the buildings and are not sorted.
    EXPECT_EQ(model->GetBuildingPositions(), (std::vector<int>{2, 0}));
    // The description's upgrade, else the player's for the special buildings, else 0.
    EXPECT_EQ(model->GetLevelUpgrade(4), 0);
    EXPECT_EQ(model->GetLevelUpgrade(100), 1);
    // Neither the mission nor the player has an upgrade for this type, so it falls through to 0.
    EXPECT_EQ(model->GetLevelUpgrade(101), 0);
    EXPECT_EQ(model->GetPlayerUpgrade(100), 2);
    EXPECT_EQ(model->GetLevelUpgrade(7), 0);
    EXPECT_EQ(model->GetMultiplier(), 150);
    EXPECT_TRUE(model->HasAirplane());
    EXPECT_TRUE(model->HasCar());
    // The player owns the car in this profile too, so the answer depends on the mission and not on
    // what is owned.
    EXPECT_FALSE(Started(1)->HasCar());
    EXPECT_EQ(model->GetPetIds(), (std::vector<int>{1, 3}));
    std::vector<int> boosters;
    model->GetBoosterIds(boosters);
    EXPECT_EQ(boosters, (std::vector<int>{2, 4}));
    EXPECT_EQ(model->GetLevelDuration(), 120.0f);
}

} // namespace
} // namespace game::test
