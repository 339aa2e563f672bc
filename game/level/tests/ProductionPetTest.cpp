// The producing animals: production, hunger, grass, death, taps, the hive and the bar.
#include "AnimalsFixture.h"

namespace game {
namespace {

using zj::misc::CVector2;

// Each test sets a shop record, stands an animal on the field, steps the level clock and reads
// state, events and sounds. An animal made before its record has no production period until its
// config is loaded again.
class ProductionPetTest : public AnimalsTest {
protected:
    CPetFood* Tuft(float x, float y, int amount)
    {
        Field().AddGrass({x, y}, amount);
        return Field().GetTufts().empty() ? nullptr : Field().GetTufts().back();
    }
    int Products() { return CountObjects<CProduct>(); }
    // Frames of 100 ms until the condition holds, at most count.
    template <class Condition>
    void StepUntil(Condition condition, int count = 100)
    {
        // The condition is asked before each frame, so one that already holds costs no time.
        // Running out of frames is silent: the caller has to check the result itself. The default
        // of 100 frames is 10 seconds of level time.
        for (int i = 0; i < count && !condition(); ++i)
            Step(100);
    }
};

TEST_F(ProductionPetTest, TheNextProductIsDueInThreeQuartersToFiveQuartersOfThePeriod)
{
    PlayAnimals();
    // In order: the animal's number, the food maximum, the hunger limit, the food lost per second
    // and the production period in seconds. A loss of 0 keeps hunger out of the production tests.
    SetRecord(1, 100, 50, 0, 20);
    CDeadProductionPet* cow = StandingCow(500, 500);
    EXPECT_EQ(cow->GetProductionPeriod(), 20);
    // 15000 is three quarters of 20 seconds. Remainder 49 adds 9800 ms, which is 200 ms or a
    // hundredth of the period for each unit, and ends just short of five quarters, 25000.
    for (const auto& [remainder, wait] : {std::pair{0, 15000}, std::pair{49, 24800}}) {
        // The seed fixes the next random draw, so it is set right before the call that draws; a
        // draw in between would use it up.
        platform::crt::srand(SeedForRemainder(remainder));
        cow->ScheduleNextProduction();
        EXPECT_EQ(cow->GetNextProduction() - Now(), wait) << remainder;
    }
}

TEST_F(ProductionPetTest, ADueProductLiesAtTheAnimalAndTheNextIsScheduled)
{
    PlayAnimals();
    SetRecord(1, 100, 50, 0, 20);
    CDeadProductionPet* cow = StandingCow(500, 500);
    const int before = Products();
    platform::crt::srand(SeedForRemainder(0));
    cow->ScheduleNextProduction();
    const int due = cow->GetNextProduction();
    // Runs to the last frame before the due time. The 15 seconds take about 150 frames, more than
    // the default limit, hence 200.
    StepUntil([&] { return Now() >= due - 100; }, 200);
    EXPECT_EQ(Products(), before);
    StepUntil([&] { return Products() > before; }, 3);
    ASSERT_EQ(Products(), before + 1);
    EXPECT_EQ(CountEvents("product produced 1"), 1);
    EXPECT_EQ(Plays("snd_product_produce"), 1);
    std::vector<CProduct*> lying = Members(Scene().GetLyingProducts());
    ASSERT_EQ(lying.size(), 1u);
    EXPECT_EQ(lying[0]->GetPosition().x, 500.0f);
    EXPECT_EQ(lying[0]->GetPosition().y, 500.0f);
    // The new wait is at least 15000 ms from its scheduling; 14000 leaves room for the frames that
    // may have passed since.
    EXPECT_GT(cow->GetNextProduction(), Now() + 14000);
}

// The parameter picks what holds the wait: true freezes the level, false forbids production. Both
// must push the due time back alike.
class HeldWaitTest : public ProductionPetTest, public testing::WithParamInterface<bool> {};

TEST_P(HeldWaitTest, AFrozenOrStoppedLevelHoldsTheWait)
{
    const bool frozen = GetParam();
    PlayAnimals();
    SetRecord(1, 100, 50, 0, 20);
    CDeadProductionPet* cow = StandingCow(500, 500);
    platform::crt::srand(SeedForRemainder(0));
    cow->ScheduleNextProduction();
    const int due = cow->GetNextProduction();
    const int start = Now();
    StepUntil([&] { return Now() - start >= 5000; });
    frozen ? Scene().SetFrozen(true) : Scene().SetPetsCanProduce(false);
    for (int i = 0; i < 30; ++i)
        Step(100);
    frozen ? Scene().SetFrozen(false) : Scene().SetPetsCanProduce(true);
    Step(100);
    // Only the 30 held frames of 100 ms are added, not the frame run after the release: a wait of
    // 15000 ms has become one of 18000.
    EXPECT_EQ(cow->GetNextProduction(), due + 3000);
}

INSTANTIATE_TEST_SUITE_P(FrozenOrStopped, HeldWaitTest, testing::Bool());

TEST_F(ProductionPetTest, ProducingNowMakesTheProductInTheNextFrame)
{
    PlayAnimals();
    SetRecord(1, 100, 50, 0, 20);
    CDeadProductionPet* cow = StandingCow(500, 500);
    const int before = Products();
    cow->ProduceNow();
    Step(100);
    EXPECT_EQ(Products(), before + 1);
}

// Without a shop record there is no period: nothing is ever due, however many frames run.
TEST_F(ProductionPetTest, WithoutARecordNothingIsProducedUntilARecordIsLoaded)
{
    PlayAnimals(1);
    CDeadProductionPet* cow = StandingCow(500, 500);
    EXPECT_EQ(cow->GetProductionPeriod(), 0);
    EXPECT_EQ(cow->GetFoodMaximum(), 0.0f);
    const int before = Products();
    // A period of 0 taken as a wait of 0 ms would give a product in each of these frames.
    for (int i = 0; i < 20; ++i)
        Step(100);
    EXPECT_EQ(Products(), before);
    EXPECT_EQ(CountEvents("product produced 1"), 0);
    // Still alive in the first mission, without food.
    EXPECT_NE(cow->GetEatState(), CDeadProductionPet::kDead);
    EXPECT_EQ(cow->GetFood(), 0.0f);
    SetRecord(1, 100, 50, 0, 20);
    // The animal takes the record in when its config is loaded, so the same config is loaded once
    // more.
    cow->LoadConfig(cow->GetConfig());
    EXPECT_EQ(cow->GetProductionPeriod(), 20);
}

TEST_F(ProductionPetTest, WithoutARecordAnAnimalDiesInItsFirstUpdateWhereDeathIsAllowed)
{
    // Mission 6 lets animals starve, mission 1 does not; without a record there is no food from
    // the start.
    PlayAnimals(6);
    CDeadProductionPet* cow = MakeCow();
    cow->LandFast();
    StepUntil([&] { return cow->GetEatState() == CDeadProductionPet::kDead; }, 10);
    EXPECT_EQ(cow->GetEatState(), CDeadProductionPet::kDead);
}

TEST_F(ProductionPetTest, AHungryAnimalGoesToTheNearerEdgeOfATuftAndEatsIt)
{
    PlayAnimals();
    audio->types["cow_hungry"] = {};
    SetRecord(1, 100, 50, 10, 1000);
    CDeadProductionPet* cow = StandingCow(300, 600);
    const float base = cow->GetBaseSpeed();
    EXPECT_EQ(cow->GetFood(), 100.0f);
    for (int i = 0; i < 50; ++i)
        Step(100);
    EXPECT_NEAR(cow->GetFood(), 50.0f, 0.01f);
    // Five seconds at 10 per second leave 50, which is still enough; hunger starts below the
    // limit, with the next frame's loss of 1.
    EXPECT_FALSE(cow->IsHungry());
    Step(100);
    EXPECT_NEAR(cow->GetFood(), 49.0f, 0.01f);
    EXPECT_TRUE(cow->IsHungry());
    EXPECT_FLOAT_EQ(cow->GetSpeed(), base * 2);
    EXPECT_EQ(cow->GetAnimationFactor(), 2.0f);
    EXPECT_EQ(Plays("cow_hungry"), 1);
    const int handle = cow->GetHungrySoundHandle();
    EXPECT_GT(handle, 0);
    Step(100);
    EXPECT_EQ(Plays("cow_hungry"), 1);

    CPetFood* tuft = Tuft(600, 600, 3);
    ASSERT_NE(tuft, nullptr);
    Step(100);
    EXPECT_EQ(cow->GetEatState(), CDeadProductionPet::kGoingToGrass);
    EXPECT_EQ(cow->GetGrassTarget(), tuft);
    cow->SetSpeed(2.0f);
    // Taken on the way to the grass. The later check for 3 more holds only because no food is lost
    // while walking to a tuft or eating, though the record takes 1 per frame.
    const float food = cow->GetFood();
    StepUntil([&] { return cow->GetEatState() == CDeadProductionPet::kEating; }, 5);
    ASSERT_EQ(cow->GetEatState(), CDeadProductionPet::kEating);
    // At the left edge, at the tuft's height less half the difference of the pictures.
    EXPECT_NEAR(cow->GetPosition().x, 590.0f, 0.5f);
    EXPECT_NEAR(cow->GetPosition().y, 590.0f, 0.5f);
    EXPECT_TRUE(Called(*audio, "Stop(" + std::to_string(handle) + ", 0)"));
    EXPECT_EQ(cow->GetHungrySoundHandle(), -1);
    EXPECT_EQ(cow->GetPicture(), cow->GetNamedPicture("_eat_right"));
    // Three of the five a bite takes, and the tuft is gone.
    EXPECT_NEAR(cow->GetFood(), food + 3, 0.01f);
    // The tuft goes with its last bite while the animal is still in the eating state, so the
    // target has to be cleared at once, not when the bite ends.
    EXPECT_TRUE(Field().GetTufts().empty());
    EXPECT_EQ(cow->GetGrassTarget(), nullptr);
    StepUntil([&] { return cow->GetEatState() != CDeadProductionPet::kEating; }, 6);
    EXPECT_EQ(cow->GetEatState(), CDeadProductionPet::kRoaming);
    EXPECT_EQ(CountEvents("eat grass 1"), 1);
}

TEST_F(ProductionPetTest, EatingItselfFullBringsTheAnimalBackToItsPace)
{
    PlayAnimals();
    SetRecord(1, 100, 50, 0, 1000);
    CDeadProductionPet* cow = StandingCow(560, 600);
    cow->SetHungerFraction(0.75f);
    CPetFood* tuft = Tuft(600, 600, 100);
    cow->SetHungerFraction(0.4f);
    Step(100);
    ASSERT_TRUE(cow->IsHungry());
    cow->SetSpeed(2.0f);
    StepUntil([&] { return cow->GetEatState() == CDeadProductionPet::kEating; }, 5);
    ASSERT_EQ(cow->GetEatState(), CDeadProductionPet::kEating);
    EXPECT_EQ(cow->GetPicture(), cow->GetNamedPicture("_eat_right"));
    // Twelve bites have to fit. The test above allows six frames for one, which makes 72, within
    // the limit of 100.
    StepUntil([&] { return cow->GetEatState() != CDeadProductionPet::kEating; }, 100);
    // 40 + 12 bites of 5.
    EXPECT_EQ(CountEvents("eat grass 1"), 12);
    EXPECT_EQ(cow->GetFood(), 100.0f);
    EXPECT_FALSE(cow->IsHungry());
    EXPECT_EQ(cow->GetSpeed(), cow->GetBaseSpeed());
    EXPECT_EQ(cow->GetAnimationFactor(), 1.0f);
    EXPECT_EQ(cow->GetEatState(), CDeadProductionPet::kRoaming);
    // Twelve bites took 60 of the 100.
    EXPECT_EQ(tuft->GetAmount(), 40);
}

TEST_F(ProductionPetTest, TheEatPointIsNeverAboveTheLowestLine)
{
    PlayAnimals();
    SetRecord(1, 100, 50, 0, 1000);
    CDeadProductionPet* cow = StandingCow(300, 600);
    // y grows downwards: a tuft at 510 lies above the line at 550, so the point is moved down to
    // it. From x 300 the left edge is nearer, 10 pixels before the tuft's centre.
    CPetFood* tuft = Tuft(500, 510, 3);
    ASSERT_NE(tuft, nullptr);
    const CVector2 point = cow->GetEatPoint(*tuft, cow->GetNamedPicture("_down"));
    EXPECT_EQ(point.y, 550.0f);
    EXPECT_EQ(point.x, 490.0f);
    // Equal distances: the right edge.
    cow->SetPosition(500, 550);
    EXPECT_EQ(cow->GetEatPoint(*tuft, cow->GetNamedPicture("_down")).x, 510.0f);
}

TEST_F(ProductionPetTest, ANearerTuftWinsOnlyWhenMuchNearerAndAGoneOneIsForgotten)
{
    PlayAnimals();
    SetRecord(1, 100, 50, 0, 1000);
    CDeadProductionPet* cow = StandingCow(300, 600);
    cow->SetHungerFraction(0.4f);
    CPetFood* far = Tuft(500, 600, 50);
    Step(100);
    ASSERT_EQ(cow->GetGrassTarget(), far);
    // Holds the animal still, so the distances measured from here stay true in the next frame.
    cow->SetSpeed(0.0f);
    const CVector2 at = cow->GetPosition();
    // From a distance of 200 the next tuft would be put 131.3 pixels away. 1.5 times that is 197,
    // still less than 200, but the gain of 68.7 pixels is too small to turn the animal round.
    const float toFar = std::hypot(500 - at.x, 600 - at.y);
    // Nearer by more than half, but by less than the width and height together.
    CPetFood* near = Tuft(at.x, at.y - (toFar / 1.5f - 2), 50);
    Step(100);
    EXPECT_EQ(cow->GetGrassTarget(), far);
    CPetFood* nearest = Tuft(at.x + 10, at.y, 50);
    Step(100);
    EXPECT_EQ(cow->GetGrassTarget(), nearest);
    // Gone on the way: forgotten, and the nearest of the rest taken.
    nearest->SetAmount(0);
    cow->SetSpeed(0.0f);
    Step(100);
    // The choice starts afresh, without the margin asked for a change: near is simply closer than
    // far.
    EXPECT_EQ(cow->GetGrassTarget(), near);
    Field().RemoveAllGrass();
    Step(100);
    EXPECT_EQ(cow->GetGrassTarget(), nullptr);
    EXPECT_EQ(cow->GetEatState(), CDeadProductionPet::kRoaming);
}

TEST_F(ProductionPetTest, FoodIsKeptOnceTheGoalsAreComplete)
{
    PlayAnimals(8);
    SetRecord(1, 100, 50, 10, 1000);
    CDeadProductionPet* cow = StandingCow(300, 600);
    ASSERT_TRUE(Scene().AreGoalsComplete());
    // These two seconds would otherwise cost 20 food.
    for (int i = 0; i < 20; ++i)
        Step(100);
    EXPECT_EQ(cow->GetFood(), 100.0f);
}

TEST_F(ProductionPetTest, AStarvedAnimalLivesOnInTheFirstMission)
{
    PlayAnimals(1);
    SetRecord(1, 100, 50, 10, 1000);
    CDeadProductionPet* first = StandingCow(300, 600);
    // This leaves 0.1 food, less than one frame's loss of 1, so the first frame brings it to 0,
    // where it stops instead of going negative.
    first->SetHungerFraction(0.001f);
    for (int i = 0; i < 5; ++i)
        Step(100);
    EXPECT_EQ(first->GetFood(), 0.0f);
    EXPECT_TRUE(first->IsHungry());
    EXPECT_NE(first->GetEatState(), CDeadProductionPet::kDead);
}

TEST_F(ProductionPetTest, AStarvedAnimalFadesOutAndLeavesWhereDeathIsAllowed)
{
    PlayAnimals(6);
    SetRecord(1, 100, 50, 10, 1000);
    CDeadProductionPet* cow = StandingCow(300, 600);
    cow->SetHungerFraction(0.001f);
    Step(100);
    ASSERT_EQ(cow->GetEatState(), CDeadProductionPet::kDead);
    qe::CImageObject* picture = cow->GetPicture();
    EXPECT_EQ(picture, cow->GetNamedPicture("_death_left"));
    EXPECT_EQ(Plays("cow_die"), 1);
    EXPECT_FALSE(cow->GetRunningAction());
    // Two frames into the fade the picture is partly transparent; the wide bounds leave the exact
    // fade time open.
    Step(100);
    Step(100);
    EXPECT_GT(picture->GetAlpha(), 0.2f);
    EXPECT_LT(picture->GetAlpha(), 0.9f);
    StepUntil([&] { return !OnScene(cow); }, 6);
    EXPECT_FALSE(OnScene(cow));
    EXPECT_EQ(Scene().GetProductionAnimals().Size(), 0u);
}

TEST_F(ProductionPetTest, ATapSendsARoamingAnimalRunningAndTheNextGoesToTheField)
{
    PlayAnimals();
    SetRecord(1, 100, 50, 0, 1000);
    CDeadProductionPet* cow = StandingCow(300, 600);
    cow->ResumeWalking();
    const float base = cow->GetBaseSpeed();
    // A counted pointer keeps the walk readable after the animal has let it go for the run.
    const qe::actions::CActionPtr walk = cow->GetRunningAction();
    ASSERT_TRUE(walk);
    EXPECT_TRUE(Tap(*cow, 300, 600));
    EXPECT_TRUE(walk->IsStopRequested());
    EXPECT_EQ(cow->GetEatState(), CDeadProductionPet::kStartled);
    EXPECT_TRUE(cow->IsStartled());
    EXPECT_FLOAT_EQ(cow->GetSpeed(), base * 2);
    const qe::actions::CActionPtr run = cow->GetRunningAction();
    ASSERT_TRUE(run);
    // The next tap plants grass where it falls; the run goes on.
    Scene().SetInfiniteWater(true);
    // Water is infinite by now, so planting cannot fail for want of it.
    const int planted = Field().GetPlantedCount();
    EXPECT_TRUE(Tap(*cow, 300, 600));
    EXPECT_EQ(Field().GetPlantedCount(), planted + 1);
    EXPECT_EQ(cow->GetRunningAction(), run);
    Field().RemoveAllGrass();
    cow->SetSpeed(100.0f);
    StepUntil([&] { return cow->GetEatState() != CDeadProductionPet::kStartled; }, 5);
    EXPECT_EQ(cow->GetEatState(), CDeadProductionPet::kRoaming);
    EXPECT_FALSE(cow->IsStartled());
    // A hungry animal does not run.
    cow->SetHungerFraction(0.3f);
    Step(100);
    ASSERT_TRUE(cow->IsHungry());
    EXPECT_TRUE(Tap(*cow, 300, 600));
    EXPECT_NE(cow->GetEatState(), CDeadProductionPet::kStartled);
}

TEST_F(ProductionPetTest, TheHiveTakesTapsOnlyOnceItsProductIsReady)
{
    PlayAnimals();
    SetRecord(4, 0, 0, 0, 20);
    CBeeProductionPet* hive = CreateBees(&Scene(), 4);
    hive->LandFast();
    StepUntil([&] { return hive->IsLanded(); }, 40);
    Step(100);
    const CVector2 at = hive->GetPosition();
    const int before = Products();
    // A refused tap returns false. The icon is made only when a product is first ready, so until
    // then it is null.
    EXPECT_FALSE(Tap(*hive, static_cast<int>(at.x), static_cast<int>(at.y)));
    EXPECT_EQ(hive->GetReadyIcon(), nullptr);
    // Its clock runs while frozen.
    Scene().SetFrozen(true);
    const int due = hive->GetNextProduction();
    Step(100);
    // A freeze moves the cow's due time on, but leaves the hive's where it is.
    EXPECT_EQ(hive->GetNextProduction(), due);
    Scene().SetFrozen(false);
    // For the hive, being due brings up the icon, not the product; the product comes with the tap.
    hive->ProduceNow();
    Step(100);
    qe::CImageObject* icon = hive->GetReadyIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(Hidden(icon));
    EXPECT_EQ(icon->GetPosition().x, at.x);
    EXPECT_EQ(icon->GetPosition().y, at.y);
    EXPECT_TRUE(Tap(*hive, static_cast<int>(at.x), static_cast<int>(at.y)));
    EXPECT_EQ(Products(), before + 1);
    std::vector<CProduct*> lying = Members(Scene().GetLyingProducts());
    ASSERT_EQ(lying.size(), 1u);
    EXPECT_EQ(lying[0]->GetPosition().x, at.x);
    EXPECT_EQ(lying[0]->GetPosition().y, at.y + 50);
    EXPECT_TRUE(Hidden(icon));
    // The tap also starts the next wait, so the hive refuses taps again until that ends.
    EXPECT_GT(hive->GetNextProduction(), Now());
    EXPECT_FALSE(Tap(*hive, static_cast<int>(at.x), static_cast<int>(at.y)));
}

class HungerBarTest : public ProductionPetTest, public testing::WithParamInterface<float> {};

// Without a food maximum (no record) only the background shows.
TEST_P(HungerBarTest, TheHungerBarShowsTheShareOfFoodUnderThePicture)
{
    const float maximum = GetParam();
    // Mission 1, so that the animal with a maximum of 0 does not die of hunger before it is drawn.
    PlayAnimals(1);
    SetRecord(1, maximum, 50, 0, 1000);
    CDeadProductionPet* cow = StandingCow(300, 400);
    cow->SetHungerFraction(0.5f);
    // No frame runs after the food is set, so the bar is brought up to date by hand.
    cow->UpdateHungerBar();
    scene = &Objects();
    const ui::test::CFrame frame = DrawScene();
    scene = nullptr;
    // The bar is 40 pixels wide, 280 to 319, and 6 high. Half the food fills 20 columns, 280 to
    // 299; a maximum of 0 fills none.
    const uint32_t left = maximum > 0 ? kBarRgb : kBarBackRgb;
    for (int y = 414; y <= 419; ++y) {
        EXPECT_EQ(frame.At(280, y), left) << y;
        EXPECT_EQ(frame.At(299, y), left) << y;
        EXPECT_EQ(frame.At(300, y), kBarBackRgb) << y;
        EXPECT_EQ(frame.At(319, y), kBarBackRgb) << y;
    }
    EXPECT_NE(frame.At(300, 413), kBarBackRgb);
}

INSTANTIATE_TEST_SUITE_P(Maxima, HungerBarTest, testing::Values(100.0f, 0.0f));

// Food from a bite over a maximum of 0 would be an infinite share: the background alone.
TEST_F(ProductionPetTest, AHungerBarWithoutAMaximumShowsOnlyItsBackground)
{
    PlayAnimals(1);
    SetRecord(1, 0, 50, 0, 1000);
    CDeadProductionPet* cow = StandingCow(300, 600);
    Tuft(330, 600, 50);
    cow->SetSpeed(10.0f);
    StepUntil([&] { return cow->GetEatState() == CDeadProductionPet::kEating; }, 5);
    ASSERT_EQ(cow->GetEatState(), CDeadProductionPet::kEating);
    ASSERT_GT(cow->GetFood(), 0.0f);
    cow->SetPosition(300, 400);
    cow->UpdateHungerBar();
    scene = &Objects();
    const ui::test::CFrame frame = DrawScene();
    scene = nullptr;
    for (int x : {280, 299, 300, 319})
        EXPECT_EQ(frame.At(x, 416), kBarBackRgb) << x;
}

TEST_F(ProductionPetTest, ADestroyedAnimalStopsItsSoundsAndHearsNoMoreCompletions)
{
    PlayAnimals();
    audio->types["cow_hungry"] = {};
    SetRecord(1, 100, 50, 0, 1000);
    CDeadProductionPet* hungry = StandingCow(300, 600);
    hungry->SetHungerFraction(0.3f);
    Step(100);
    const int handle = hungry->GetHungrySoundHandle();
    ASSERT_GT(handle, 0);
    audio->calls.clear();
    Objects().RemoveObject(hungry);
    // The removal takes effect only here; the pointer must not be used after it.
    Objects().ApplyPendingChanges();
    EXPECT_TRUE(Called(*audio, "Stop(" + std::to_string(handle) + ", 0)"));
    EXPECT_TRUE(Called(*audio, "StopSound(cow_die, 0)"));

    // Mid-bite: the bite's completion would reach it after it is gone.
    CDeadProductionPet* cow = StandingCow(300, 600);
    cow->SetHungerFraction(0.3f);
    Tuft(320, 600, 50);
    Step(100);
    cow->SetSpeed(10.0f);
    StepUntil([&] { return cow->GetEatState() == CDeadProductionPet::kEating; }, 5);
    ASSERT_EQ(cow->GetEatState(), CDeadProductionPet::kEating);
    events.clear();
    Objects().RemoveObject(cow);
    Objects().ApplyPendingChanges();
    // Six frames are what the eating test allows for a bite to end, so a completion still pending
    // would arrive by then.
    for (int i = 0; i < 6; ++i)
        Step(100);
    EXPECT_EQ(CountEvents("eat grass 1"), 0);
}

} // namespace
} // namespace game
