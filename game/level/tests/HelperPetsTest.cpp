// The cat and the dog on the real level scene with the real enemies and products.
#include "EnemiesFixture.h"

namespace game {
namespace {

// Puts landed helpers on the enemies' level scene and steps it until a state changes, so that
// tests need not know how many frames a walk takes.
class HelperPetsTest : public EnemiesTest {
protected:
    CCat* Cat(float x, float y) { return Landed(CreateCat(&Scene()), x, y); }
    CDog* Dog(float x, float y) { return Landed(CreateDog(&Scene()), x, y); }
    // The condition is tested before each frame, so no time passes if it already holds. The
    // default limit is 60 frames of 100 ms. Running out of frames reports nothing; the caller's
    // next expectation has to catch it.
    template <class Condition>
    void StepUntil(Condition condition, int count = 60)
    {
        for (int i = 0; i < count && !condition(); ++i)
            Step(100);
    }
};

TEST_F(HelperPetsTest, TheCatCarriesALyingProductToTheDepot)
{
    PlayEnemies();
    CCat* cat = Cat(400, 500);
    EXPECT_EQ(cat->GetState(), CCat::kWalking);
    CProduct* product = LyingProduct(600, 500);
    ASSERT_TRUE(cat->StartCollecting(product));
    EXPECT_EQ(cat->GetState(), CCat::kGoing);
    EXPECT_FLOAT_EQ(cat->GetSpeed(), 0.1f);
    EXPECT_FLOAT_EQ(cat->GetAnimationFactor(), 2.0f);
    CProduct* second = LyingProduct(300, 500);
    // A cat already on its way refuses another product and keeps the first.
    EXPECT_FALSE(cat->StartCollecting(second));
    // Taken away so that the idle cat cannot fetch it later: the depot must end up with exactly
    // one arrival.
    second->RemoveFromScene();
    StepUntil([&] { return cat->GetState() != CCat::kGoing; });
    EXPECT_EQ(Plays("collect"), 1);
    EXPECT_EQ(cat->GetState(), CCat::kWalking);
    EXPECT_EQ(cat->GetTarget(), nullptr);
    EXPECT_FLOAT_EQ(cat->GetSpeed(), cat->GetBaseSpeed());
    EXPECT_EQ(product->GetState(), CProduct::kTaken);
    // The product counts as taken as soon as the cat reaches it, but gets to the depot later, so
    // the arrival is checked only after this time.
    Run(3000);
    EXPECT_EQ(static_cast<CDepotProbe&>(*Scene().GetDepot()).arrived, std::vector<int32_t>{1});
}

TEST_F(HelperPetsTest, TheCatWalksOnWhenItsProductGoesOrTheDepotIsFull)
{
    PlayEnemies();
    CCat* cat = Cat(400, 500);
    CProduct* tapped = LyingProduct(600, 500);
    ASSERT_TRUE(cat->StartCollecting(tapped));
    // The notice is delivered by hand while the product still lies on the scene. The cat must drop
    // its target on the notice alone.
    cat->OnProductGone(tapped);
    EXPECT_EQ(cat->GetState(), CCat::kWalking);
    EXPECT_FLOAT_EQ(cat->GetSpeed(), cat->GetBaseSpeed());
    EXPECT_TRUE(cat->IsIdle());
    tapped->RemoveFromScene();

    static_cast<CDepotProbe&>(*Scene().GetDepot()).refused = 1;
    // Back to a known start, 100 from the next product, since the cat has been walking freely.
    cat->SetPosition(400, 500);
    CProduct* kept = LyingProduct(500, 500);
    ASSERT_TRUE(cat->StartCollecting(kept));
    StepUntil([&] { return cat->GetState() != CCat::kGoing; });
    EXPECT_EQ(cat->GetState(), CCat::kWalking);
    // With a full depot the product is not consumed. It stays in the lying list, where it can be
    // collected later.
    EXPECT_NE(kept->GetState(), CProduct::kTaken);
    EXPECT_TRUE(Scene().GetLyingProducts().Contains(kept));
}

TEST_F(HelperPetsTest, AnInactiveHelperKeepsItsPictureAndTakesNoOffer)
{
    PlayEnemies();
    CCat* cat = Cat(400, 500);
    CDog* dog = Dog(300, 500);
    cat->SetActive(false);
    dog->SetActive(false);
    // The element type is spelled out because a cat pointer and a dog pointer have no common type
    // the loop could deduce.
    for (CPet* pet : std::initializer_list<CPet*>{cat, dog}) {
        ASSERT_NE(pet->GetPicture(), nullptr);
        EXPECT_TRUE(pet->GetPicture()->IsAnimationHeld());
        EXPECT_FALSE(pet->GetRunningAction());
    }
    EXPECT_FALSE(cat->StartCollecting(LyingProduct(600, 500)));
    CBear* bear = Bear(350, 500);
    // StartChase returns nothing, unlike StartCollecting, so the refusal shows only in the missing
    // target and the unchanged state.
    dog->StartChase(bear);
    EXPECT_EQ(dog->GetTarget(), nullptr);
    EXPECT_EQ(cat->GetState(), CCat::kInactive);
    EXPECT_EQ(dog->GetState(), CDog::kInactive);
}

TEST_F(HelperPetsTest, TheDogChasesTheNearestEnemyAndFightsIt)
{
    PlayEnemies();
    CBear* far = Bear(800, 500);
    // Both bears are switched off before the dog exists, so it lands with nothing to chase and its
    // first choice happens in a frame the test controls.
    far->SetActive(false);
    CBear* near = Bear(400, 500);
    near->SetActive(false);
    CDog* dog = Dog(200, 500);
    EXPECT_EQ(dog->GetState(), CDog::kPatrolling);
    EXPECT_EQ(dog->GetTarget(), nullptr);
    audio->calls.clear();
    far->SetActive(true);
    near->SetActive(true);
    // Active again, the bears can be chased, but without their actions they stand still, which
    // keeps the distances at 200 and 600.
    far->StopAction();
    near->StopAction();
    // Nobody calls StartChase here: the patrolling dog finds its enemy by itself within one frame.
    Step(100);
    ASSERT_EQ(dog->GetTarget(), near);
    EXPECT_EQ(dog->GetState(), CDog::kChasing);
    EXPECT_EQ(Plays("bay"), 1);
    EXPECT_FLOAT_EQ(dog->GetSpeed(), 0.15f);
    EXPECT_FLOAT_EQ(dog->GetAnimationFactor(), 3.0f);
    // Stops in the first frame after the chase, so the battle's picture, sound and raised depth
    // are checked before the battle can end.
    StepUntil([&] { return dog->GetState() != CDog::kChasing; });
    EXPECT_EQ(dog->GetState(), CDog::kFighting);
    EXPECT_EQ(near->GetState(), CEnemy::kCaged);
    EXPECT_EQ(Plays("fight"), 1);
    ASSERT_NE(dog->GetPicture(), nullptr);
    EXPECT_EQ(zj::res::KeyText(dog->GetPicture()->GetId()), "hound_battle");
    EXPECT_GE(dog->GetZ(), 10000.0f);
    // Not offered the other one after the battle.
    far->SetActive(false);
    // Long enough for the battle to finish, after which the dog must also come back down from its
    // raised depth.
    Run(700);
    EXPECT_EQ(dog->GetState(), CDog::kPatrolling);
    EXPECT_LT(dog->GetZ(), 10000.0f);
}

TEST_F(HelperPetsTest, TheDogReAimsOnlyAfterTheRetrackTime)
{
    PlayEnemies();
    CDog* dog = Dog(100, 400);
    CBear* bear = Bear(800, 400);
    bear->SetActive(false);
    // A direct call takes even an inactive bear; being catchable matters only in the frames that
    // follow.
    dog->StartChase(bear);
    ASSERT_EQ(dog->GetTarget(), bear);
    // The aim is the bear's old place; moved, it is aimed at again only after 1000 ms.
    bear->SetPosition(800, 600);
    // IsCatchable needs a walking state: the bear walks but stands still.
    bear->SetActive(true);
    bear->StopAction();
    const int aimed = Now();
    Step(100);
    const zj::misc::CVector2 early = dog->GetPosition();
    // The bear is already 200 lower, yet the dog must still run level towards the old place.
    EXPECT_LT(std::abs(early.y - 400.0f), 1.0f);
    // One frame has passed, so about eleven more lead beyond 1100 ms, well inside the limit of 20.
    // The 300 ms after that give the dog time to move visibly downwards.
    StepUntil([&] { return Now() > aimed + 1100; }, 20);
    Step(300);
    EXPECT_GT(dog->GetPosition().y, 401.0f);
    EXPECT_FLOAT_EQ(dog->GetSpeed(), 0.15f);
}

TEST_F(HelperPetsTest, TheDogPatrolsWhenItsEnemyIsCagedButNotForAnother)
{
    PlayEnemies();
    CDog* dog = Dog(100, 400);
    CBear* bear = Bear(800, 400);
    CBear* other = Bear(800, 600);
    dog->StartChase(bear);
    ASSERT_EQ(dog->GetTarget(), bear);
    // The loss of a bear that is not the target must leave the chase alone, so this is checked
    // before the target itself is caught.
    other->RemoveFromScene();
    EXPECT_EQ(dog->GetTarget(), bear);
    EXPECT_EQ(dog->GetState(), CDog::kChasing);
    Tap(bear);
    Step(100);
    EXPECT_EQ(dog->GetTarget(), nullptr);
    EXPECT_EQ(dog->GetState(), CDog::kPatrolling);
    EXPECT_FLOAT_EQ(dog->GetSpeed(), dog->GetBaseSpeed());
}

TEST_F(HelperPetsTest, HelpersWithoutSpeedAnimateAtTheirOwnPace)
{
    PlayEnemies();
    CCat* cat = Cat(400, 500);
    Value config = cat->GetConfig();
    // The speed must be zero before the cat sets off, because the animation factor is read right
    // after StartCollecting. A factor taken as a ratio to this speed would divide by zero; 1 is
    // expected instead.
    config["speed"] = Value(0);
    cat->LoadConfig(config);
    ASSERT_TRUE(cat->StartCollecting(LyingProduct(600, 500)));
    EXPECT_FLOAT_EQ(cat->GetAnimationFactor(), 1.0f);
    CDog* dog = Dog(100, 400);
    config = dog->GetConfig();
    config["speed"] = Value(0);
    dog->LoadConfig(config);
    CBear* bear = Bear(800, 400);
    // The same rule for the dog, whose factor is 3 when it chases with its usual speed.
    dog->StartChase(bear);
    EXPECT_FLOAT_EQ(dog->GetAnimationFactor(), 1.0f);
}

} // namespace
} // namespace game
