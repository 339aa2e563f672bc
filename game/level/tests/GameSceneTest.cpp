/*
 * GoogleTest cases that drive a real CGameScene inside its window, from construction through the
 * start drop, play, pause, input and tutorials. Files that a test rewrites come first, then Serve
 * and Open build the level, the first Step schedules the start drop, and Land runs it out; Play
 * stands in for that sequence where its details don't matter. Time passes by the milliseconds
 * given to Step, which is why many checks sit one millisecond on either side of a limit. Results
 * are read back from the scene's sets, the model's goals and the window's HUD values, while the
 * probe classes record the calls that reach pets, products and the depot.
 */
#include "GameSceneFixture.h"

namespace game {
namespace {

// Construction and start.

TEST_F(GameSceneTest, ConstructionLoadsThePetsAndStartsPlayWithTheLevelsValues)
{
    Serve();
    Open(4);
    const std::vector<std::string>& lines = app->debugLines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Loading pet resources: chick"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CGameScene::CGameScene() Done"), 1);

    const CGameWindow::HudValues& hud = window->GetHudValues();
    // HUD time is in milliseconds, so the level's limit is 60 s. Nothing has been stepped yet and
    // the timer is frozen, so the full limit shows.
    EXPECT_EQ(hud.levelTime, 60000);
    EXPECT_EQ(hud.balance, 150);
    EXPECT_EQ(hud.score, 0);
    EXPECT_EQ(hud.goals.size(), 2u);
    EXPECT_TRUE(Scene().GetTimer().IsFrozen());
    EXPECT_EQ(Scene().GetState(), CGameScene::kStarted);
    // The money held at the start counts towards the money goal.
    EXPECT_EQ(model->GetGoals()[0].value, 150);
    // The mask 3 tests the two lowest flag bits together: 0 means neither is set. The first
    // mission's car and airplane have both set.
    EXPECT_EQ(Scene().GetCar()->GetFlags() & 3u, 0u);
    EXPECT_EQ(Scene().GetAirplane()->GetFlags() & 3u, 0u);
    EXPECT_EQ(Scene().GetDepot()->GetFlags() & 3u, 0u);
    EXPECT_EQ(Scene().GetWell()->GetFlags() & 3u, 0u);
    EXPECT_EQ(Scene().GetDepot()->GetGameScene(), &Scene());
    EXPECT_EQ(Scene().GetDepot()->GetGameWindow(), window.get());
    EXPECT_EQ(Scene().GetAirplane()->GetGameScene(), &Scene());
    EXPECT_EQ(Scene().GetAreaProduce()->GetGameScene(), &Scene());
    // Taps reach the objects: the scene carries a script of its own.
    EXPECT_NE(Objects().GetScript(), nullptr);
    EXPECT_TRUE(Objects().IsSkipFlaggedObjects());
}

TEST_F(GameSceneTest, TheFirstMissionHasNoCarAndABriefingDelaysPlay)
{
    Serve();
    Open(1);
    EXPECT_EQ(Scene().GetCar()->GetFlags() & 3u, 3u);
    EXPECT_EQ(Scene().GetAirplane()->GetFlags() & 3u, 3u);
    EXPECT_EQ(Scene().GetDepot()->GetFlags() & 3u, 0u);
    // The first window goes before the same test opens a second level, so the checks below read
    // the new scene.
    window.reset();

    auto briefed = std::make_shared<CMissionLevelModel>(4);
    briefed->SetShowBriefing(true);
    Open(4, briefed);
    // Without a briefing the scene is already kStarted at this point. With one it stays
    // kConstructed, and the frame stepped below must not move it on either.
    EXPECT_EQ(Scene().GetState(), CGameScene::kConstructed);
    Step(16);
    EXPECT_EQ(Scene().GetState(), CGameScene::kConstructed);
}

TEST_F(GameSceneTest, CloudsShareOneOffsetAndFollowTheAppClock)
{
    // The test draws the same random numbers as the scene and then seeds again with the same
    // value. This works only while the scene draws the shared offset first and the six factors
    // after it, with no other draw before or between them.
    Serve();
    platform::crt::srand(7);
    const int offset = platform::crt::rand() % 800;
    std::vector<float> factors;
    for (int n = 0; n < 6; ++n)
        factors.push_back(static_cast<float>(platform::crt::rand() % 40 - 20) / 100.0f + 0.8f);
    platform::crt::srand(7);
    Open(4);
    const std::vector<qe::CImageObject*>& clouds = Scene().GetClouds();
    ASSERT_EQ(clouds.size(), 6u);
    for (size_t i = 0; i < clouds.size(); ++i) {
        // The clouds stand 100 px apart, all shifted by the one offset: with an offset of 250 they
        // start at 350, 450, 550 and so on.
        EXPECT_FLOAT_EQ(clouds[i]->GetPosition().x, static_cast<float>(100 * (i + 1) + offset)) << i;
        EXPECT_FLOAT_EQ(Scene().GetCloudFactors()[i], factors[i]) << i;
        // rand() % 40 - 20 runs from -20 to 19, so a factor lies between 0.60 and 0.99.
        EXPECT_GE(factors[i], 0.6f);
        EXPECT_LE(factors[i], 0.99f);
    }

    // A cloud of factor 0.8 at x 100, with the level clock paused: 90 s of app time move it
    // 320 px.
    Scene().GetLevel()->PauseActions(true);
    // A factor of 1 covers 800 px in 180 s, so 90 s give 400 px, and 0.8 of that is the 320 px
    // that take this cloud from 100 to 420. The level clock is paused to show that the movement
    // doesn't depend on it.
    clouds[0]->SetPosition(100, 40);
    // The accessor is const, so the cast is the way to replace the random factor with one that
    // gives a round distance.
    const_cast<std::vector<float>&>(Scene().GetCloudFactors())[0] = 0.8f;
    // Even the slowest factor, 0.6, moves this cloud 240 px to 1020, well past the edge, so it
    // wraps in every run. It can't wrap twice, as the fastest moves it only 396 px.
    clouds[1]->SetPosition(780, 40);
    for (int i = 0; i < 90; ++i)
        Step(1000);
    EXPECT_NEAR(clouds[0]->GetPosition().x, 420.0f, 0.01f);
    // Past the right edge (x minus half its width beyond 800), a cloud comes back at the left.
    const float moved = 90000.0f * 800.0f / 180000.0f * Scene().GetCloudFactors()[1];
    // Wrapping subtracts the cloud's width of 60 plus the scene's 800. A cloud leaving at x 830
    // comes back at -30, just outside the left edge, and keeps any distance it had gone beyond.
    EXPECT_NEAR(clouds[1]->GetPosition().x, 780.0f + moved - (60.0f + 800.0f), 0.01f);
    Scene().GetLevel()->PauseActions(false);
}

TEST_F(GameSceneTest, ASceneWithoutASizeConstructs)
{
    // The level is written without a size attribute, and before Serve and Open so that the scene
    // is built from it.
    WriteGameLevel("", "");
    Serve();
    Open(4);
    ASSERT_EQ(Scene().GetClouds().size(), 6u);
    // There is no width to take a random remainder by, and a remainder by zero is undefined in
    // C++. The offset is therefore 0 and the first cloud stands at 100 * 1 + 0.
    EXPECT_FLOAT_EQ(Scene().GetClouds()[0]->GetPosition().x, 100.0f);
}

TEST_F(GameSceneTest, ShowGladesHidesTheMarkersOfTheStartBuildings)
{
    Serve();
    Open(4);
    window->Show();
    qe::CGroupObject* glade = Objects().GetGroupObject(MakeKey("glade"));
    EXPECT_EQ(glade->GetFlags() & 2u, 0u);
    // The slot number follows a fixed "glade_0", without padding to two digits: slot 3 is
    // "glade_03" and slot 12 is "glade_012". The marker "glade_12" is there to show that it isn't
    // mistaken for slot 12.
    EXPECT_EQ(glade->FindChild(MakeKey("glade_03"))->GetFlags() & 2u, 2u);
    EXPECT_EQ(glade->FindChild(MakeKey("glade_012"))->GetFlags() & 2u, 2u);
    EXPECT_EQ(glade->FindChild(MakeKey("glade_12"))->GetFlags() & 2u, 0u);
    Scene().SetGladeHidden(3, false);
    EXPECT_EQ(glade->FindChild(MakeKey("glade_03"))->GetFlags() & 2u, 0u);
}

// The start drop and the landing gate.

TEST_F(GameSceneTest, TheStartDropPlansEveryObjectAndTheTimerWaitsForTheirLanding)
{
    Serve();
    Open(4);
    // The drop is planned in the first frame, not in the constructor. The five buildings are the
    // depot, airplane, car, well and house.
    Step(16);
    EXPECT_EQ(Scene().GetState(), CGameScene::kDropScheduled);
    EXPECT_EQ(Scene().GetPlannedPets(), 4);
    EXPECT_EQ(Scene().GetPlannedBuildings(), 5);
    ASSERT_EQ(Scene().GetHouses().size(), 1u);
    EXPECT_EQ(Scene().GetHouses()[0]->GetHouseType(), 4);
    EXPECT_EQ(Scene().GetHouses()[0]->GetSlot(), 3);
    EXPECT_EQ(Scene().GetDepot()->GetRunningCount(), 1u);
    EXPECT_EQ(Scene().GetHouses()[0]->GetRunningCount(), 1u);
    EXPECT_TRUE(Scene().IsWaitingForLanding());

    // The delays are 500 ms. A frame that ends exactly at 500 doesn't finish them, the one at 501
    // does, and the landing is counted a frame later, at 502.
    Step(500);
    Step(1);
    EXPECT_EQ(Scene().GetLandedBuildings(), 0);
    EXPECT_TRUE(Scene().GetTimer().IsFrozen());
    EXPECT_EQ(Scene().GetTimer().GetElapsed(), 0u);
    EXPECT_FALSE(model->IsFinished());
    Step(1);
    EXPECT_EQ(Scene().GetLandedBuildings(), 5);
    EXPECT_EQ(Scene().GetLandedPets(), 4);
    EXPECT_EQ(Scene().GetProductionAnimals().Size(), 2u);
    EXPECT_EQ(Scene().GetCats().Size(), 1u);
    EXPECT_EQ(Scene().GetDogs().Size(), 1u);
    EXPECT_EQ(Scene().GetLandedAnimals().Size(), 4u);
    // Only the two production animals count here; the cat and the dog are among the four landed
    // animals but not in this number.
    EXPECT_EQ(Scene().GetAnimalCount(), 2);
    EXPECT_TRUE(Scene().GetTimer().IsFrozen());
    // The timer notices the completed landing in the frame after it, so one more step is needed
    // before it runs.
    Step(1);
    EXPECT_FALSE(Scene().GetTimer().IsFrozen());
    EXPECT_FALSE(Scene().IsWaitingForLanding());
    EXPECT_TRUE(model->IsFinished());
    // The animals count towards goal 37 and their own goal types.
    EXPECT_EQ(model->GetGoals()[1].value, 2);
}

// A building's landing; the house on its glade has landed once its plate has.
bool HasLanded(CFarmBuilding& building)
{
    // A house at level 0 is judged by its landing state and its glade state together. A building
    // of another class, or a house above level 0, falls through to the plain IsLanded.
    if (auto* house = dynamic_cast<CHouse*>(&building); house != nullptr && house->GetLevel() == 0)
        return house->GetLandingState() != CGameObject::kNotLanded && house->GetState() == CHouse::kGlade;
    return building.IsLanded();
}

TEST_F(GameSceneTest, EachStartDelayIsDrawnInTheOrderOfTheObjects)
{
    // Both positions are searched in untouched copies of the text. The second stays valid after
    // the first replacement because "0.5" and "0.2" have the same length. The delays then range
    // from 0.2 s to 1.0 s.
    WriteProjectFile("pets.config", std::string(kPets).replace(std::string(kPets).find("0.5"), 3, "0.2").replace(
                                        std::string(kPets).find("0.5}") , 3, "1.0"));
    Serve();
    Open(4);
    // Seeding comes after Open because building the scene draws random numbers for its clouds. The
    // nine expected values are one for each of the four pets and five buildings, each from 200 to
    // 999 ms.
    platform::crt::srand(3);
    std::vector<int> expected;
    for (int i = 0; i < 9; ++i)
        expected.push_back(200 + platform::crt::rand() % 800);
    platform::crt::srand(3);
    // This frame schedules the drop and so makes the nine draws, right after the second seeding.
    Step(16);
    // Pets first, then the depot, the airplane, the car, the well and the house.
    std::vector<CGameObject*> order;
    for (CPet* pet : Members(Scene().GetLandingPets()))
        order.push_back(pet);
    // No pet is falling yet, as the shortest delay is 200 ms and only the scheduling frame has
    // run.
    ASSERT_EQ(order.size(), 0u);
    const std::vector<CGameObject*> buildings = {Scene().GetDepot(), Scene().GetAirplane(), Scene().GetCar(),
        Scene().GetWell(), Scene().GetHouses()[0]};
    // The four pets take the draws 0 to 3, so the building at index i has the draw 4 + i.
    const int firstBuilding = 4;
    const int latest = *std::max_element(expected.begin(), expected.end());
    uint32_t now = 16;
    std::vector<int> landedAt(buildings.size(), -1);
    // Steps of 1 ms give each landing its exact frame. The loop runs a little beyond the longest
    // delay, so the last building also has time to land.
    for (; now <= static_cast<uint32_t>(latest) + 32; now += 1) {
        Step(1);
        for (size_t i = 0; i < buildings.size(); ++i) {
            // The first frame in which a building counts as landed is kept; the -1 marks one that
            // hasn't landed yet.
            if (landedAt[i] < 0 && HasLanded(*static_cast<CFarmBuilding*>(buildings[i])))
                landedAt[i] = static_cast<int>(now - 16);
        }
    }
    for (size_t i = 0; i < buildings.size(); ++i) {
        // A delay action ends in the first frame past its time.
        EXPECT_GE(landedAt[i], expected[firstBuilding + i] + 1) << i;
        EXPECT_LE(landedAt[i], expected[firstBuilding + i] + 3) << i;
    }
}

TEST_F(GameSceneTest, EnemiesFallAtTheirLevelTimes)
{
    Serve(R"([{"type": 7, "time": 0}, {"type": 7, "time": 0}, {"type": 13, "time": 5}, {"type": 8, "time": 2.5}])");
    Open(4);
    Step(16);
    // The bears of time 0 fall in the start drop's frame, in list order, while the timer is frozen.
    std::vector<CEnemy*> enemies = Members(Scene().GetEnemies());
    ASSERT_EQ(enemies.size(), 2u);
    EXPECT_EQ(enemies[0]->GetId(), 7);
    EXPECT_EQ(enemies[1]->GetId(), 7);
    EXPECT_TRUE(enemies[0]->IsLanded());
    // Only the entries for 5 s and 2.5 s remain. They keep the order of the level's list and
    // aren't sorted by time, so type 13 stays at the front although type 8 falls first.
    ASSERT_EQ(Scene().GetEnemySchedule().size(), 2u);
    // Frozen time does not count.
    Land();
    const uint32_t elapsed = Scene().GetTimer().GetElapsed();
    // The second member holds the milliseconds left, not the time of the fall: with 20 ms elapsed
    // it would be 4980.
    EXPECT_EQ(Scene().GetEnemySchedule().front().second, static_cast<int32_t>(5000 - elapsed));
    // This brings the elapsed time to 2499, leaving 1 ms for type 8. The subtraction is unsigned,
    // so Land must use less than 2.5 s of timer time.
    Step(2499 - elapsed);
    EXPECT_EQ(Scene().GetEnemies().Size(), 2u);
    Step(1);
    EXPECT_EQ(Scene().GetEnemies().Size(), 3u);
    EXPECT_EQ(Members(Scene().GetEnemies()).back()->GetId(), 8);
    ASSERT_EQ(Scene().GetEnemySchedule().size(), 1u);
    EXPECT_EQ(Scene().GetEnemySchedule().front().first, 13);
    Step(2499);
    EXPECT_EQ(Scene().GetEnemySchedule().size(), 1u);
    Step(1);
    EXPECT_TRUE(Scene().GetEnemySchedule().empty());
    // The entry of type 13 leaves the schedule at 5000 ms, but the set of enemies stays at three.
    EXPECT_EQ(Scene().GetEnemies().Size(), 3u);
}

// The level timer.

TEST_F(GameSceneTest, TheTimerCountsRunningLevelTime)
{
    Play();
    const uint32_t before = Scene().GetTimer().GetElapsed();
    const int playBefore = model->GetPlayTime();
    Step(1500 - before);
    EXPECT_EQ(Scene().GetTimer().GetElapsed(), 1500u);
    // With false the rest is in whole seconds, with true in milliseconds. 60000 - 1500 leaves
    // 58500, shown as 59 rather than cut down to 58.
    EXPECT_EQ(Scene().GetTimer().GetRemaining(false), 59u);
    EXPECT_EQ(Scene().GetTimer().GetRemaining(true), 58500u);
    EXPECT_EQ(model->GetPlayTime() - playBefore, static_cast<int>(1500 - before));
    EXPECT_EQ(window->GetHudValues().levelTime, 58500);
}

TEST_F(GameSceneTest, HurryUpIsSentOnceAndArmedAgainByAddedSeconds)
{
    // The log must exist before the level opens, so that no event of the run escapes it.
    test::CEventLog events(*app);
    LevelTimer timer(nullptr);
    EXPECT_EQ(timer.GetHurryTime(), 10000u);
    Serve();
    Open(4);
    LevelTimer& shown = Scene().GetTimer();
    // This replaces the level's 60 s limit with 15 s; the argument is in seconds.
    shown.Start(15.0f);
    EXPECT_TRUE(shown.IsHurryArmed());
    Step(16);
    Land();
    // Whole seconds of elapsed time, frame by frame; at 8 s ten more seconds.
    Step(1000 - shown.GetElapsed() % 1000);
    std::vector<uint32_t> hurries;
    for (int frame = 0; frame < 30 && shown.GetElapsed() < 20000; ++frame) {
        if (shown.GetElapsed() == 8000)
            shown.AddSeconds(10);
        Step(1000);
        // The log is compared with the number of times already noted, so an event sent again in a
        // later frame would add a further entry and fail the size check.
        if (events.Named("hurry_up").size() > hurries.size())
            hurries.push_back(shown.GetElapsed());
    }
    ASSERT_EQ(hurries.size(), 2u);
    // The event needs less than 10 s left. At 5000 ms exactly 10 s remain, so it comes at 6000.
    // The ten seconds added at 8000 raise the limit to 25 s, which moves the next one to 16000.
    EXPECT_EQ(hurries[0], 6000u);
    EXPECT_EQ(hurries[1], 16000u);
}

TEST_F(GameSceneTest, ALimitBelowTheElapsedTimeEndsTheCountdownAtTheNextTick)
{
    Play();
    Step(8000 - Scene().GetTimer().GetElapsed());
    ASSERT_EQ(Scene().GetTimer().GetElapsed(), 8000u);
    Scene().SetTimeLimit(5);
    // The limit of 5 s is already 3 s in the past. The remainder stops at 0 instead of wrapping
    // round as an unsigned 5000 - 8000 would.
    EXPECT_EQ(Scene().GetTimer().GetRemaining(true), 0u);
    EXPECT_EQ(Scene().GetTimer().GetRemaining(false), 0u);
    // Setting the limit doesn't end the countdown by itself; only the next frame marks it as over.
    // After that the model's play time stands still too.
    EXPECT_FALSE(Scene().GetTimer().IsOver());
    Step(16);
    EXPECT_TRUE(Scene().GetTimer().IsOver());
    EXPECT_EQ(window->GetHudValues().levelTime, 0);
    const int played = model->GetPlayTime();
    Step(16);
    EXPECT_EQ(model->GetPlayTime(), played);
}

TEST_F(GameSceneTest, CompleteGoalsStopTheTimerAndTheScheduleButNotTheChoices)
{
    Play(R"([{"type": 7, "time": 1}])");
    // These two calls fulfil both of the level's goals, and the controls are switched off at once,
    // without a frame in between.
    Scene().UpdateGoal(1, 1000);
    Scene().UpdateGoal(37, 7);
    ASSERT_TRUE(Scene().AreGoalsComplete());
    EXPECT_FALSE(window->GetHudValues().controlsEnabled);
    const uint32_t elapsed = Scene().GetTimer().GetElapsed();
    // Two seconds would be enough for the enemy set for 1 s to fall. Its entry staying in the
    // schedule shows that the schedule stops with the timer.
    Step(2000);
    EXPECT_EQ(Scene().GetTimer().GetElapsed(), elapsed);
    EXPECT_EQ(Scene().GetEnemySchedule().size(), 1u);
    auto* bear = Land<CBearProbe>("bear", 7, 300, 300);
    Land<CAnimalProbe>("chick", 1, 320, 300);
    Step(16);
    // The choices go on in spite of the stopped timer: the bear, 20 px from the chick, still
    // attacks.
    EXPECT_EQ(bear->attacks, 1);
    Scene().CheckFinish();
    EXPECT_TRUE(Scene().IsFinishPending());
}

// The choices.

TEST_F(GameSceneTest, ABearStrikesTheFirstAnimalWithinItsRadiusOncePerFrame)
{
    Play();
    for (CPet* pet : Members(Scene().GetLandedAnimals()))
        pet->RemoveFromScene();
    Step(16);
    // This chick is 50 px from the bear and the other 30 px. The distant one lands first and so
    // comes first in the set; only the radius check keeps it from being the victim.
    auto* far = Land<CAnimalProbe>("chick", 1, 350, 300);
    auto* near = Land<CAnimalProbe>("chick", 1, 330, 300);
    auto* bear = Land<CBearProbe>("bear", 7, 300, 300);
    // Each condition is lifted in turn: first the bear can't attack, then the scene is frozen, and
    // only with both cleared does the strike come.
    bear->canAttack = false;
    Step(16);
    EXPECT_EQ(bear->attacks, 0);
    bear->canAttack = true;
    Scene().SetFrozen(true);
    Step(16);
    EXPECT_EQ(bear->attacks, 0);
    Scene().SetFrozen(false);
    Step(16);
    EXPECT_EQ(bear->attacks, 1);
    EXPECT_FALSE(Scene().GetLandedAnimals().Contains(near));
    EXPECT_EQ(near->leaves, 1);
    EXPECT_TRUE(Scene().GetLandedAnimals().Contains(far));
    // Another frame brings no further attack, because the remaining chick is out of reach.
    Step(16);
    EXPECT_EQ(bear->attacks, 1);
    EXPECT_TRUE(Scene().GetLandedAnimals().Contains(far));
}

TEST_F(GameSceneTest, AnAnimalLeavingDuringTheWalkIsSkipped)
{
    Play();
    for (CPet* pet : Members(Scene().GetLandedAnimals()))
        pet->RemoveFromScene();
    Step(16);
    // The first bear's victim is the second bear's first candidate; the struck animal goes
    // at once and the walk of the second bear skips it.
    auto* first = Land<CBearProbe>("bear", 7, 300, 300);
    // Both bears stand at the same point, so they would choose the same animal if the first strike
    // didn't take it out of the set straight away.
    auto* second = Land<CBearProbe>("bear", 7, 300, 300);
    auto* victim = Land<CAnimalProbe>("chick", 1, 310, 300);
    auto* other = Land<CAnimalProbe>("chick", 1, 320, 300);
    Step(16);
    EXPECT_EQ(first->attacks, 1);
    EXPECT_EQ(second->attacks, 1);
    EXPECT_FALSE(Scene().GetLandedAnimals().Contains(victim));
    EXPECT_FALSE(Scene().GetLandedAnimals().Contains(other));
    Step(16);
}

TEST_F(GameSceneTest, AFerretTakesTheFirstFreeProduct)
{
    Play();
    auto* ferret = Land<CFerretProbe>("ferret", 8, 300, 300);
    auto* rival = Land<CFerretProbe>("ferret", 8, 300, 300);
    // The products are laid in the order of the checks: types 7 and 8 are passed over, the next
    // two are ruled out by their flags, and 12 is claimed by the rival. The only free one comes
    // last, so each rule has to work for it to be chosen.
    Lying(7, 10, 10);
    Lying(8, 10, 10);
    Lying(3, 10, 10)->AddFlags(qe::CSceneObject::kFlagHidden);
    Lying(3, 10, 10)->AddFlags(qe::CSceneObject::kFlagNoTouch);
    CProduct* taken = Lying(12, 10, 10);
    rival->target = taken;
    CProduct* free = Lying(13, 10, 10);
    // Disabling makes a ferret that holds a target drop it at once, without waiting for a frame.
    Scene().SetFerretsDisabled(true);
    EXPECT_EQ(rival->target, nullptr);
    EXPECT_EQ(rival->drops, 1);
    // The claim is restored by hand, otherwise product 12 would be free and the ferret would take
    // it before 13.
    rival->target = taken;
    Step(16);
    EXPECT_EQ(ferret->target, nullptr);
    Scene().SetFerretsDisabled(false);
    Step(16);
    EXPECT_EQ(ferret->target, free);
    // A product that goes is forgotten by the ferret and leaves the sets.
    Scene().OnProductLost(free);
    EXPECT_EQ(ferret->target, nullptr);
    EXPECT_FALSE(Scene().GetLyingProducts().Contains(free));
}

TEST_F(GameSceneTest, ACatSkipsWhatTheDepotCannotStore)
{
    Play();
    auto* depot = static_cast<CDepotProbe*>(Scene().GetDepot());
    // The depot probe refuses type 12, which lies before the milk, so a cat that didn't ask the
    // depot would choose it.
    depot->refused = 12;
    CCatProbe* cat = static_cast<CCatProbe*>(Members(Scene().GetCats()).front());
    Lying(12, 10, 10);
    CProduct* milk = Lying(3, 10, 10);
    Step(16);
    EXPECT_EQ(cat->target, milk);
    // Storing informs both sides: the depot receives the type, and the cat hears that its product
    // is gone.
    Scene().StoreProduct(milk);
    EXPECT_EQ(depot->arrived, std::vector<int32_t>{3});
    EXPECT_EQ(cat->gone, std::vector<CProduct*>{milk});
}

TEST_F(GameSceneTest, DogsTakeTheClosestEnemyByWholeDistance)
{
    Play();
    auto* dog = static_cast<CDogProbe*>(Members(Scene().GetDogs()).front());
    dog->SetPosition(100, 100);
    // Distances are cut to whole numbers before they are compared. 10.9 and 10.2 both become 10,
    // and the tie goes to the enemy that came first, although the second is nearer. The later one
    // at 9.8 becomes 9 and wins.
    auto* a = Land<CBearProbe>("bear", 7, 110.9f, 100);
    auto* b = Land<CBearProbe>("bear", 7, 110.2f, 100);
    EXPECT_EQ(Scene().FindClosestDogTarget().second, a);
    auto* c = Land<CBearProbe>("bear", 7, 109.8f, 100);
    EXPECT_EQ(Scene().FindClosestDogTarget().second, c);
    (void)b;
    // Two dogs at 7.4 and 7.9 from one enemy: the first in set order, the other the next.
    for (CEnemy* enemy : Members(Scene().GetEnemies()))
        enemy->RemoveFromScene();
    auto* second = Land<CDogProbe>("dog", 6, 0, 0);
    auto* enemy = Land<CBearProbe>("bear", 7, 300, 300);
    auto* next = Land<CBearProbe>("bear", 7, 500, 500);
    // Without "fall_positions" an enemy lands at (0, 0): placed after the landing, all kept
    // from walking off, the dogs' choices of then forgotten.
    for (int i = 0; i < 100 && !(enemy->IsLanded() && next->IsLanded()); ++i)
        Step(16);
    for (CPet* pet : std::initializer_list<CPet*>{enemy, next, dog, second})
        pet->SetActive(false);
    enemy->SetPosition(300, 300);
    next->SetPosition(500, 500);
    dog->target = second->target = nullptr;
    // 7.4 and 7.9 both count as 7, so the order of the set decides. The first dog claims the near
    // enemy, and the second has to turn to the one at (500, 500), since an enemy already targeted
    // isn't given to another dog.
    dog->SetPosition(307.4f, 300);
    second->SetPosition(307.9f, 300);
    Step(16);
    EXPECT_EQ(dog->target, enemy);
    EXPECT_EQ(second->target, next);
    // An enemy that leaves is gone for its dog.
    next->RemoveFromScene();
    EXPECT_EQ(second->target, nullptr);
}

// Pause and input.

TEST_F(GameSceneTest, ResumingPlaysTheCountdownOnTheDefaultClock)
{
    Play();
    Scene().SetPaused(true, false);
    EXPECT_TRUE(Scene().IsPaused());
    EXPECT_TRUE(Scene().GetLevel()->GetActionClock()->IsPaused());
    EXPECT_TRUE(Called(*audio, "PauseMatching(game, 1)"));
    // Resuming only starts the countdown. The scene counts as paused, with its controls off, until
    // that ends; with no clip to play this takes two frames.
    Scene().SetPaused(false, false);
    EXPECT_TRUE(Scene().IsPaused());
    EXPECT_FALSE(window->GetHudValues().controlsEnabled);
    Step(16);
    Step(16);
    EXPECT_FALSE(Scene().IsPaused());
    EXPECT_TRUE(window->GetHudValues().controlsEnabled);
    EXPECT_FALSE(Scene().GetLevel()->GetActionClock()->IsPaused());
    EXPECT_TRUE(Called(*audio, "PauseMatching(game, 0)"));

    Scene().SetPaused(true, false);
    // The request holds for one resume: the pause ends without a countdown and the flag is cleared
    // again.
    Scene().SetSkipCountdownOnce();
    Scene().SetPaused(false, false);
    EXPECT_FALSE(Scene().IsPaused());
    EXPECT_FALSE(Scene().IsSkipCountdownOnce());
}

// The countdown clip of 400 ms runs on "qe_actions" while the level clock stands.
TEST_F(GameSceneTest, TheCountdownLastsItsClipsDuration)
{
    using zj::misc::anim::test::Corners;
    using zj::misc::anim::test::Kp;
    AddClip("countdown", "<Clip x=\"0\" y=\"0\" w=\"40\" h=\"40\"><image id=\"n\" i_id=\"px\" vis=\"true\" p=\"0 0\" py=\"" +
                             Corners(4, 4) + "\">" + Kp(0, 0, 0, 4, 4) + Kp(400, 0, 0, 4, 4) + "</image></Clip>");
    Play();
    zj::misc::CRefPtr<zj::gui::CClipWidget> clip(new zj::gui::CClipWidget(MakeKey("clip_countdown"), 0, 0));
    clip->SetClip(MakeKey("countdown"));
    // The lowest flag bit is set beforehand so that the check below can see the resume clear it.
    clip->SetFlags(1);
    window->AddChild(clip);
    Scene().SetPaused(true, false);
    Scene().SetPaused(false, false);
    EXPECT_EQ(clip->GetFlags() & 1u, 0u);
    // The level clock's total is noted after the resume call, to prove that it doesn't advance
    // while the countdown runs.
    const int32_t levelTime = Scene().GetLevel()->GetActionClock()->total;
    // At 399 ms the clip is still playing. The next step reaches 401, past its 400 ms, and the
    // resume takes effect in the frame after that.
    Step(399);
    EXPECT_TRUE(Scene().IsPaused());
    EXPECT_FALSE(window->GetHudValues().controlsEnabled);
    EXPECT_EQ(Scene().GetLevel()->GetActionClock()->total, levelTime);
    Step(2);
    Step(1);
    EXPECT_FALSE(Scene().IsPaused());
    EXPECT_TRUE(window->GetHudValues().controlsEnabled);
}

TEST_F(GameSceneTest, AModalDialogPausesAndItsCloseResumesWithTheCountdown)
{
    Play();
    zj::misc::CRefPtr<ui::CWindow> dialog(new ui::CWindow(MakeKey("")));
    window->ShowModal(dialog);
    EXPECT_TRUE(Scene().IsPaused());
    // Closing the dialog goes through the same countdown as an ordinary resume, so the scene stays
    // paused for two more frames.
    window->CloseModal();
    EXPECT_TRUE(Scene().IsPaused());
    Step(16);
    Step(16);
    EXPECT_FALSE(Scene().IsPaused());
    window->OnLevelFinish();
    window->ShowModal(dialog);
    window->CloseModal();
    EXPECT_TRUE(Scene().IsPaused());
}

TEST_F(GameSceneTest, TapsGoToDropItemsThenProductsThenTheFarmObjects)
{
    // Products are tapped within their configured square.
    WriteProjectFile("products.config", R"({"config": {"tap_radius": 40}, "list": [{"id": 3, "game": "product_milk"}]})");
    // The loaded configuration is released so that Play reads the file written just above.
    CConfigManager::Release();
    Play();
    int touches = 0;
    const auto handle = Scene().Subscribe(7, [&](const EventObject&) { ++touches; }, false);
    auto* item = static_cast<CDropItemProbe*>(CreateDropItem(&Scene(), {250, 250}, 3.0f));
    // One frame is run before the tap, and the two assertions below make sure that the item is in
    // the scene's set and under the tapped point.
    Step(16);
    ASSERT_TRUE(Scene().GetDropItems().Contains(item));
    ASSERT_TRUE(item->HitTest({250, 250}));
    EXPECT_TRUE(Scene().Input({250, 250}));
    EXPECT_EQ(item->touches, 1);
    EXPECT_EQ(touches, 1);
    // The item now declines the tap while still lying at the same place, so the tap passes on to
    // the product there.
    item->takes = false;
    CProductProbe* product = Lying(3, 250, 250);
    Step(16);
    EXPECT_TRUE(Scene().Input({250, 250}));
    EXPECT_EQ(product->touches, 1);
    auto* depot = static_cast<CDepotProbe*>(Scene().GetDepot());
    const zj::misc::CVector2 at = depot->GetPosition();
    EXPECT_TRUE(Scene().Input(at));
    EXPECT_EQ(depot->touches, 1);
    EXPECT_FALSE(Scene().Input({790, 10}));
    // Event 7 comes with each of the four taps, including the last, which hits nothing and returns
    // false.
    EXPECT_EQ(touches, 4);
}

// The window's taps reach the scene through its view while the controls are enabled.
TEST_F(GameSceneTest, TheWindowPassesTapsWhileTheControlsAreEnabled)
{
    Play();
    auto* depot = static_cast<CDepotProbe*>(Scene().GetDepot());
    // The window expects screen coordinates, so the depot's scene position is converted first and
    // then cut to whole pixels.
    const zj::misc::CVector2 screen = window->ConvertPoint(depot->GetPosition());
    const platform::POINT at{static_cast<platform::LONG>(screen.x), static_cast<platform::LONG>(screen.y)};
    EXPECT_TRUE(window->OnMouseDown(at, 0, 0, 0));
    EXPECT_EQ(depot->touches, 1);
    window->DisableControls();
    EXPECT_FALSE(window->OnMouseDown(at, 0, 0, 0));
    EXPECT_EQ(depot->touches, 1);
}

// A level whose scene runs a script of its own takes no touch through the level scene.
TEST_F(GameSceneTest, AScriptedLevelTakesNoTouches)
{
    WriteGameLevel("", "size=\"800 600\"", qe::test::ActionXml("A", "depot", "depot"));
    Play();
    int touches = 0;
    const auto handle = Scene().Subscribe(7, [&](const EventObject&) { ++touches; }, false);
    // The tap is turned away before event 7 is sent, unlike a miss in an ordinary level, which
    // still sends it.
    EXPECT_FALSE(Scene().Input(Scene().GetDepot()->GetPosition()));
    EXPECT_EQ(touches, 0);
    EXPECT_EQ(static_cast<CDepotProbe*>(Scene().GetDepot())->touches, 0);
}

// Bookkeeping.

TEST_F(GameSceneTest, ModelEventsReachTheirHandlers)
{
    Play();
    const uint32_t limit = Scene().GetTimer().GetLimit();
    model->SendEvent(0, Value(5));
    // The event carries seconds and the limit is kept in milliseconds, so 5 adds 5000.
    EXPECT_EQ(Scene().GetTimer().GetLimit(), limit + 5000);
    model->AddScore(7);
    EXPECT_EQ(window->GetHudValues().score, 7);
    Value take(Value::ValueTypeObject);
    take["type"] = 3;
    take["count"] = 2;
    model->SendEvent(1, take);
    const auto& taken = static_cast<CDepotProbe*>(Scene().GetDepot())->taken;
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0], std::make_pair(3, 2));
    // Money gained and spent: the balance shown, event 5 after each change.
    int changes = 0;
    const auto handle = Scene().Subscribe(5, [&](const EventObject&) { ++changes; }, false);
    // The balance goes from 150 to 180. Spending 500 would leave -320, but the balance shown stops
    // at 0, and that change still sends its event.
    model->SendEvent(2, Value(30));
    EXPECT_EQ(window->GetHudValues().balance, 180);
    model->SendEvent(3, Value(500));
    EXPECT_EQ(window->GetHudValues().balance, 0);
    EXPECT_EQ(changes, 2);
}

TEST_F(GameSceneTest, AnimalsOnTheFarmCountTowardsTheirGoals)
{
    Serve();
    auto made = std::make_shared<CTutorialModel>(4);
    auto recorder = std::make_shared<CRecordingTutorial>("a", &log);
    made->tutorials = {recorder};
    Open(4, made);
    Step(16);
    Land();
    // The animals of the start drop already count, so the checks compare with this value instead
    // of a fixed number.
    const int onFarm = model->GetGoals()[1].value;
    auto* chick = Land<CAnimalProbe>("chick", 1, 300, 300);
    EXPECT_EQ(model->GetGoals()[1].value, onFarm + 1);
    const int refreshes = window->GetHudValues().goalRefreshes;
    chick->RemoveFromScene();
    EXPECT_EQ(model->GetGoals()[1].value, onFarm);
    // One removal has to do everything exactly once: lower the goal, refresh the HUD, tell the
    // animal that it leaves and take it out of both sets.
    EXPECT_EQ(chick->leaves, 1);
    EXPECT_GT(window->GetHudValues().goalRefreshes, refreshes);
    EXPECT_FALSE(Scene().GetProductionAnimals().Contains(chick));
    EXPECT_FALSE(Scene().GetLandedAnimals().Contains(chick));
    (void)recorder;
}

TEST_F(GameSceneTest, BonusDropsFollowTheServersProbability)
{
    // At a probability of 10000 a single call is enough to drop an item, so the test doesn't
    // depend on chance.
    ServeDictionaries(R"({"missions": )" + Missions() +
        R"(, "constants": [{"key": "drop_crystal_probability", "value": 10000}, {"key": "drop_crystal_fade_time", "value": 4}]})");
    Open(4);
    Scene().MaybeDropBonusItem();
    std::vector<CDropItem*> drops = Members(Scene().GetDropItems());
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0]->GetFadeTime(), 4.0f);
    const zj::misc::CVector2 at = drops[0]->GetPosition();
    EXPECT_TRUE(Scene().GetAreaProduce()->HitTest({static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)}));
    // With random drops off, even that probability adds nothing, and the set keeps its one item.
    Scene().SetRandomDropsEnabled(false);
    Scene().MaybeDropBonusItem();
    EXPECT_EQ(Scene().GetDropItems().Size(), 1u);
}

// Tutorials.

TEST_F(GameSceneTest, QueuedTutorialsStartInTurnAndHearTheScenesEvents)
{
    Serve();
    auto made = std::make_shared<CTutorialModel>(4);
    auto a = std::make_shared<CRecordingTutorial>("a", &log);
    auto b = std::make_shared<CRecordingTutorial>("b", &log);
    made->tutorials = {a, b};
    Open(4, made);
    // Both tutorials hear the start of the level while they are still queued; hearing events
    // doesn't require having started.
    EXPECT_EQ(log, (std::vector<std::string>{"a: start on level", "b: start on level"}));
    log.clear();
    Scene().FireSceneEvent("x", Value(3));
    EXPECT_EQ(log, (std::vector<std::string>{"a: x 3", "b: x 3"}));
    log.clear();
    Step(16);
    Land();
    Step(100);
    // Every queued tutorial is given the frame's time once per frame, whether or not it can start.
    EXPECT_EQ(std::count(log.begin(), log.end(), "a: context 100"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "b: context 100"), 1);
    // a starts and cancels b from its step: b never starts.
    a->canStart = true;
    // b could start as well, so only the cancel keeps it out. The cancel comes from inside a's
    // step, so the queue changes while the scene is still working through its tutorials.
    b->canStart = true;
    a->onStep = [this] { Scene().CancelQueuedTutorials("b"); };
    // The test gives up its own pointer to b and from here on knows it only through its lines in
    // the log.
    b.reset();
    log.clear();
    Step(100);
    EXPECT_EQ(Scene().GetRunningTutorial(), a);
    EXPECT_TRUE(Scene().GetQueuedTutorials().empty());
    EXPECT_NE(std::find(log.begin(), log.end(), "a: step"), log.end());
    // The scene lets go of a finished tutorial in the next frame. With b cancelled, nothing takes
    // its place.
    a->finished = true;
    Step(100);
    EXPECT_EQ(Scene().GetRunningTutorial(), nullptr);
    EXPECT_EQ(std::count(log.begin(), log.end(), "b: step"), 0);
}

TEST_F(GameSceneTest, ResetTutorialsResetsEachOnceAndEventsSkipTutorialsWithoutAContext)
{
    Serve();
    auto made = std::make_shared<CTutorialModel>(4);
    // A tutorial without a context hears no scene event.
    made->tutorials = {std::make_shared<CRecordingTutorial>("a", &log), std::make_shared<tutorial::CTutorial>(),
        std::make_shared<CRecordingTutorial>("b", &log)};
    Open(4, made);
    log.clear();
    Scene().FireSceneEvent("x", Value(1));
    Scene().ResetTutorials();
    // Events and resets both follow the order of the queue, and the plain tutorial between the two
    // doesn't stop b from being reached.
    EXPECT_EQ(log, (std::vector<std::string>{"a: x 1", "b: x 1", "a: reset", "b: reset"}));
}

} // namespace
} // namespace game
