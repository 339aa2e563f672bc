// The production houses on the real level scene: glade plates and buying, inputs flown in
// from the depot, the production clock on the level clock (frames of 100 ms), throws onto
// the field, upgrades, locking, hit tests and drawing.
#include "HouseFixture.h"

#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "game/app/GameAccessors.h"
#include "game/profile/ClientShop.h"
#include "qe/ClipObject.h"

#include <climits>
#include <cmath>

namespace game {
namespace {

using Vec = zj::misc::CVector2;

// The tolerance of 0.01 takes up float rounding in positions that come from interpolated moves.
// The optional text is added to a failure's message, so that a check in a loop can say which round
// failed.
void ExpectAt(const qe::CSceneObject& object, Vec at, const std::string& when = "")
{
    EXPECT_NEAR(object.GetPosition().x, at.x, 0.01) << when;
    EXPECT_NEAR(object.GetPosition().y, at.y, 0.01) << when;
}

bool Hidden(const qe::CSceneObject& object) { return object.HasFlag(qe::CSceneObject::kFlagHidden); }

TEST_F(HouseTest, ATapTakesABatchFliesItInProducesAndThrows)
{
    PlayHouses();
    CHouse& house = Build(1, 1);
    ASSERT_EQ(house.GetState(), CHouse::kIdle);
    ExpectAt(house, {400, 300});
    // The products on the field are recorded before the tap, so that NewProducts can later tell
    // the flying units from what already lay there.
    const std::set<CProduct*> before = Products();
    // The departures and flights below are all timed from this clock reading, not from the start
    // of the level.
    const int32_t tap = Now();
    EXPECT_TRUE(house.OnTouch({400, 300}));
    EXPECT_EQ(house.GetState(), CHouse::kTakingInputs);
    EXPECT_EQ(Plays("snd_click_house"), 1);
    // The batch is the smallest of the record's count and the stock of each input. With 5 of the
    // first input and 2 of the second it is 2, which leaves 3 and 0.
    EXPECT_EQ(Depot().GetCount(kInputA), 3);
    EXPECT_EQ(Depot().GetCount(kInputB), 0);
    EXPECT_EQ(house.GetBatch(), 2);
    EXPECT_EQ(events, std::vector<std::string>{"start production 1"});
    // Two units of each input, hidden at their starts until their delays run out.
    const std::vector<CProduct*> flying = NewProducts(before);
    ASSERT_EQ(flying.size(), 4u);
    int fromA = 0;
    for (CProduct* unit : flying) {
        EXPECT_TRUE(Hidden(*unit));
        const bool a = unit->GetId() == kInputA;
        fromA += a;
        // Each input has its own start, 30 pixels apart in x, so the id decides which position to
        // expect.
        ExpectAt(*unit, {a ? 570.0f : 600.0f, 100});
    }
    // Two of the four are the first input, so the other two must be the second. This rules out a
    // split such as three and one.
    EXPECT_EQ(fromA, 2);
    // Frames of 10 ms here: the action list reports an action's end within two frames.
    const auto until = [&](int32_t ms) {
        while (Now() - tap < ms)
            Step(10);
    };
    const auto shown = [&] {
        return std::count_if(flying.begin(), flying.end(), [](CProduct* unit) { return !Hidden(*unit); });
    };
    // The bump: the level image to 1.3 times its size in 70 ms and back in 70 ms.
    float widest = 0;
    // The width is sampled in each frame because the bump grows and shrinks again within 140 ms.
    // Checking just the end would not show that it happened.
    while (Now() - tap < 250) {
        Step(10);
        widest = std::max(widest, house.GetLevelImage()->GetSize().x);
    }
    // The image is 100 wide at rest, so its peak is 130. The tolerance of 1 allows for a frame
    // that does not fall exactly on the peak.
    EXPECT_NEAR(widest, 130.0f, 1.0f);
    // The size must come back exactly. A remainder left by each bump would add up over many taps.
    EXPECT_FLOAT_EQ(house.GetLevelImage()->GetSize().x, 100.0f);
    EXPECT_FLOAT_EQ(house.GetLevelImage()->GetSize().y, 80.0f);
    // The j-th unit of input i leaves at 300 + 100 i + 200 j ms.
    for (const int32_t departure : {300, 400, 500, 600}) {
        // This count hides the outer set of the same name inside the loop. It is taken anew for
        // each departure, so each step checks that exactly one more unit appears.
        const auto before = shown();
        until(departure - 10);
        EXPECT_EQ(shown(), before) << departure;
        // The 30 ms of slack cover the two frames of 10 ms in which the end of the delay is
        // reported. The next departure is 100 ms off, so they cannot take in a second unit.
        until(departure + 30);
        EXPECT_EQ(shown(), before + 1) << departure;
    }
    // The last flight ends at 1100 ms, and production starts then.
    until(1090);
    EXPECT_EQ(house.GetState(), CHouse::kTakingInputs);
    // The limit of 1200 ms ends the loop if production does not start, so the test fails on the
    // next check and does not hang.
    while (house.GetState() != CHouse::kProducing && Now() - tap < 1200)
        Step(10);
    // The last unit leaves at 600 ms and flies for 500 ms. Two frames of 10 ms to report its end
    // give 1120.
    EXPECT_LE(Now() - tap, 1120);
    const int32_t started = Now();
    ASSERT_NE(house.GetProgressBar(), nullptr);
    // The bar counts milliseconds: a product time of 10 s at a multiplier of 50 percent is 5000.
    EXPECT_EQ(house.GetProgressBar()->GetMaximum(), 5000u);
    EXPECT_FALSE(Hidden(*house.GetProgressBar()));
    EXPECT_EQ(Plays("snd_activate"), 1);
    EXPECT_EQ(Plays("snd_fail"), 0);
    // 5000 ms later the cycle ends with two thrown eggs.
    while (Now() - started < 4990)
        Step(10);
    EXPECT_EQ(house.GetState(), CHouse::kProducing);
    // At 4990 ms the house still produces. One more frame of 10 ms reaches 5000 exactly, and the
    // cycle must end in that frame, not in the one after.
    Step(10);
    EXPECT_EQ(house.GetState(), CHouse::kIdle);
    EXPECT_TRUE(Flights(before).empty());
    EXPECT_TRUE(Hidden(*house.GetProgressBar()));
    EXPECT_EQ(house.GetElapsed(), 0u);
    const std::vector<CProduct*> thrown = Thrown(before);
    ASSERT_EQ(thrown.size(), 2u);
    for (CProduct* egg : thrown) {
        EXPECT_EQ(egg->GetId(), kEgg);
        // An egg in the air must not take taps. The flag is cleared once it has landed, which is
        // checked further down.
        EXPECT_TRUE(egg->HasFlag(qe::CSceneObject::kFlagNoTouch));
    }
    EXPECT_EQ(events, (std::vector<std::string>{"start production 1", "product produced 1"}));
    EXPECT_EQ(house.GetDoubleEffect(), nullptr);
    // The throws take 600 ms (and two frames to report), then the eggs lie on the field.
    for (int i = 0; i < 8; ++i)
        Step(100);
    const std::vector<CProduct*> lying = Scene().GetLyingProducts().Snapshot();
    for (CProduct* egg : thrown) {
        EXPECT_FALSE(egg->HasFlag(qe::CSceneObject::kFlagNoTouch));
        // The house stands at y 300, so another y shows that the egg has left it.
        EXPECT_NE(egg->GetPosition().y, 300.0f);
        // A landed egg must also be in the scene's list of lying products. Its position alone does
        // not put it there.
        EXPECT_NE(std::find(lying.begin(), lying.end(), egg), lying.end());
    }
    EXPECT_EQ(Plays("snd_product_produce"), 2);
}

TEST_F(HouseTest, ADoubleProductionThrowsTwiceTheBatchAndRestartsTheLeftClip)
{
    // The last argument sets the chance of a double production so high that both cycles are
    // double. The stock of 5 and 2 gives a batch of 2, hence 4 eggs.
    PlayHouses(5, 2, "50", "", "10000");
    CHouse& house = Build(1, 1);
    qe::CClipObject* first = nullptr;
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        // The first cycle used up both units of the second input. Two more give the second cycle
        // the same batch of 2, while the first input goes from 5 to 3 to 1.
        if (cycle > 0)
            Depot().AddGoods(kInputB, 2);
        const std::set<CProduct*> before = Products();
        ASSERT_TRUE(StartProducing(house));
        // This sets only the progress. The cycle ends in the next frame, when the house is
        // updated.
        house.FinishProduction();
        Step(100);
        EXPECT_EQ(house.GetState(), CHouse::kIdle);
        EXPECT_EQ(Thrown(before).size(), 4u);
        qe::CClipObject* clip = house.GetDoubleEffect();
        ASSERT_NE(clip, nullptr);
        if (first == nullptr)
            first = clip;
        // The clip is made once and used again. A new object in the second cycle would mean that
        // one clip is left behind by each double production.
        EXPECT_EQ(clip, first);
        EXPECT_EQ(zj::res::KeyText(clip->GetId()), std::string("clip_x2_left"));
        EXPECT_FALSE(Hidden(*clip));
        // The left clip stands 20 pixels to the left of the house and 60 above it: 400 - 20 and
        // 300 - 60.
        ExpectAt(*clip, {380, 240});
        EXPECT_FLOAT_EQ(clip->GetZ(), house.GetZ() + 1.0f);
        // In the second cycle this flag can be set only by a restart, since the clip was rewound
        // at the end of the first.
        EXPECT_TRUE(clip->GetClipFlags() & qe::CClipObject::kClipAnimation);
        // Stopped, so that the next cycle's restart shows.
        clip->RewindToStart();
        for (int i = 0; i < 8; ++i)
            Step(100);
    }
}

struct MissingStockCase {
    // The name becomes the suffix of the test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    int stockA, stockB;
    // An empty string keeps the fixture's own record for level 1. Any other text replaces it.
    std::string level1;
    // The expected places run from left to right, the order into which the test sorts the icons it
    // finds.
    std::vector<Vec> icons;
};

class HouseMissingStockTest : public HouseTest, public testing::WithParamInterface<MissingStockCase> {};

TEST_P(HouseMissingStockTest, ShowsTheIconsOfTheMissingInputsAndTakesNothing)
{
    const MissingStockCase& c = GetParam();
    PlayHouses(c.stockA, c.stockB, "50", c.level1);
    CHouse& house = Build(1, 1);
    const std::set<CProduct*> before = Products();
    // The tap is refused although it has visible effects: the sound and the icons come with a
    // false return.
    EXPECT_FALSE(house.OnTouch({400, 300}));
    EXPECT_EQ(house.GetState(), CHouse::kIdle);
    EXPECT_EQ(Plays("snd_fail"), 1);
    // Both stocks are checked, since an input that is there must not be taken when the other is
    // missing.
    EXPECT_EQ(Depot().GetCount(kInputA), c.stockA);
    EXPECT_EQ(Depot().GetCount(kInputB), c.stockB);
    EXPECT_TRUE(events.empty());
    std::vector<CProduct*> icons = NewProducts(before);
    ASSERT_EQ(icons.size(), c.icons.size());
    // The order in which the new products come back is not relied on. Sorting by x lines them up
    // with the table.
    std::sort(icons.begin(), icons.end(),
        [](CProduct* a, CProduct* b) { return a->GetPosition().x < b->GetPosition().x; });
    for (size_t i = 0; i < icons.size(); ++i) {
        ExpectAt(*icons[i], c.icons[i]);
        // The icons are products too, so without this flag a tap could reach them as if they lay
        // on the field.
        EXPECT_TRUE(icons[i]->HasFlag(qe::CSceneObject::kFlagNoTouch));
    }
    // Gone once they have shrunk for 200 ms (and the list has reported it).
    for (int i = 0; i < 4; ++i)
        Step(100);
    EXPECT_TRUE(NewProducts(before).empty());
}

// Two inputs have places 50 pixels to either side of the house at x 400. When only the second is
// missing, its icon keeps its place at 450 and does not move to the middle. A record with a single
// input has its icon at 400.
INSTANTIATE_TEST_SUITE_P(Stock, HouseMissingStockTest,
    testing::Values(MissingStockCase{"Both", 0, 0, "", {{350, 250}, {450, 250}}},
        MissingStockCase{"Second", 5, 0, "", {{450, 250}}},
        MissingStockCase{"OneInput", 0, 0,
            R"({"id": 1, "level": 1, "input": [13], "count": 3, "output": 1, "product_time": 10, "price": 100})",
            {{400, 250}}}),
    [](const testing::TestParamInfo<MissingStockCase>& info) { return std::string(info.param.name); });

TEST_F(HouseTest, TapsAreTakenOnlyByAnIdleBuiltHouse)
{
    PlayHouses(9, 9);
    CHouse& house = Build(1, 1);
    CHouse& glade = Build(2, 0);
    // A tutorial's grass priority: the field takes the tap first.
    Scene().SetGrassPriority(true);
    // The tap returns true without starting anything: no change of state, no click and nothing
    // taken from the depot.
    EXPECT_TRUE(house.OnTouch({400, 300}));
    EXPECT_EQ(house.GetState(), CHouse::kIdle);
    EXPECT_EQ(Plays("snd_click_house"), 0);
    EXPECT_EQ(Depot().GetCount(kInputA), 9);
    Scene().SetGrassPriority(false);
    ASSERT_TRUE(house.OnTouch({400, 300}));
    // The calls so far are dropped, so that the sound counts below start at zero.
    audio->calls.clear();
    // Inputs flying in: refused without a sound of failure.
    EXPECT_FALSE(house.OnTouch({400, 300}));
    EXPECT_EQ(Plays("snd_fail"), 0);
    // The refusal depends on the state: silent while inputs fly in, with the failure sound once
    // production runs.
    StepUntil(house, CHouse::kProducing);
    EXPECT_FALSE(house.OnTouch({400, 300}));
    EXPECT_EQ(Plays("snd_fail"), 1);
    // Only the first of the taps took a batch. The record's count of 3 limits it here, so 9
    // becomes 6.
    EXPECT_EQ(Depot().GetCount(kInputA), 6);
    // A glade plate takes its own taps.
    audio->calls.clear();
    // At level 0 the house itself refuses the tap and makes no sound, as the plate is a separate
    // object.
    EXPECT_FALSE(glade.OnTouch({200, 500}));
    EXPECT_TRUE(audio->calls.empty());
}

struct RecordCase {
    const char* name;
    std::string level1;
    // The number of failure sounds tells the silent refusal from the one for an empty batch. The
    // return value is false in both.
    int failSounds;
};

class HouseRecordTest : public HouseTest, public testing::WithParamInterface<RecordCase> {};

// No inputs is refused silently; a count of 0 or below is refused as an empty batch, and
// never hands the depot a negative take.
TEST_P(HouseRecordTest, ATapIsRefusedWithNothingTaken)
{
    PlayHouses(5, 5, "50", GetParam().level1);
    CHouse& house = Build(1, 1);
    EXPECT_FALSE(house.OnTouch({400, 300}));
    EXPECT_EQ(house.GetState(), CHouse::kIdle);
    // The stock must be exactly what it was. A take of -2 would raise it to 7, which a check for a
    // mere decrease would miss.
    EXPECT_EQ(Depot().GetCount(kInputA), 5);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Plays("snd_fail"), GetParam().failSounds);
}

INSTANTIATE_TEST_SUITE_P(Records, HouseRecordTest,
    testing::Values(
        RecordCase{"NoInputs", R"({"id": 1, "level": 1, "input": [], "count": 3, "output": 1, "product_time": 10})", 0},
        RecordCase{"Count0", R"({"id": 1, "level": 1, "input": [12], "count": 0, "output": 1, "product_time": 10})", 1},
        RecordCase{"CountNegative", R"({"id": 1, "level": 1, "input": [12], "count": -2, "output": 1, "product_time": 10})",
            1}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST_F(HouseTest, WithoutAnOutputTheCycleEndsWithNothingThrown)
{
    PlayHouses(5, 5, "50", R"({"id": 1, "level": 1, "input": [12], "count": 1, "output": 1, "product_time": 1})");
    profile::ShopBuilding* records = GetShopClient()->GetUpgradeLevels(kHouse);
    ASSERT_NE(records, nullptr);
    // The outputs are removed from the loaded record before the house is built. The cast to a
    // reference throws if the record is of another type, so a wrong setup cannot pass unnoticed.
    dynamic_cast<profile::HouseLevel&>(*records->levels.front()).outputs.clear();
    CHouse& house = Build(1, 1);
    const std::set<CProduct*> before = Products();
    ASSERT_TRUE(StartProducing(house));
    // One second at 50 percent makes a cycle of 500 ms.
    StepUntil(house, CHouse::kIdle);
    EXPECT_EQ(house.GetState(), CHouse::kIdle);
    EXPECT_TRUE(Thrown(before).empty());
    // The event for a finished product must be missing: the cycle ended, but there was nothing to
    // report.
    EXPECT_EQ(events, std::vector<std::string>{"start production 1"});
}

struct HoldCase {
    const char* name;
    // The hold is switched on with true and off with false, so that one test serves each way of
    // stopping the level.
    std::function<void(CGameScene&, bool)> hold;
};

class HouseHoldTest : public HouseTest, public testing::WithParamInterface<HoldCase> {};

// Time that passes while the level holds is skipped, not made up.
TEST_P(HouseHoldTest, TheProductionStandsAndResumesWhereItStopped)
{
    PlayHouses(5, 5, "100");
    CHouse& house = Build(1, 1);
    ASSERT_TRUE(StartProducing(house));
    for (int i = 0; i < 20; ++i)
        Step(100);
    // Twenty frames of 100 ms have passed, so 8000 of the 10000 ms are left when the hold begins.
    ASSERT_EQ(house.GetElapsed(), 2000u);
    GetParam().hold(Scene(), true);
    for (int i = 0; i < 20; ++i)
        Step(100);
    EXPECT_EQ(house.GetElapsed(), 2000u);
    EXPECT_EQ(house.GetState(), CHouse::kProducing);
    GetParam().hold(Scene(), false);
    Step(100);
    // The first frame after the hold adds its own 100 ms. Made-up time would give 4100 here.
    EXPECT_EQ(house.GetElapsed(), 2100u);
    EXPECT_EQ(house.GetProgressBar()->GetValue(), 2100u);
    // From 2100 ms, 78 frames lead to 9900, the last frame in which the house still produces. The
    // next one reaches 10000.
    for (int i = 0; i < 78; ++i)
        Step(100);
    EXPECT_EQ(house.GetState(), CHouse::kProducing);
    Step(100);
    EXPECT_EQ(house.GetState(), CHouse::kIdle);
}

INSTANTIATE_TEST_SUITE_P(Holds, HouseHoldTest,
    testing::Values(HoldCase{"Paused", [](CGameScene& scene, bool on) { scene.SetPaused(on, true); }},
        HoldCase{"Frozen", [](CGameScene& scene, bool on) { scene.SetFrozen(on); }}),
    [](const testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

TEST_F(HouseTest, OnceTheGoalsAreCompleteTheProductionStands)
{
    PlayHouses(5, 5, "100");
    CHouse& house = Build(1, 1);
    ASSERT_TRUE(StartProducing(house));
    Step(100);
    ASSERT_EQ(house.GetElapsed(), 100u);
    // Only the first element names its type, and the others are built as the same pair of ints.
    // Each amount is large enough for its goal, which the assertion after the loop confirms.
    for (const auto& [type, amount] : {std::pair{3, 100}, {35, 9}, {36, 9}})
        Scene().UpdateGoal(type, amount);
    ASSERT_TRUE(Scene().AreGoalsComplete());
    for (int i = 0; i < 5; ++i)
        Step(100);
    // The progress stays at the 100 ms of the one frame before the goals were met, though five
    // more frames have run.
    EXPECT_EQ(house.GetElapsed(), 100u);
}

TEST_F(HouseTest, TheRemainingTimeAndTheQuickFinishSetTheProgress)
{
    PlayHouses(9, 9, "100");
    CHouse& house = Build(1, 1);
    ASSERT_TRUE(StartProducing(house));
    EXPECT_EQ(house.GetTotalTime(), 10000);
    // The argument is the time left in seconds: 10000 - 2500 gives 7500 elapsed. The bar follows
    // at once, without a frame.
    house.SetTimeRemaining(2.5f);
    EXPECT_EQ(house.GetElapsed(), 7500u);
    EXPECT_EQ(house.GetProgressBar()->GetValue(), 7500u);
    // More time than the whole cycle would make the elapsed time negative, 10000 - 20000. It is
    // held at 0, which matters because the value is unsigned and would wrap.
    house.SetTimeRemaining(20.0f);
    EXPECT_EQ(house.GetElapsed(), 0u);
    Step(100);
    EXPECT_EQ(house.GetElapsed(), 100u);
    house.FinishProduction();
    // The quick finish leaves the state alone. The house ends the cycle in its own update, so the
    // usual throw and events follow from there.
    EXPECT_EQ(house.GetState(), CHouse::kProducing);
    Step(100);
    EXPECT_EQ(house.GetState(), CHouse::kIdle);
}

TEST_F(HouseTest, AHouseLandingWithAStartedProductionResumesIt)
{
    PlayHouses(9, 9, "100");
    CHouse* house = CreateHouse(Objects(), window.get(), &Scene(), kHouse, 1, 1, 2);
    ASSERT_NE(house, nullptr);
    // The remaining time is set before the landing, and this is what makes the house go on to
    // producing and not to idle when it is down.
    house->SetTimeRemaining(2.5f);
    house->StartLanding();
    StepUntil(*house, CHouse::kProducing, 40);
    EXPECT_EQ(house->GetState(), CHouse::kProducing);
    // A lower bound is enough, since frames after the landing may already have added to the 7500
    // ms.
    EXPECT_GE(house->GetElapsed(), 7500u);
}

TEST_F(HouseTest, UpgradingAProducingHouseKeepsProducingOnTheNewRecord)
{
    PlayHouses(9, 9, "100");
    CHouse& house = Build(1, 1);
    ASSERT_TRUE(StartProducing(house));
    Step(100);
    house.Upgrade();
    EXPECT_EQ(house.GetLevel(), 2);
    EXPECT_EQ(house.GetState(), CHouse::kProducing);
    // The new record takes effect at once, while the time already produced is kept.
    EXPECT_EQ(house.GetTotalTime(), 20000);
    EXPECT_EQ(zj::res::KeyText(house.GetLevelImage()->GetId()), std::string("level_02"));
    EXPECT_FALSE(Hidden(*house.GetLevelImage()));
    // Past the old 10 s it goes on to the new 20 s.
    for (int i = 0; i < 120; ++i)
        Step(100);
    // With the first frame, 12100 ms have passed: more than the old total of 10000, less than the
    // new one of 20000.
    EXPECT_EQ(house.GetState(), CHouse::kProducing);
    StepUntil(house, CHouse::kIdle);
    EXPECT_EQ(house.GetState(), CHouse::kIdle);
}

struct TotalCase {
    const char* name;
    // The time is text that goes into the JSON as it is, so a whole number, a fraction and a
    // negative number can be given in their own spelling.
    const char* time;
    const char* multiplier;
    int32_t total;
};

class HouseTotalTest : public HouseTest, public testing::WithParamInterface<TotalCase> {};

// Mend: the total is 64-bit arithmetic clamped to 0..2^31 - 1; a production of no length
// ends on its first frame, so the inputs taken are not lost.
TEST_P(HouseTotalTest, TheTotalNeitherOverflowsNorGoesNegative)
{
    const TotalCase& c = GetParam();
    PlayHouses(9, 9, c.multiplier,
        std::string(R"({"id": 1, "level": 1, "input": [12], "count": 1, "output": 1, "product_time": )") + c.time + "}");
    CHouse& house = Build(1, 1);
    EXPECT_EQ(house.GetTotalTime(), c.total);
    // Only the totals of 0 are run through. The others are checked by their arithmetic alone, and
    // two of them would take weeks of level time.
    if (c.total != 0)
        return;
    ASSERT_TRUE(StartProducing(house));
    Step(100);
    EXPECT_EQ(house.GetState(), CHouse::kIdle);
}

// The product time is in seconds and the multiplier in percent: 10 at 150 gives 15000 ms. 30000000
// s are 30000000000 ms, beyond 32 bits before the multiplier. 2000000 s are 2000000000 ms, which
// still fit, but twice that does not.
INSTANTIATE_TEST_SUITE_P(Totals, HouseTotalTest,
    testing::Values(TotalCase{"Half", "10", "50", 5000}, TotalCase{"OneAndAHalf", "10.0", "150", 15000},
        TotalCase{"NegativeTime", "-10", "100", 0}, TotalCase{"NegativeMultiplier", "10", "-50", 0},
        TotalCase{"TimeBeyond32Bits", "30000000", "100", INT_MAX},
        TotalCase{"ProductBeyond32Bits", "2000000", "200", INT_MAX}),
    [](const testing::TestParamInfo<TotalCase>& info) { return std::string(info.param.name); });

TEST_F(HouseTest, ThrowsLandOnTheLineToTheAimPoint15PixelsApart)
{
    // Equal lower and upper bounds take the chance out of the throws: r is 100 in any draw and s
    // is half of the distance L.
    WriteHousesConfig("100", "100", "0.5", "0.5");
    PlayHouses(9, 0);
    CHouse& house = Build(1, 1);
    const auto throwFrom = [&](Vec at) {
        // Batches of 2.
        Depot().AddGoods(kInputB, 2);
        // The house is moved, not rebuilt, so the throw must start from its present position. The
        // tap is given at the new place as well.
        house.SetPosition(at.x, at.y);
        const std::set<CProduct*> before = Products();
        EXPECT_TRUE(house.OnTouch({static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)}));
        StepUntil(house, CHouse::kProducing);
        house.FinishProduction();
        // The first frame ends the cycle. The other eight cover the 600 ms of the throw and the
        // frames in which its end is reported.
        for (int i = 0; i < 9; ++i)
            Step(100);
        std::vector<CProduct*> thrown = Thrown(before);
        // Both aims lie below the house or on it, so sorting by y puts the shorter throw first.
        std::sort(thrown.begin(), thrown.end(),
            [](CProduct* a, CProduct* b) { return a->GetPosition().y < b->GetPosition().y; });
        return thrown;
    };
    // T = (512, 484), L = 500, dir (0.6, 0.8), D = 250 + 50 + 15 k.
    std::vector<CProduct*> thrown = throwFrom({212, 84});
    ASSERT_EQ(thrown.size(), 2u);
    // With D = 300 the first lands at 212 + 0.6 * 300 = 392 and 84 + 0.8 * 300 = 324. The second
    // has D = 315, which gives 401 and 336.
    ExpectAt(*thrown[0], {392, 324});
    ExpectAt(*thrown[1], {401, 336});
    // Mend: on the aim point itself the throw goes straight down, never to NaN.
    thrown = throwFrom({512, 484});
    ASSERT_EQ(thrown.size(), 2u);
    // With L = 0 there is no direction to divide out and s is 0. The distances are then 50 and 65,
    // added to y 484.
    ExpectAt(*thrown[0], {512, 534});
    ExpectAt(*thrown[1], {512, 549});
}

TEST_F(HouseTest, RandomThrowsLandOnTheirLinesAtTheReplayedDistances)
{
    PlayHouses(9, 2);
    CHouse& house = Build(1, 1);
    const std::set<CProduct*> before = Products();
    ASSERT_TRUE(StartProducing(house));
    house.FinishProduction();
    // The cycle alone draws: the throws' r and s, then the bonus drop.
    platform::crt::srand(99);
    // The house is updated directly and not through a frame, so nothing else in the scene can draw
    // between the seeding and the throws.
    house.Update();
    for (int i = 0; i < 8; ++i)
        Step(100);
    std::vector<CProduct*> thrown = Thrown(before);
    ASSERT_EQ(thrown.size(), 2u);
    // Replayed: r in 50..150, s in 0.3 L..0.6 L, D = int(s + 50) + 15 k.
    platform::crt::srand(99);
    std::vector<Vec> expected;
    for (int k = 0; k < 2; ++k) {
        // The draws must be made in the house's order, r and then s for each throw. Any other
        // order would shift all the values after it.
        const float r = RandomInRangeF(50, 150);
        const Vec aim{512, r + 384};
        const float dx = aim.x - 400, dy = aim.y - 300;
        const float length = std::sqrt(dx * dx + dy * dy);
        const float s = RandomInRangeF(length * 0.3f, length * 0.6f);
        // The sum is cut to a whole number before the spacing is added: s = 61.7 gives 111 for the
        // first throw and 126 for the second.
        const float d = static_cast<float>(static_cast<int>(s + 50) + 15 * k);
        expected.push_back({400 + dx / length * d, 300 + dy / length * d});
    }
    for (const Vec& at : expected) {
        // Each expected point may be met by any of the thrown eggs, since the order of the list
        // says nothing about the order of the throws.
        const bool found = std::any_of(thrown.begin(), thrown.end(), [&](CProduct* p) {
            return std::fabs(p->GetPosition().x - at.x) < 0.01f && std::fabs(p->GetPosition().y - at.y) < 0.01f;
        });
        EXPECT_TRUE(found) << at.x << ", " << at.y;
    }
}

TEST_F(HouseTest, AGladeShowsThePlateWhichFallsOntoItsSlot)
{
    PlayHouses();
    CHouse* house = CreateHouse(Objects(), window.get(), &Scene(), kHouse, 2, 0, 2);
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->GetState(), CHouse::kGlade);
    CUpgradeButton* plate = house->GetPlate();
    ASSERT_NE(plate, nullptr);
    ExpectAt(*plate, {200, 500});
    EXPECT_TRUE(plate->IsFlipped());
    EXPECT_EQ(plate->GetUpgrade(), house);
    EXPECT_TRUE(HiddenAndDisabled(Button(2)));
    EXPECT_EQ(house->GetUpgradePrice(), 100);
    house->StartLanding();
    EXPECT_EQ(house->GetState(), CHouse::kLanding);
    // The plate starts above the top edge of the field, out of sight, and keeps its x while it
    // falls.
    EXPECT_FLOAT_EQ(plate->GetPosition().y, -20);
    const int32_t landed = Scene().GetLandedBuildings();
    // The house is in the landing state by now, so the wait ends only when the plate is down and
    // the state is back to glade.
    StepUntil(*house, CHouse::kGlade, 40);
    EXPECT_EQ(house->GetState(), CHouse::kGlade);
    ExpectAt(*plate, {200, 500});
    EXPECT_EQ(Scene().GetLandedBuildings(), landed + 1);
    EXPECT_EQ(Count(app->debugLines, "Try play sound snd_board"), 1u);
    EXPECT_EQ(Plays("snd_board"), 1);
    EXPECT_FALSE(plate->HasFlag(qe::CSceneObject::kFlagNoTouch));
    // Both bits must be clear. A button that is shown but still disabled would make this check
    // fail as well.
    EXPECT_FALSE(Button(2).GetFlags() & (zj::gui::CBaseWidget::kHidden | zj::gui::CBaseWidget::kDisabled));
    EXPECT_EQ(events, std::vector<std::string>{"house landed 1"});
}

TEST_F(HouseTest, BuyingTheFirstLevelDropsTheHouseOntoItsSlot)
{
    PlayHouses();
    CHouse& house = Build(2, 0);
    ASSERT_EQ(house.GetState(), CHouse::kGlade);
    // The difference brings the money to exactly 50, whatever the level started with. That is less
    // than the price of 100.
    Scene().ChangeMoney(50 - Scene().GetMoney(), false);
    house.Upgrade();
    EXPECT_EQ(house.GetLevel(), 0);
    // A purchase that cannot be paid must stop before any side effect, so the platform hook is not
    // called either.
    EXPECT_EQ(hooks->platformActions, 0);
    Scene().ChangeMoney(100, false);
    const int32_t goal = Goal(35);
    house.Upgrade();
    // The money was 50 + 100, and the price of 100 leaves 50.
    EXPECT_EQ(Scene().GetMoney(), 50);
    EXPECT_EQ(hooks->platformActions, 1);
    EXPECT_EQ(Goal(35), goal + 1);
    EXPECT_EQ(house.GetLevel(), 1);
    EXPECT_EQ(house.GetPlate(), nullptr);
    EXPECT_EQ(events, std::vector<std::string>{"house built"});
    EXPECT_EQ(Plays("snd_upgrade"), 1);
    EXPECT_EQ(house.GetState(), CHouse::kLanding);
    // The house starts 380 pixels above its slot at (500, 300) and falls straight down.
    ExpectAt(house, {500, -80});
    StepUntil(house, CHouse::kIdle, 40);
    ExpectAt(house, {500, 300});
    EXPECT_EQ(Plays("snd_house_land"), 1);
    EXPECT_EQ(house.GetQueuedEffectCount(), 1u);
    EXPECT_EQ(events, (std::vector<std::string>{"house built", "house landed 1"}));
    EXPECT_FALSE(Hidden(*house.GetLevelImage()));
    EXPECT_TRUE(house.GetLevelImage()->HasFlag(qe::CSceneObject::kFlagNoTouch) == false);
    // The landing effect goes at its end.
    for (int i = 0; i < 7; ++i)
        Step(100);
    EXPECT_EQ(house.GetQueuedEffectCount(), 0u);
}

TEST_F(HouseTest, TheTopLevelHidesTheButtonAndAFurtherUpgradeDoesNothing)
{
    PlayHouses();
    CHouse& house = Build(1, 1);
    EXPECT_EQ(house.GetUpgradePrice(), 300);
    EXPECT_FALSE(HiddenAndDisabled(Button(1)));
    EXPECT_TRUE(house.GetLevelImage()->GetFlipBits() & qe::CImageObject::kFlipH);
    const int32_t money = Scene().GetMoney();
    house.Upgrade();
    EXPECT_EQ(Scene().GetMoney(), money - 300);
    EXPECT_EQ(house.GetLevel(), 2);
    // The event for a built house belongs to the first level. A later upgrade takes the money but
    // sends none.
    EXPECT_TRUE(events.empty());
    // The image is fetched again because the upgrade has put another one in place of the old.
    qe::CImageObject* image = house.GetLevelImage();
    EXPECT_EQ(zj::res::KeyText(image->GetId()), std::string("level_02"));
    EXPECT_FALSE(Hidden(*image));
    // The mirroring must be applied to the new image too, or the house would turn round with the
    // upgrade.
    EXPECT_TRUE(image->GetFlipBits() & qe::CImageObject::kFlipH);
    EXPECT_TRUE(Hidden(*house.GetChild(0)));
    EXPECT_EQ(house.GetUpgradePrice(), 0);
    EXPECT_TRUE(HiddenAndDisabled(Button(1)));
    // Mend: past the top nothing is spent, counted or loaded.
    const int32_t goal = Goal(35);
    house.Upgrade();
    // Both ways in are tried. Upgrade pays first, while ApplyUpgrade is called here without any
    // payment, so each must stop at the top by itself.
    house.ApplyUpgrade();
    EXPECT_EQ(house.GetLevel(), 2);
    EXPECT_EQ(Scene().GetMoney(), money - 300);
    EXPECT_EQ(Goal(35), goal);
    // The count of 1 comes from the one real upgrade above.
    EXPECT_EQ(hooks->platformActions, 1);
    EXPECT_EQ(house.GetRecord().inputs.size(), 2u);
}

TEST_F(HouseTest, SlotsAboveThreeNeitherMirrorNorUseTheLeftClip)
{
    PlayHouses(5, 2, "50", "", "10000");
    CHouse& house = Build(5, 1);
    ExpectAt(house, {800, 300});
    EXPECT_FALSE(house.GetLevelImage()->GetFlipBits() & qe::CImageObject::kFlipH);
    // The effect is called for directly, so the test needs no production and does not depend on
    // the chance.
    house.ShowDoubleEffect();
    ASSERT_NE(house.GetDoubleEffect(), nullptr);
    EXPECT_EQ(zj::res::KeyText(house.GetDoubleEffect()->GetId()), std::string("clip_x2_right"));
    // The right clip mirrors the offset of the left one: 800 + 20 in x, and the same 60 pixels
    // above.
    ExpectAt(*house.GetDoubleEffect(), {820, 240});
    CHouse& glade = Build(5, 0);
    ASSERT_NE(glade.GetPlate(), nullptr);
    EXPECT_FALSE(glade.GetPlate()->IsFlipped());
}

TEST_F(HouseTest, ConfigurationClampsTheLevelAndSurvivesMissingEntries)
{
    PlayHouses();
    // Level 3 is asked for where the top level is 2, so the house is built at 2. Without the limit
    // it would look for a record that does not exist.
    CHouse& house = Build(1, 3, 2);
    EXPECT_EQ(Count(app->debugLines, "CHouse::LoadConfig"), 1u);
    EXPECT_EQ(house.GetLevel(), 2);
    EXPECT_EQ(zj::res::KeyText(house.GetLevelImage()->GetId()), std::string("level_02"));
    // A slot without glade or position entries stands at (0, 0); an unknown type has no house.
    CHouse& lost = Build(9, 1);
    ExpectAt(lost, {0, 0});
    // The caller gets a null pointer for a type it cannot build, and must check for it.
    EXPECT_EQ(CreateHouse(Objects(), window.get(), &Scene(), 7, 1, 1, 2), nullptr);
}

TEST_F(HouseTest, LockingCoversThePlateAndTheButton)
{
    PlayHouses();
    CHouse& house = Build(2, 0);
    house.Lock();
    // The lock has to reach three objects: the house, its plate and the button, which is a widget
    // with flags of its own. Any one left out would still take taps.
    EXPECT_TRUE(house.HasFlag(qe::CSceneObject::kFlagNoTouch));
    EXPECT_TRUE(house.GetPlate()->HasFlag(qe::CSceneObject::kFlagNoTouch));
    EXPECT_TRUE(Button(2).GetFlags() & zj::gui::CBaseWidget::kDisabled);
    house.Unlock();
    EXPECT_FALSE(house.HasFlag(qe::CSceneObject::kFlagNoTouch));
    EXPECT_FALSE(house.GetPlate()->HasFlag(qe::CSceneObject::kFlagNoTouch));
    EXPECT_FALSE(Button(2).GetFlags() & zj::gui::CBaseWidget::kDisabled);
}

TEST_F(HouseTest, AtLevelZeroTheButtonIsHitFirst)
{
    PlayHouses();
    CHouse& house = Build(2, 0);
    // The button is moved well away from the house and its plate, so that a hit there can come
    // only from the button.
    Button(2).SetPositionXY(700, 600);
    // The hit test works in the window's coordinates, so the button's screen position is converted
    // back first.
    const Vec corner = window->ConvertPointBack(Button(2).GetPosition(true));
    const auto at = [&](float dx, float dy) {
        return platform::POINT{static_cast<int32_t>(corner.x + dx), static_cast<int32_t>(corner.y + dy)};
    };
    EXPECT_TRUE(house.HitTest(at(1, 1)));
    // The points (39, 19) and (41, 1) lie on either side of the button's right edge.
    EXPECT_TRUE(house.HitTest(at(39, 19)));
    EXPECT_FALSE(house.HitTest(at(41, 1)));
    // Built, only its own box counts.
    CHouse& built = Build(1, 1);
    Button(1).SetPositionXY(700, 600);
    EXPECT_FALSE(built.HitTest(at(1, 1)));
    EXPECT_TRUE(built.HitTest({400, 300}));
}

// Drawing: the house twice, so a half-transparent red over white reads as a quarter white.
class HouseDrawTest : public test::CFarmTest {
protected:
    void SetUp() override
    {
        CFarmTest::SetUp();
        AddImage("white", 2, 2, [](int, int) { return 0xFFFFFFFFu; });
        // The alpha of 0x80 is about one half, so each pass over the ground halves what is left of
        // green and blue.
        AddImage("half_red", 2, 2, [](int, int) { return 0x80FF0000u; });
        Start(100, 100);
        // The class must be registered before the scene is opened, as the level text names it in
        // its ctype.
        classes.Register<CHouse>("house");
        WriteLevel("farm", "field", "size=\"100 100\"",
            "<group id=\"house\" ctype=\"house\"><image id=\"level_01\" image_id=\"half_red\" "
            "color=\"#255 255 255 255\" offset=\"50 50\" size=\"20 20\"/></group>"
            // Drawn first: the last object of the list is the lowest.
            "<image id=\"ground\" image_id=\"white\" color=\"#255 255 255 255\" offset=\"50 50\" size=\"100 100\"/>");
        ASSERT_NE(OpenScene("farm", "field"), nullptr);
    }
    test::CSceneClassGuard classes;
};

TEST_F(HouseDrawTest, TheHouseIsDrawnTwice)
{
    auto* house = dynamic_cast<CHouse*>(scene->FindObject(MakeKey("house")));
    ASSERT_NE(house, nullptr);
    const ui::test::CFrame frame = DrawScene();
    const uint32_t pixel = frame.At(50, 50);
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 255, 2);
    // One pass takes green from 255 to about 127, and the second to about 64. A house drawn once
    // would leave 127 and fail here.
    EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 64, 2);
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 64, 2);
    // This point lies outside the house's 20 by 20 box around (50, 50), so the plain ground shows
    // that the red does not spread.
    EXPECT_EQ(frame.At(10, 10), 0xFFFFFFu);
}

} // namespace
} // namespace game
