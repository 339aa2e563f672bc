// The enemies on the real level scene with the real cage and depot: screams, caging,
// breaking out, running away, the depot, landing, attacks, the limited kinds and thefts.
#include "EnemiesFixture.h"

namespace game {
namespace {

using zj::misc::CVector2;

class EnemyTest : public EnemiesTest {};

TEST_F(EnemyTest, ABearIsCagedBreaksOutAndRunsOffTheField)
{
    PlayEnemies();
    CBear* bear = Bear(400, 500);
    EXPECT_EQ(bear->GetState(), CEnemy::kBearWalking);
    // The first scream comes with the first frame and the second after the entry's scream_time of
    // 3000 ms.
    Step(100);
    EXPECT_EQ(Plays("scream"), 1);
    Run(3000);
    EXPECT_EQ(Plays("scream"), 2);
    // The bear has walked during the 3 s, so it is put back to a known place.
    bear->StopAction();
    bear->SetPosition(400, 500);

    // Read before the first tap, because each of the five parts takes a fifth of this speed: 0.8,
    // 0.6, 0.4 and 0.2 of it remain after one to four taps.
    const float base = bear->GetBaseSpeed();
    Tap(bear);
    EXPECT_EQ(bear->GetState(), CEnemy::kCageBuilding);
    CCage* cage = bear->GetCage();
    ASSERT_NE(cage, nullptr);
    EXPECT_EQ(zj::res::KeyText(cage->GetId()), "cage_bear");
    EXPECT_EQ(Plays("cage"), 1);
    EXPECT_FLOAT_EQ(bear->GetSpeed(), base * 0.8f);
    bear->StopAction();
    bear->SetPosition(400, 500);
    // The cage takes its place from the bear in a frame, 25 above it: 500 - 25 = 475.
    Step(100);
    EXPECT_FLOAT_EQ(cage->GetPosition().x, 400);
    EXPECT_FLOAT_EQ(cage->GetPosition().y, 475);
    for (const float share : {0.6f, 0.4f, 0.2f}) {
        Tap(bear);
        EXPECT_FLOAT_EQ(bear->GetSpeed(), base * share);
    }
    // The fifth tap closes the cage. The separate cage object is given up, and the bear's own
    // caged picture stands in with its animation held until the breaking begins.
    Tap(bear);
    EXPECT_EQ(bear->GetState(), CEnemy::kCaged);
    EXPECT_EQ(bear->GetCage(), nullptr);
    ASSERT_NE(bear->GetPicture(), nullptr);
    EXPECT_EQ(zj::res::KeyText(bear->GetPicture()->GetId()), "grizzly_caged");
    EXPECT_TRUE(bear->GetPicture()->IsAnimationHeld());
    EXPECT_EQ(Plays("cage_final"), 1);

    // Times are counted from the caging by the clock: 3000 ms of holding here, and 4000 ms of
    // breaking up to the 7000 below.
    const int caged = Now();
    while (Now() < caged + 3000)
        Step(100);
    EXPECT_EQ(bear->GetState(), CEnemy::kCageBreaking);
    EXPECT_TRUE(Logged("PlayInGroup(snd_cage_breaking, game, "));
    EXPECT_TRUE(Logged("PlayInGroup(snd_cage_breaking, game, ") &&
                std::any_of(audio->calls.begin(), audio->calls.end(),
                    [](const std::string& call) { return call.find(", -1, ") != std::string::npos; }));
    EXPECT_FALSE(bear->GetPicture()->IsAnimationHeld());
    // An unknown sound plays as handle 0, which is still stopped.
    EXPECT_EQ(bear->GetBreakingSound(), 0);
    while (Now() < caged + 7000)
        Step(100);
    EXPECT_EQ(bear->GetState(), CEnemy::kRunningAway);
    EXPECT_TRUE(Logged("Stop(0, 0)"));
    EXPECT_EQ(Plays("runaway"), 1);
    EXPECT_TRUE(HasEnemy(bear));
    // The run takes 1 s, during which the bear stays in the scene's list; 1200 ms leave two frames
    // for its removal.
    Run(1200);
    EXPECT_FALSE(HasEnemy(bear));
}

TEST_F(EnemyTest, AnEnemyAtHalfTheWidthRunsLeftAndOneBeyondRight)
{
    PlayEnemies();
    // The field is 1024 wide, so 512 is exactly half and still counts as left.
    for (const auto& [x, left] : {std::pair{512.0f, true}, std::pair{513.0f, false}}) {
        CBear* bear = Bear(x, 500);
        bear->RunAway();
        qe::CImageObject* picture = bear->GetPicture();
        ASSERT_NE(picture, nullptr);
        // After 900 of the 1000 ms the picture must already be past the edge while the enemy is
        // still listed, so it does not vanish in view.
        Run(900);
        ASSERT_TRUE(HasEnemy(bear));
        if (left)
            EXPECT_LT(picture->GetPosition().x, 0.0f) << x;
        else
            EXPECT_GT(picture->GetPosition().x, 1024.0f) << x;
        EXPECT_FLOAT_EQ(picture->GetPosition().y, 500.0f);
        Run(300);
        EXPECT_FALSE(HasEnemy(bear)) << x;
    }
}

TEST_F(EnemyTest, ANegativeRunawayTimeStillRemovesTheEnemy)
{
    // Follows the common value of 1000 in the bear's entry and takes its place. The run must then
    // be over within two frames.
    WriteEnemies(R"(, "runaway_speed": -5)");
    PlayEnemies();
    CBear* bear = Bear();
    bear->RunAway();
    Run(200);
    EXPECT_FALSE(HasEnemy(bear));
}

TEST_F(EnemyTest, AnEnemyThatCannotEscapeStaysCaged)
{
    PlayEnemies();
    CBear* bear = Bear();
    // Set before the caging; the 60 s below are twenty times the 3 s a cage holds.
    bear->SetCanEscape(false);
    bear->Cage();
    Run(60000);
    EXPECT_EQ(bear->GetState(), CEnemy::kCaged);
}

TEST_F(EnemyTest, AHalfBuiltCageDecaysAndReleasesTheBear)
{
    PlayEnemies();
    for (const bool limited : {false, true}) {
        CBear* bear = Landed(limited ? CreateLimitedBear(&Scene()) : CreateBear(&Scene()), 400, 500);
        // Two parts of five, lost at one a second, so after 2100 ms both are gone and the bear
        // walks again.
        Tap(bear, 2);
        EXPECT_EQ(bear->GetState(), CEnemy::kCageBuilding);
        Run(2100);
        EXPECT_EQ(bear->GetState(), CEnemy::kBearWalking);
        EXPECT_EQ(bear->GetCage(), nullptr);
        EXPECT_TRUE(bear->CanAttack());
        // Drops the earlier screams, so the one counted below comes from after the release.
        audio->calls.clear();
        Run(3000);
        EXPECT_GE(Plays("scream"), 1);
    }
}

TEST_F(EnemyTest, CagingABreakingCageStopsItsSoundAndHoldsAgain)
{
    PlayEnemies();
    CBear* bear = Bear();
    // Makes the sound known to the audio double, so that it plays under a handle above 0 and the
    // Stop logged below can be matched to it.
    audio->types["snd_cage_breaking"] = {};
    bear->Cage();
    Run(3100);
    ASSERT_EQ(bear->GetState(), CEnemy::kCageBreaking);
    const int handle = bear->GetBreakingSound();
    ASSERT_GT(handle, 0);
    audio->calls.clear();
    bear->Cage();
    EXPECT_EQ(bear->GetState(), CEnemy::kCaged);
    EXPECT_TRUE(Logged("Stop(" + std::to_string(handle) + ", 0)"));
    EXPECT_EQ(bear->GetBreakingSound(), -1);
    // The holding starts over with the second caging: at 2900 ms the cage still holds, and at 3100
    // ms it breaks.
    Run(2900);
    EXPECT_EQ(bear->GetState(), CEnemy::kCaged);
    Run(200);
    EXPECT_EQ(bear->GetState(), CEnemy::kCageBreaking);
}

TEST_F(EnemyTest, ATapOnACagedEnemySendsItIntoTheDepot)
{
    PlayEnemies();
    CBear* bear = Bear();
    bear->Cage();
    // The cast is unchecked and relies on the fixture's scene having a CDepotProbe as its depot.
    auto& depot = static_cast<CDepotProbe&>(*Scene().GetDepot());
    Tap(bear);
    EXPECT_EQ(bear->GetState(), CEnemy::kToDepot);
    EXPECT_EQ(Plays("store"), 1);
    // The catch is announced at the tap, while the depot receives something only when the way
    // there is over.
    EXPECT_EQ(std::count(events.begin(), events.end(), "enemy catched"), 1);
    EXPECT_TRUE(depot.arrived.empty());
    // The entry's depot_time is 500 ms, so at 400 the bear is still on its way and at 800 it has
    // arrived and left the list.
    Run(400);
    EXPECT_TRUE(HasEnemy(bear));
    // Completions come a frame or two after the action's end.
    Run(400);
    EXPECT_EQ(depot.arrived, std::vector<int32_t>{1});
    EXPECT_FALSE(HasEnemy(bear));
}

TEST_F(EnemyTest, AFullDepotLeavesTheEnemyCaged)
{
    PlayEnemies();
    CBear* bear = Bear();
    bear->Cage();
    // With the depot refusing, the tap plays the failure sound and leaves the bear caged, yet the
    // catch is still announced.
    static_cast<CDepotProbe&>(*Scene().GetDepot()).refused = 1;
    Tap(bear);
    EXPECT_EQ(bear->GetState(), CEnemy::kCaged);
    EXPECT_EQ(Plays("snd_action_fail"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "enemy catched"), 1);
}

TEST_F(EnemyTest, LandingPointsComeFromTheFallPositions)
{
    PlayEnemies();
    CBear* bear = Bear();
    std::set<std::pair<float, float>> seen;
    // Collected in a set, since the order of the draws does not matter: ten draws must show both
    // points and no other.
    for (int i = 0; i < 10; ++i) {
        const CVector2 point = bear->GetLandingPoint();
        seen.insert({point.x, point.y});
    }
    EXPECT_EQ(seen, (std::set<std::pair<float, float>>{{400, 500}, {600, 400}}));
    Value config = bear->GetConfig();
    // With no positions to choose from, the landing point falls back to 0, 0.
    config["fall_positions"] = Value(Value::ValueTypeArray);
    bear->LoadConfig(config);
    EXPECT_EQ(bear->GetLandingPoint().x, 0.0f);
    EXPECT_EQ(bear->GetLandingPoint().y, 0.0f);
}

TEST_F(EnemyTest, ABearStrikesANearCowAndRestsWhileTheTimerRuns)
{
    PlayEnemies();
    SetRecord(1);
    CDeadProductionPet* cow = StandingCow(430, 500);
    CBear* bear = Bear(400, 500);
    bear->SetActive(true);
    // Done again after SetActive, so the strike is tested from 30 beside the cow.
    bear->StopAction();
    bear->SetPosition(400, 500);
    Step(100);
    EXPECT_EQ(Plays("activate"), 1);
    EXPECT_TRUE(cow->IsFlyingAway());
    // The strike starts the timer at bear_attack_timeout, 5 s; less than two frames may have been
    // taken off it here.
    EXPECT_GT(bear->GetAttackCooldown(), 4800);
    EXPECT_LE(bear->GetAttackCooldown(), 5000);
    // The timer's delta of a frame reaches the bear in the next one.
    Scene().SetFrozen(true);
    // Lets the frame already counted reach the bear before the value is kept; from then on a
    // frozen scene must not change it.
    Step(100);
    const int held = bear->GetAttackCooldown();
    Run(1000);
    EXPECT_EQ(bear->GetAttackCooldown(), held);
    EXPECT_FALSE(bear->CanAttack());
}

TEST_F(EnemyTest, TheLimitedKindsRunAwayAndMayBeDeniedTheirAbility)
{
    PlayEnemies();
    CLimitedBear* passive = Landed(CreatePassiveLimitedBear(&Scene()), 300, 500);
    CLimitedBear* active = Landed(CreateLimitedBear(&Scene()), 700, 500);
    CLimitedFerret* idle = Landed(CreatePassiveLimitedFerret(&Scene()), 300, 400);
    CLimitedFerret* thief = Landed(CreateLimitedFerret(&Scene()), 700, 400);
    EXPECT_FALSE(passive->CanAttack());
    EXPECT_TRUE(active->CanAttack());
    EXPECT_FALSE(idle->CanSteal());
    EXPECT_TRUE(thief->CanSteal());
    // The list's type is written out because its pointers are of two classes, from which the loop
    // could not deduce one.
    for (CEnemy* enemy : std::initializer_list<CEnemy*>{passive, active, idle, thief}) {
        qe::CSceneObject* symbol = enemy->FindChild(zj::res::MakeKey("symbol"));
        ASSERT_NE(symbol, nullptr);
        EXPECT_FALSE(Hidden(symbol));
    }
    // Caging does not keep it here: 3 s of holding and 4 s of breaking end within the 12 s run
    // below.
    active->Cage();
    // A paused level holds the timers.
    Scene().SetPaused(true, true);
    // Twice the runaway_time of 10 s, so an enemy whose timer ran on during the pause would be
    // running by now.
    Run(20000);
    Scene().SetPaused(false, true);
    EXPECT_NE(passive->GetState(), CEnemy::kRunningAway);
    // 10 s after the landing the run starts; it takes 1 s.
    Run(12000);
    for (CEnemy* enemy : std::initializer_list<CEnemy*>{passive, active, idle, thief})
        EXPECT_FALSE(HasEnemy(enemy));
}

TEST_F(EnemyTest, AFerretStealsALyingProduct)
{
    PlayEnemies();
    CFerret* ferret = Ferret(400, 500);
    CProduct* product = LyingProduct(600, 500);
    ASSERT_NE(product, nullptr);
    ASSERT_TRUE(ferret->StartStealing(product));
    EXPECT_EQ(ferret->GetState(), CEnemy::kStealing);
    // The stealing_speed of 100 a second is 0.1 a millisecond, and the pictures run faster by the
    // same ratio as the walk: 100 / 50 = 2.
    EXPECT_FLOAT_EQ(ferret->GetSpeed(), 0.1f);
    EXPECT_FLOAT_EQ(ferret->GetAnimationFactor(), 2.0f);
    EXPECT_EQ(ferret->GetTarget(), product);
    // A second ferret is offered nothing the first one goes for.
    CFerret* other = Ferret(300, 500);
    Step(100);
    EXPECT_EQ(other->GetTarget(), nullptr);
    // The way of 200 takes 2 s at this speed, partly used up while the second ferret landed; 40
    // frames are just an upper limit.
    for (int i = 0; i < 40 && ferret->GetState() == CEnemy::kStealing; ++i)
        Step(100);
    EXPECT_EQ(Plays("steal"), 1);
    EXPECT_EQ(ferret->GetTarget(), nullptr);
    EXPECT_EQ(ferret->GetState(), CEnemy::kWalking);
    EXPECT_FLOAT_EQ(ferret->GetSpeed(), ferret->GetBaseSpeed());
    EXPECT_FALSE(Scene().GetLyingProducts().Contains(product));
}

TEST_F(EnemyTest, AFerretWhoseProductGoesWalksOn)
{
    PlayEnemies();
    CFerret* ferret = Ferret(400, 500);
    // Dropping the target and being told that the product has gone must both end the theft in the
    // same state, back at the base speed.
    for (const bool dropped : {false, true}) {
        CProduct* product = LyingProduct(600, 500);
        ASSERT_TRUE(ferret->StartStealing(product));
        dropped ? ferret->DropTarget() : ferret->OnProductGone(product);
        EXPECT_EQ(ferret->GetState(), CEnemy::kWalking) << dropped;
        EXPECT_EQ(ferret->GetTarget(), nullptr);
        EXPECT_FLOAT_EQ(ferret->GetSpeed(), ferret->GetBaseSpeed());
        // Taken away so that the walking ferret is not offered it again.
        product->RemoveFromScene();
    }
    // Its entry names a scream, but only bears scream.
    Run(3500);
    // The 3500 ms are longer than the entry's scream_time of 3000, so a scream would have been
    // heard.
    EXPECT_EQ(Plays("scream"), 0);
}

TEST_F(EnemyTest, AFerretWithoutSpeedWalksItsPicturesAtTheirOwnPace)
{
    WriteEnemies("", R"(, "speed": 0)");
    PlayEnemies();
    CFerret* ferret = Ferret(400, 500);
    ASSERT_TRUE(ferret->StartStealing(LyingProduct(600, 500)));
    // The factor is the stealing speed over the walking speed; with a walking speed of 0 there is
    // no ratio, and 1 is used.
    EXPECT_FLOAT_EQ(ferret->GetAnimationFactor(), 1.0f);
}

TEST_F(EnemyTest, AFerretLooksAroundAtTheEndOfAWalk)
{
    PlayEnemies();
    CFerret* ferret = Ferret(400, 500);
    struct Case {
        CVector2 to;
        const char* side;
    };
    // A walk to a larger x ends in a look to the right, one to a smaller x in a look to the left.
    for (const Case& c : {Case{{500, 500}, "right"}, Case{{300, 500}, "left"}}) {
        ferret->WalkTo(c.to);
        // Called directly, so the end of the walk is tested without the frames it would take.
        ferret->OnMoveFinished();
        ASSERT_NE(ferret->GetPicture(), nullptr);
        const std::string id(zj::res::KeyText(ferret->GetPicture()->GetId()));
        EXPECT_NE(id.find(c.side), std::string::npos) << id;
        EXPECT_TRUE(ferret->GetLookAction());
    }
    // Up: the side and then the picture as the draws give them.
    const std::vector<int> draws = Draws(21, 2);
    platform::crt::srand(21);
    ferret->WalkTo({400, 300});
    // Seeded again because WalkTo may draw too; the look must begin with the first number after
    // the seed for the expected name to fit.
    platform::crt::srand(21);
    ferret->OnMoveFinished();
    // The first draw gives the side and the second the picture, each by its lowest bit, so an odd
    // pair means "weasel_look1_right".
    const std::string expected = std::string("weasel_look") + ((draws[1] & 1) ? "1" : "2") +
        ((draws[0] & 1) ? "_right" : "_left");
    EXPECT_EQ(zj::res::KeyText(ferret->GetPicture()->GetId()), expected);
    // A look runs 400 ms, so after 700 it is over and the ferret has its next action.
    Run(700);
    EXPECT_FALSE(ferret->GetLookAction());
    EXPECT_TRUE(ferret->GetRunningAction());
    // Building a cage: no look.
    Tap(ferret);
    ferret->OnMoveFinished();
    EXPECT_FALSE(ferret->GetLookAction());
}

} // namespace
} // namespace game
