/*
 * Runs the well of a level scene through plantings, refills, upgrades and its landing, and checks
 * the water, the money and the events and sounds recorded by the fixture. UseWater takes one share
 * of the 100 units per planting and reports the well empty at the last one; a tap on the empty
 * well then pays for a refill, which adds water step by step as frames pass. PlayField starts a
 * test with a landed well, while the tests with Open watch it before or during its fall.
 */
#include "FieldObjectsFixture.h"

namespace game {
namespace {

using WellTest = FieldObjectsTest;

// The well's answers to plantings after it landed, for a level's plantings per full well.
struct PlantingCase {
    const char* name;
    int count;
    // The water expected after each planting; the last entry has to be 0, because the test takes
    // it as the emptying one.
    std::vector<float> water;
};

class WellPlantingTest : public FieldObjectsTest, public ::testing::WithParamInterface<PlantingCase> {};

TEST_P(WellPlantingTest, EachPlantingSpendsOneShareAndTheLastEmpties)
{
    const PlantingCase& c = GetParam();
    PlayField(1000, R"({"id": 2, "level": 1, "count": )" + std::to_string(c.count) + R"(, "fill_price": 19})");
    const size_t last = c.water.size() - 1;
    for (size_t i = 0; i < c.water.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Well().UseWater());
        EXPECT_NEAR(Well().GetWater(), c.water[i], 0.01f);
        EXPECT_EQ(Count("well emptied"), i == last ? 1 : 0);
        EXPECT_EQ(Shown(*wellLabel), i == last);
    }
    // Exactly zero, although three shares of 33.33 may not add up to 100 in floats; a small rest
    // could keep IsEmpty false.
    EXPECT_EQ(Well().GetWater(), 0.0f);
    EXPECT_TRUE(Well().IsEmpty());
    EXPECT_EQ(Well().GetProgressBar()->GetValue(), 0u);
    EXPECT_TRUE(Shown(*wellIcon));
}

// The names form part of the test names, so they may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Counts, WellPlantingTest,
    ::testing::Values(PlantingCase{"five", 5, {80, 60, 40, 20, 0}}, PlantingCase{"three", 3, {66.67f, 33.33f, 0}}),
    [](const ::testing::TestParamInfo<PlantingCase>& info) { return std::string(info.param.name); });

TEST_F(WellTest, AnEmptyWellRefusesATapOnTheFieldWithItsHint)
{
    PlayField();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Well().UseWater());
    const size_t tufts = Field().GetTufts().size();
    // Emptying the well may already have shown the arrow and played sounds, so both are reset and
    // the checks see the tap alone.
    Well().GetArrow()->Hide();
    audio->calls.clear();
    EXPECT_TRUE(Tap(Field(), 300, 400));
    EXPECT_EQ(Field().GetTufts().size(), tufts);
    EXPECT_EQ(Count("plant grass"), 0);
    EXPECT_FALSE(Well().GetArrow()->HasFlag(qe::CSceneObject::kFlagHidden));
    EXPECT_EQ(Plays("snd_well_fool"), 1);
}

TEST_F(WellTest, AFullFieldAndAnEmptyWellGiveNoHint)
{
    // Level 1 holds one planting per full well: the field takes 30 units.
    PlayField(1000, R"({"id": 2, "level": 1, "count": 1, "fill_price": 19})");
    ASSERT_TRUE(Tap(Field(), 500, 500));
    ASSERT_FALSE(Field().CanPlantGrass());
    Well().GetArrow()->Hide();
    audio->calls.clear();
    // The well is empty and the field full, so water would be of no use and the refusal stays
    // silent, without arrow or sound.
    EXPECT_FALSE(Well().UseWater());
    EXPECT_TRUE(Well().GetArrow()->HasFlag(qe::CSceneObject::kFlagHidden));
    EXPECT_TRUE(audio->calls.empty());
}

TEST_F(WellTest, BeforeLandingNoWaterIsGiven)
{
    ServeField(1000);
    Open(6);
    ASSERT_FALSE(Well().IsLanded());
    EXPECT_FALSE(Well().UseWater());
    EXPECT_EQ(Well().GetWater(), 100.0f);
}

TEST_F(WellTest, InfiniteWaterPlantsFromAnEmptyWell)
{
    PlayField();
    Well().ClearWater();
    Scene().SetInfiniteWater(true);
    EXPECT_TRUE(Tap(Field(), 500, 500));
    EXPECT_EQ(Field().GetTufts().size(), 9u);
    // Planting at 0 does not push the water below zero.
    EXPECT_EQ(Well().GetWater(), 0.0f);
}

TEST_F(WellTest, ARefillCostsItsPriceAndTakesFourStepsOfTheAnimation)
{
    PlayField(50);
    Well().ClearWater();
    // Made visible by hand so that hiding it at the start of the refill can be seen.
    wellLabel->SetFlags(0);
    const int money = model->GetMoney();
    EXPECT_TRUE(Tap(Well(), 50, 150));
    EXPECT_EQ(model->GetMoney(), money - 19);
    EXPECT_EQ(Count("start fill well"), 1);
    EXPECT_EQ(Plays("snd_well_fill"), 1);
    EXPECT_FALSE(Shown(*wellLabel));
    EXPECT_FALSE(Well().IsEmpty());
    // Meanwhile taps and plantings are refused.
    EXPECT_TRUE(Tap(Well(), 50, 150));
    EXPECT_EQ(model->GetMoney(), money - 19);
    EXPECT_FALSE(Well().UseWater());
    // Frames of 10 ms: each step ends one animation run (400 ms) after the previous one,
    // plus the two frames its end takes to be reported.
    std::vector<std::pair<uint32_t, float>> changes;
    float last = Well().GetWater();
    // The window of 2000 ms covers the latest allowed fourth step, 4 * 420 = 1680 ms. The third
    // step, for example, has to bring the water to 75 between 1200 and 1260 ms.
    for (uint32_t now = 10; now <= 2000; now += 10) {
        Step(10);
        if (Well().GetWater() != last)
            changes.emplace_back(now, last = Well().GetWater());
    }
    ASSERT_EQ(changes.size(), 4u);
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].second, 25.0f * static_cast<float>(i + 1));
        EXPECT_GE(changes[i].first, 400u * (i + 1));
        EXPECT_LE(changes[i].first, 400u * (i + 1) + 20u * (i + 1));
    }
    EXPECT_FALSE(Well().IsFilling());
    EXPECT_EQ(Count("well filled"), 1);
    EXPECT_EQ(Well().GetProgressBar()->GetValue(), 100u);
    Step(1000);
    EXPECT_EQ(Count("well filled"), 1);
}

TEST_F(WellTest, OnlyAnEmptyWellIsRefilledAndOnlyWithTheMoney)
{
    PlayField(10);
    ASSERT_TRUE(Well().UseWater());
    const int money = model->GetMoney();
    // At 80 units the well is not empty, so the tap is taken without starting a refill.
    EXPECT_TRUE(Tap(Well(), 50, 150));
    EXPECT_EQ(model->GetMoney(), money);
    EXPECT_FALSE(Well().IsFilling());
    Well().ClearWater();
    Well().GetArrow()->Show(false);
    // 10 is less than the price of 19: the tap still counts as taken and hides the arrow, but no
    // water is added.
    EXPECT_TRUE(Tap(Well(), 50, 150));
    EXPECT_EQ(Well().GetWater(), 0.0f);
    EXPECT_FALSE(Well().IsFilling());
    EXPECT_TRUE(Well().GetArrow()->HasFlag(qe::CSceneObject::kFlagHidden));
    EXPECT_EQ(Count("start fill well"), 0);
}

TEST_F(WellTest, ClearWaterIsSilentAndFillNowEndsARefillOnce)
{
    PlayField();
    Well().ClearWater();
    EXPECT_EQ(Well().GetWater(), 0.0f);
    EXPECT_EQ(Well().GetProgressBar()->GetValue(), 0u);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(Shown(*wellIcon));
    ASSERT_TRUE(Tap(Well(), 50, 150));
    ASSERT_TRUE(Well().IsFilling());
    Well().FillNow();
    EXPECT_EQ(Well().GetWater(), 100.0f);
    EXPECT_FALSE(Well().IsFilling());
    EXPECT_EQ(Count("well filled"), 1);
    // The 1000 ms give leftovers of the animation time to end; they must not add water or report
    // the filling again.
    Step(500);
    Step(500);
    EXPECT_EQ(Well().GetWater(), 100.0f);
    EXPECT_EQ(Count("well filled"), 1);
}

TEST_F(WellTest, ALevelWithoutARecordKeepsTheShareAndPrice)
{
    PlayField(1000, R"({"id": 2, "level": 1, "count": 5, "fill_price": 19})");
    qe::CImageObject* first = Well().GetImageChild(MakeKey("well_01"));
    // Level 2 has no record here, so the values of level 1 stay: 100 / 5 = 20 per planting, a
    // price of 19 and the first image.
    Well().SetLevel(2);
    EXPECT_EQ(Well().GetWaterPerUse(), 20.0f);
    EXPECT_EQ(Well().GetFillPrice(), 19);
    EXPECT_FALSE(first->HasFlag(qe::CSceneObject::kFlagHidden));
}

TEST_F(WellTest, ALevelWithARecordShowsItsImageAndPrice)
{
    PlayField();
    Well().SetLevel(2);
    EXPECT_NEAR(Well().GetWaterPerUse(), 33.33f, 0.01f);
    EXPECT_EQ(Well().GetFillPrice(), 29);
    EXPECT_TRUE(Well().GetImageChild(MakeKey("well_01"))->HasFlag(qe::CSceneObject::kFlagHidden));
    EXPECT_FALSE(Well().GetImageChild(MakeKey("well_02"))->HasFlag(qe::CSceneObject::kFlagHidden));
    EXPECT_EQ(wellLabel->GetText(), u"29");
}

TEST_F(WellTest, TheUpgradePaysTheNextLevelAndStopsAtTheMaximum)
{
    PlayField();
    EXPECT_EQ(Well().GetUpgradePrice(), 70);
    const int money = model->GetMoney();
    const int goal = Goal(35);
    Well().Upgrade();
    EXPECT_EQ(model->GetMoney(), money - 70);
    EXPECT_EQ(Goal(35), goal + 1);
    EXPECT_EQ(Well().GetLevel(), 2);
    EXPECT_EQ(Well().GetUpgradePrice(), 0);
    // At the top level the price is 0 and neither call changes the level, money or goal.
    Well().Upgrade();
    Well().ApplyUpgrade();
    EXPECT_EQ(Well().GetLevel(), 2);
    EXPECT_EQ(model->GetMoney(), money - 70);
    EXPECT_EQ(Goal(35), goal + 1);
}

TEST_F(WellTest, TheLandingFallsInAndAnnouncesTheWell)
{
    ServeField(1000);
    auto made = std::make_shared<CTutorialModel>(6);
    tutorial = std::make_shared<CRecordingTutorial>("t", &log);
    made->tutorials = {tutorial};
    Open(6, made);
    window->SetSize(1024, 768);
    tutorial->GetContext()->Subscribe(
        "house landed", [this](const EventObject& event) {
            // GetParams is not const, hence the cast on the event.
            events.push_back("landed " + std::to_string(const_cast<EventObject&>(event).GetParams().AsInt()));
        }, false);
    Step(16);
    Step(501);
    Step(16);
    EXPECT_EQ(Well().GetLandingState(), CGameObject::kFalling);
    EXPECT_LT(Well().GetPosition().y, 150.0f);
    for (int i = 0; i < 40 && !Well().IsLanded(); ++i)
        Step(100);
    ASSERT_TRUE(Well().IsLanded());
    EXPECT_FLOAT_EQ(Well().GetPosition().y, 150.0f);
    EXPECT_EQ(std::count(events.begin(), events.end(), "landed 103"), 1);
    EXPECT_FALSE(Well().GetProgressBar()->HasFlag(qe::CSceneObject::kFlagHidden));
    EXPECT_EQ(Well().GetProgressBar()->GetValue(), 100u);
}

// Mend: a step, capacity or record of nothing would leave a refill or a share without end.
TEST_F(WellTest, AMissingFillStepFillsInOneStep)
{
    // The step is written before PlayField because the level reads it on opening. A step of 0 is
    // replaced by 100, the whole capacity; adding 0 would leave the refill running for good.
    WriteOutbuildings(R"("fill_step": 0)");
    PlayField();
    EXPECT_EQ(Well().GetFillStep(), 100.0f);
    Well().ClearWater();
    ASSERT_TRUE(Tap(Well(), 50, 150));
    for (int i = 0; i < 10 && Well().IsFilling(); ++i)
        Step(100);
    EXPECT_EQ(Well().GetWater(), 100.0f);
    EXPECT_EQ(Count("well filled"), 1);
}

TEST_F(WellTest, ARecordWithoutPlantingsAndACapacityOfNothingAreIgnored)
{
    WriteProjectFile("outbuildings.config", R"({"list": [{"id": 1, "falling_speed": 600},
        {"id": 2, "falling_speed": 600, "max_volume": 0}]})");
    PlayField(1000, R"({"id": 2, "level": 1, "count": 0, "fill_price": 5})");
    EXPECT_EQ(Well().GetMaxVolume(), 100.0f);
    EXPECT_EQ(Well().GetFillStep(), 100.0f);
    EXPECT_EQ(Well().GetWaterPerUse(), 20.0f);
    // The record's price of 5 is not used either: a count of 0, which would divide by zero, drops
    // the whole record and leaves 20 and 19.
    EXPECT_EQ(Well().GetFillPrice(), 19);
    EXPECT_TRUE(Field().CanPlantGrass());
}

} // namespace
} // namespace game
