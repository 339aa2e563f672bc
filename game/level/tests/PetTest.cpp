// The animal base: direction, landing, walking, flying away and the protected tint.
#include "AnimalsFixture.h"

#include "qe/actions/MoveAction2.h"

namespace game {
namespace {

using zj::misc::CVector2;

TEST_F(AnimalsTest, TheDirectionFollowsTheBoundsOfEighthsOfPi)
{
    PlayAnimals();
    CDeadProductionPet* cow = Spawn<CDeadProductionPet>("cow", 0, 0);
    struct Case {
        CVector2 target;
        int index;
    };
    // With y growing downwards a negative y is up. This point lies 0.39269 rad above the straight
    // right, a hair short of pi/8 (about 0.392699), and already counts as the diagonal up and
    // right, index 5.
    const float above = -std::tan(0.39269f) * 10.0f;
    const Case cases[] = {{{0, -10}, 0}, {{0, 10}, 1}, {{10, 0}, 3}, {{-10, 0}, 2}, {{10, -10}, 5}, {{10, 10}, 7},
        {{-10, -10}, 4}, {{-10, 10}, 6}, {{10, above}, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(cow->GetDirectionTo(c.target), c.index) << c.target.x << ", " << c.target.y;
    // The own position keeps the current direction, whatever it is.
    EXPECT_EQ(cow->GetDirectionTo({0, 0}), 1);
    // The walk to the left makes 2 the current direction and stopping keeps it, so asking about
    // the own position now gives 2 where a fresh animal gave 1.
    cow->WalkTo({-10, 0});
    cow->StopAction();
    EXPECT_EQ(cow->GetDirectionTo(cow->GetPosition()), 2);
}

TEST_F(AnimalsTest, ALandingGrowsTheShadowThenDropsThePictureOntoIt)
{
    PlayAnimals();
    SetRecord(1);
    CDeadProductionPet* cow = MakeCow();
    ASSERT_NE(cow, nullptr);
    // A kind whose prototype the level lacks is not made.
    EXPECT_EQ(CreateProductionAnimal(&Scene(), 3), nullptr);
    // The generator is seeded, asked for the point and seeded again, so StartLanding draws the
    // very point the test already knows. Any additional draw before it would break the match.
    platform::crt::srand(7);
    const CVector2 point = Field().GetRandomPoint();
    platform::crt::srand(7);
    const int start = Now();
    cow->StartLanding();
    qe::CImageObject* shadow = cow->GetNamedPicture("_shadow");
    qe::CImageObject* picture = cow->GetNamedPicture("_pic");
    // The landing place is cut to whole pixels, so the drawn point is truncated before comparing.
    EXPECT_EQ(shadow->GetPosition().x, std::trunc(point.x));
    EXPECT_EQ(shadow->GetPosition().y, std::trunc(point.y));
    EXPECT_FALSE(Hidden(shadow));
    EXPECT_TRUE(Scene().GetLandingPets().Contains(cow));
    EXPECT_EQ(Plays("cow_fall"), 1);
    const int landedBefore = Scene().GetLandedPets();
    Step(100);
    // The 25 fits an even growth from 20 to 40 over 400 ms: 20 + 20 * 100 / 400. The picture stays
    // hidden until the shadow is full size.
    EXPECT_NEAR(shadow->GetSize().x, 25.0f, 0.5f);
    EXPECT_TRUE(Hidden(picture));
    // The waiting loops have an upper bound, so a landing that never comes ends in a failed check
    // and not in an endless test.
    for (int i = 0; i < 10 && Hidden(picture); ++i)
        Step(100);
    // Grown: the picture falls from just above the top edge.
    EXPECT_NEAR(shadow->GetSize().x, 40.0f, 0.01f);
    EXPECT_GE(Now() - start, 400);
    EXPECT_FALSE(Hidden(picture));
    EXPECT_LT(picture->GetPosition().y, shadow->GetPosition().y - 10);
    EXPECT_FALSE(cow->IsLanded());
    // The shadow's height is noted before the fall ends; the animal comes to stand 10 above it, a
    // quarter of its picture.
    const float shadowY = shadow->GetPosition().y;
    for (int i = 0; i < 40 && !cow->IsLanded(); ++i)
        Step(100);
    ASSERT_TRUE(cow->IsLanded());
    EXPECT_EQ(cow->GetPosition().y, shadowY - 10);
    // Landing has to do all of this together and once: raise the counter, move the animal from the
    // landing list to the landed one, send one event and play one sound.
    EXPECT_EQ(Scene().GetLandedPets(), landedBefore + 1);
    EXPECT_FALSE(Scene().GetLandingPets().Contains(cow));
    EXPECT_TRUE(Scene().GetLandedAnimals().Contains(cow));
    EXPECT_EQ(CountEvents("pet landed 1"), 1);
    EXPECT_EQ(Plays("snd_pet_landing"), 1);
    EXPECT_TRUE(Hidden(shadow));
    EXPECT_TRUE(Hidden(picture));
    // The effect over it, gone at its end.
    ASSERT_EQ(cow->GetQueuedEffectCount(), 1u);
    // One of the two clips is the landing effect; the count drops back to one when the effect
    // ends.
    EXPECT_EQ(CountObjects<qe::CClipObject>(), 2);
    for (int i = 0; i < 10 && cow->GetQueuedEffectCount() != 0; ++i)
        Step(100);
    EXPECT_EQ(cow->GetQueuedEffectCount(), 0u);
    EXPECT_EQ(CountObjects<qe::CClipObject>(), 1);
}

TEST_F(AnimalsTest, ALandingEffectIsOneAboveTheAnimal)
{
    PlayAnimals();
    SetRecord(1);
    CDeadProductionPet* cow = MakeCow();
    cow->LandFast();
    for (int i = 0; i < 40 && !cow->IsLanded(); ++i)
        Step(100);
    // Objects added during the last frame may still be pending, and the loop below would miss the
    // effect without this call.
    Objects().ApplyPendingChanges();
    qe::CClipObject* effect = nullptr;
    for (size_t i = 0; i < Objects().GetObjectCount(); ++i) {
        auto* clip = dynamic_cast<qe::CClipObject*>(Objects().GetObject(i));
        // A hidden clip cannot be the effect. If several were visible, the last in object order
        // would be taken.
        if (clip != nullptr && !Hidden(clip))
            effect = clip;
    }
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetPosition().x, cow->GetPosition().x);
    EXPECT_EQ(effect->GetPosition().y, cow->GetPosition().y);
}

TEST_F(AnimalsTest, LandingFastStartsTheFallInTheSameFrame)
{
    PlayAnimals();
    SetRecord(1);
    CDeadProductionPet* cow = MakeCow();
    // This way of landing leaves out the growing shadow: the picture is visible at once, one
    // picture height above the top edge, and its move is already running.
    cow->LandFast();
    qe::CImageObject* picture = cow->GetNamedPicture("_pic");
    EXPECT_FALSE(Hidden(picture));
    EXPECT_EQ(picture->GetPosition().y, -40.0f);
    EXPECT_NE(dynamic_cast<qe::actions::CMoveAction2*>(cow->GetRunningAction().get()), nullptr);
    EXPECT_EQ(cow->GetLandingState(), CGameObject::kFalling);
}

TEST_F(AnimalsTest, TheHiveLandsHighKeepsItsPictureAndNeverWalks)
{
    PlayAnimals();
    SetRecord(4);
    CBeeProductionPet* hive = CreateBees(&Scene(), 4);
    ASSERT_NE(hive, nullptr);
    hive->LandFast();
    for (int i = 0; i < 40 && !hive->IsLanded(); ++i)
        Step(100);
    ASSERT_TRUE(hive->IsLanded());
    // The top (400 - 50) of the field, less the quarter picture it lands above its shadow.
    EXPECT_GE(hive->GetPosition().y, 300.0f - 10);
    EXPECT_LT(hive->GetPosition().y, 650.0f - 10);
    // Unlike the cow, whose landing picture is hidden once it stands, the hive goes on using it,
    // half transparent.
    qe::CImageObject* picture = hive->GetNamedPicture("_pic");
    EXPECT_EQ(hive->GetPicture(), picture);
    EXPECT_FALSE(Hidden(picture));
    EXPECT_EQ(picture->GetColor().a, 127);
    EXPECT_FALSE(hive->GetRunningAction());
    // Being made active must not give the hive an action either, and a frame later it stands
    // exactly where it did.
    hive->SetActive(true);
    EXPECT_FALSE(hive->GetRunningAction());
    const CVector2 at = hive->GetPosition();
    Step(100);
    EXPECT_EQ(hive->GetPosition().x, at.x);
    EXPECT_EQ(hive->GetPosition().y, at.y);
}

TEST_F(AnimalsTest, AWalkTakesTheFirstCandidateWhoseWayStaysOnTheField)
{
    PlayAnimals();
    SetRecord(1);
    CDeadProductionPet* cow = StandingCow(500, 500);
    // Every candidate of the field is inside: the first one.
    platform::crt::srand(7);
    // Besides the first candidate the test notes the random number that follows it. Finding the
    // same number after the walk has been chosen proves that exactly one candidate was drawn.
    const CVector2 first = Field().GetRandomPoint();
    const int next = platform::crt::rand();
    platform::crt::srand(7);
    cow->WalkToRandomPoint();
    EXPECT_EQ(platform::crt::rand(), next);
    // The speed is in pixels per millisecond, so a single frame of 100 ms is more than enough to
    // reach any target on the field.
    cow->SetSpeed(1000.0f);
    Step(100);
    EXPECT_NEAR(cow->GetPosition().x, first.x, 0.5f);
    EXPECT_NEAR(cow->GetPosition().y, first.y, 0.5f);

    // 1700 high: a quarter of it beyond the field's bottom for every candidate.
    cow->StopAction();
    cow->SetPosition(500, 500);
    cow->SetSize(40, 1700);
    platform::crt::srand(7);
    CVector2 last{0, 0};
    // No candidate fits an animal this high, so the search stops after fifteen and takes the last
    // one as it is.
    for (int i = 0; i < 15; ++i)
        last = Field().GetRandomPoint();
    // Fifteen candidates at two draws each use up draws 0 to 29. The next number from the
    // generator must then be draws[30], which shows that the search neither stopped early nor went
    // on.
    const std::vector<int> draws = Draws(7, 31);
    platform::crt::srand(7);
    cow->WalkToRandomPoint();
    EXPECT_EQ(platform::crt::rand(), draws[30]);
    Step(100);
    EXPECT_NEAR(cow->GetPosition().x, last.x, 0.5f);
    EXPECT_NEAR(cow->GetPosition().y, last.y, 0.5f);
}

TEST_F(AnimalsTest, ANewSpeedTakesTheRunningWalkOnFromWhereItStands)
{
    PlayAnimals();
    SetRecord(1);
    CDeadProductionPet* cow = StandingCow(200, 500);
    // At 0.1 pixels per millisecond a frame of 100 ms covers 10 pixels, from 200 to 210. After the
    // change to 1.0 the next frame adds 100 and gives 310, so the new speed applies from the
    // current place and not from the start of the walk.
    cow->SetSpeed(0.1f);
    cow->WalkTo({800, 500});
    Step(100);
    EXPECT_NEAR(cow->GetPosition().x, 210.0f, 0.5f);
    cow->SetSpeed(1.0f);
    Step(100);
    EXPECT_NEAR(cow->GetPosition().x, 310.0f, 0.5f);
    EXPECT_EQ(cow->GetPosition().y, 500.0f);
    // Standing still at speed 0, the walk still running.
    cow->SetSpeed(0.0f);
    Step(100);
    EXPECT_NEAR(cow->GetPosition().x, 310.0f, 0.5f);
    EXPECT_TRUE(cow->GetRunningAction());
    // Its target reached, the walk ends as it would have: the next one starts.
    cow->SetSpeed(10.0f);
    // At speed 10 a frame covers up to 1000 pixels, more than the 490 left, so this step ends the
    // walk and the following one finds a new action running.
    Step(100);
    Step(100);
    EXPECT_NE(cow->GetRunningAction(), nullptr);
}

// A starting x with the lowest and highest x the flight may aim for from there.
struct FlyCase {
    float x;
    int from;
    int to;
};

class FlyAwayTest : public AnimalsTest, public testing::WithParamInterface<FlyCase> {};

TEST_P(FlyAwayTest, AStruckAnimalSpinsUpShrinksAndLeavesOnce)
{
    PlayAnimals(7);
    SetRecord(1);
    CDeadProductionPet* cow = StandingCow(GetParam().x, 500);
    cow->WalkTo({400, 400});
    ASSERT_EQ(Scene().GetProductionAnimals().Size(), 1u);
    EXPECT_EQ(Goal(2), 1);
    // The logs are emptied so that the counts below belong to the flight alone and not to the
    // spawning and walking before it.
    events.clear();
    audio->calls.clear();
    platform::crt::srand(7);
    // FlyAway draws twice, first for the sideways swing and then for the rise. The same two
    // numbers are read here ahead of it, and the seed is set back for the real call.
    const std::vector<int> draws = Draws(7, 2);
    platform::crt::srand(7);
    cow->FlyAway();
    // The swing is 170 to 255 pixels from the middle at 512, towards the side the animal stands
    // on, and the rise is 50 to 74 pixels above y 100. From x 700 that gives 682 to 767, from x
    // 300 it gives 257 to 342, and y lies between 26 and 50.
    const int xt = 512 + (GetParam().x > 512 ? 1 : -1) * (170 + draws[0] % 86);
    const int yt = 100 - (50 + draws[1] % 25);
    EXPECT_GE(xt, GetParam().from);
    EXPECT_LE(xt, GetParam().to);
    EXPECT_GE(yt, 26);
    EXPECT_LE(yt, 50);
    EXPECT_EQ(Plays("cow_fly"), 1);
    EXPECT_EQ(CountEvents("pet removed 1"), 1);
    // The strike takes effect at once: the animal can no longer be attacked, its walk is dropped
    // and its still picture replaces the walking one.
    EXPECT_FALSE(cow->IsAttackable());
    EXPECT_FALSE(cow->GetRunningAction());
    EXPECT_EQ(cow->GetPicture(), cow->GetNamedPicture("_pic"));
    // The first 500 ms carry it up to the drawn point. In the 500 ms after that it keeps its x and
    // sinks to y 100.
    for (int i = 0; i < 5; ++i)
        Step(100);
    EXPECT_NEAR(cow->GetPosition().x, static_cast<float>(xt), 0.5f);
    EXPECT_NEAR(cow->GetPosition().y, static_cast<float>(yt), 0.5f);
    // Nothing brings it back.
    cow->WalkTo({300, 300});
    cow->SetActive(true);
    EXPECT_FALSE(cow->GetRunningAction());
    for (int i = 0; i < 5; ++i)
        Step(100);
    EXPECT_NEAR(cow->GetPosition().x, static_cast<float>(xt), 0.5f);
    EXPECT_NEAR(cow->GetPosition().y, 100.0f, 0.5f);
    // By now the picture has shrunk to a hundredth, 40 * 0.01 = 0.4, and turned by 1600 degrees,
    // compared here in radians.
    EXPECT_NEAR(cow->GetNamedPicture("_pic")->GetSize().x, 0.4f, 0.01f);
    EXPECT_NEAR(cow->GetNamedPicture("_pic")->GetAngle(), 1600.0f * 3.14159265f / 180.0f, 0.01f);
    for (int i = 0; i < 10 && OnScene(cow); ++i)
        Step(100);
    EXPECT_FALSE(OnScene(cow));
    // Reported once: the goal was lowered once and the event sent once.
    EXPECT_EQ(CountEvents("pet removed 1"), 1);
    EXPECT_EQ(Goal(2), 0);
}

INSTANTIATE_TEST_SUITE_P(Halves, FlyAwayTest, testing::Values(FlyCase{700, 682, 767}, FlyCase{300, 257, 342}));

TEST_F(AnimalsTest, AFlightOfNoTimeRemovesTheAnimalInTheNextFrames)
{
    // With a flight time of 0 the share of time passed would be a division by zero. The position
    // must stay a number and the animal must still leave the scene.
    WritePets("0");
    PlayAnimals();
    SetRecord(1);
    CDeadProductionPet* cow = StandingCow(500, 500);
    cow->FlyAway();
    for (int i = 0; i < 4 && OnScene(cow); ++i) {
        Step(100);
        EXPECT_FALSE(std::isnan(cow->GetPosition().y));
    }
    EXPECT_FALSE(OnScene(cow));
}

TEST_F(AnimalsTest, AProtectedFarmAnimalIsRedTheHiveHalfSeenOthersUntouched)
{
    PlayAnimals();
    SetRecord(1);
    SetRecord(4);
    CDeadProductionPet* cow = StandingCow(500, 500);
    cow->WalkTo({600, 500});
    cow->SetProtected(true);
    EXPECT_FALSE(cow->IsAttackable());
    EXPECT_TRUE(cow->IsProtected());
    const auto red = [](const zj::graphics::CColor& c) { return c.r == 255 && c.g == 0 && c.b == 0 && c.a == 255; };
    EXPECT_TRUE(red(cow->GetPicture()->GetColor()));
    // Walking straight up needs another picture than walking right, so the tint has to be put on
    // the new picture too.
    cow->WalkTo({500, 400});
    EXPECT_TRUE(red(cow->GetPicture()->GetColor()));

    CBeeProductionPet* hive = CreateBees(&Scene(), 4);
    hive->LandFast();
    for (int i = 0; i < 40 && !hive->IsLanded(); ++i)
        Step(100);
    // The red is laid over the hive without touching its transparency, so alpha stays 127 where
    // the cow's is 255.
    hive->SetProtected(true);
    const zj::graphics::CColor hiveColour = hive->GetPicture()->GetColor();
    EXPECT_EQ(hiveColour.r, 255);
    EXPECT_EQ(hiveColour.g, 0);
    EXPECT_EQ(hiveColour.a, 127);

    // A cat (kind 5) keeps its colours.
    CDeadProductionPet* other = Spawn<CDeadProductionPet>("cow", 500, 500);
    other->SetScene(&Scene());
    // The animal is built from the cow's layout but given the entry of kind 5, so only the
    // configuration can make the tint skip it.
    other->LoadConfig(CConfigManager::GetInstance()->GetPet(5));
    other->WalkTo({600, 500});
    other->SetProtected(true);
    EXPECT_EQ(other->GetPicture()->GetColor().g, 255);
}

} // namespace
} // namespace game
