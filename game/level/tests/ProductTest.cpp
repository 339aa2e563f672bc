/*
 * Takes products through their life on a test field: lying, warning, being lost, taken to the
 * depot, dropped by parachute or stolen. The tests step the clock by hand and compare the
 * product's state with the scene's lists of lying and falling products, the loss goal and the
 * sounds played. A parachute drop puts the product on the falling list, and landing moves it to
 * the lying one. Where chance is involved, the generator is seeded twice with the same value, once
 * to foretell the draws and once for the product itself.
 */
#include "FieldObjectsFixture.h"

#include "game/profile/RandomRange.h"
#include "platform/crt/Rand.h"
#include "qe/actions/AlphaAction.h"

#include <cmath>

namespace game {
namespace {

using ProductTest = FieldObjectsTest;

// The aliases of this class further down share the one fixture and only give each group of tests
// its own suite name.
class ProductTestBase : public FieldObjectsTest {
protected:
    // Creating a product does not by itself enter it in the lying list, so that is done here.
    // Applying the pending changes puts it on the scene before the first frame.
    CProduct* Make(float x, float y)
    {
        CProduct* product = Scene().CreateProduct(1, {x, y});
        Scene().AddLyingProduct(product);
        Objects().ApplyPendingChanges();
        return product;
    }
    // The pointer is only compared with the entries and not followed, so the question can also be
    // asked about a product that has already left the scene.
    bool Lying(const CProduct* product)
    {
        const std::vector<CProduct*> lying = Scene().GetLyingProducts().Snapshot();
        return std::find(lying.begin(), lying.end(), product) != lying.end();
    }
    bool Falling(const CProduct* product)
    {
        const std::vector<CProduct*> falling = Scene().GetFallingProducts().Snapshot();
        return std::find(falling.begin(), falling.end(), product) != falling.end();
    }
};

using ProductLifeTest = ProductTestBase;

TEST_F(ProductLifeTest, AProductWarnsAfterItsLifeAndIsLostAfterTheWarning)
{
    PlayField();
    CProduct* product = Make(300, 500);
    EXPECT_EQ(product->GetState(), CProduct::kLying);
    EXPECT_EQ(product->GetLifeLeft(), 5000);
    EXPECT_EQ(product->GetTapRadius(), 40);
    const int lost = Goal(28);
    int warnedAt = -1;
    int lostAt = -1;
    // The life of 5000 ms ends in frame 50 and the warning of 3000 ms in frame 80. The bound of 90
    // only keeps a product that is never lost from running on.
    for (int frame = 1; frame <= 90 && lostAt < 0; ++frame) {
        Step(100);
        if (warnedAt < 0 && product->GetState() == CProduct::kWarning)
            warnedAt = frame;
        if (product->GetState() == CProduct::kRemoved)
            lostAt = frame;
    }
    EXPECT_EQ(warnedAt, 50);
    EXPECT_EQ(lostAt, 80);
    EXPECT_EQ(Goal(28), lost + 1);
    EXPECT_FALSE(Lying(product));
    EXPECT_FALSE(OnScene(product));
}

TEST_F(ProductLifeTest, TheWarningBlinksTheImageWithTheBlinkPeriod)
{
    PlayField();
    CProduct* product = Make(300, 500);
    // The warning is started directly, without waiting for the life to run out. One action covers
    // all of its 3000 ms.
    product->StartWarning(0);
    auto* blink = dynamic_cast<qe::actions::CAlphaAction*>(product->GetCurrentAction().get());
    ASSERT_NE(blink, nullptr);
    EXPECT_EQ(blink->GetDuration(), 3000u);
    // The alpha moves within each period of 500 ms and starts over with the next.
    Step(250);
    const float half = product->GetImage()->GetAlpha();
    EXPECT_NE(half, 1.0f);
    Step(500);
    EXPECT_NE(product->GetImage()->GetAlpha(), half);
}

TEST_F(ProductLifeTest, ALifeOfNothingNeverEndsAndAFrozenSceneStopsTheClock)
{
    // A life of 0 does not mean that the product is lost at once; it gets a state of its own that
    // has no end.
    WriteProducts("0");
    PlayField();
    CProduct* forever = Make(300, 500);
    EXPECT_EQ(forever->GetState(), CProduct::kLyingForever);
    WriteProducts("5");
    // The configuration already read is dropped so that the next product takes its life from the
    // rewritten file. The first product keeps the state it was made with.
    CConfigManager::Release();
    CProduct* frozen = Make(400, 500);
    int warnedAt = -1;
    for (int frame = 1; frame <= 100; ++frame) {
        // Frames 11 to 40 are frozen, thirty in all. They do not count towards the life, so the
        // warning comes in frame 50 + 30 = 80.
        Scene().SetFrozen(frame > 10 && frame <= 40);
        Step(100);
        if (warnedAt < 0 && frozen->GetState() == CProduct::kWarning)
            warnedAt = frame;
    }
    EXPECT_EQ(forever->GetState(), CProduct::kLyingForever);
    EXPECT_EQ(warnedAt, 80);
}

TEST_F(ProductTest, HitTestIsAHalfOpenSquareOfTheTapRadius)
{
    PlayField();
    CProduct* product = Scene().CreateProduct(1, {100, 100});
    // The tap radius of 40 is the full side of the square, 20 to each side of the centre. 80 and
    // 119 are inside, while 79 and 120 are not, since the upper edge is excluded.
    const std::pair<platform::POINT, bool> cases[] = {
        {{80, 80}, true}, {{119, 119}, true}, {{120, 100}, false}, {{79, 100}, false}, {{100, 120}, false}};
    for (const auto& [point, hit] : cases) {
        SCOPED_TRACE(point.x * 1000 + point.y);
        EXPECT_EQ(product->HitTest(point), hit);
    }
    // A hidden product refuses even a tap on its centre.
    product->AddFlags(qe::CSceneObject::kFlagHidden);
    EXPECT_FALSE(product->HitTest({100, 100}));
    // Without a tap_radius in the entry the radius is 0, and a half-open square of no size
    // contains no point, not even the centre.
    WriteProducts("5", "");
    CConfigManager::Release();
    CProduct* untappable = Scene().CreateProduct(1, {100, 100});
    EXPECT_EQ(untappable->GetTapRadius(), 0);
    EXPECT_FALSE(untappable->HitTest({100, 100}));
}

using ProductTakeTest = ProductTestBase;

TEST_F(ProductTakeTest, ATakenProductIsStoredAtOnceAndFliesToTheDepot)
{
    PlayField();
    CProduct* product = Make(300, 500);
    ASSERT_TRUE(Tap(*product, 300, 500));
    // The depot counts the unit as soon as the product is tapped. The flight is only for show, and
    // the arrival is reported when it ends.
    EXPECT_EQ(Depot().GetCount(1), 1);
    EXPECT_EQ(product->GetState(), CProduct::kTaken);
    EXPECT_TRUE(product->HasFlag(qe::CSceneObject::kFlagNoTouch));
    EXPECT_EQ(Plays("snd_product_take"), 1);
    EXPECT_FALSE(Lying(product));
    const zj::misc::CVector2 to = Depot().GetPosition();
    const float length = std::hypot(to.x - 300.0f, to.y - 500.0f);
    // The flight takes one millisecond per pixel of distance here, with the fraction cut off.
    EXPECT_EQ(product->GetCurrentAction()->GetDuration(), static_cast<uint32_t>(length));
    EXPECT_TRUE(DepotProbe().arrived.empty());
    for (int i = 0; i < 20 && OnScene(product); ++i)
        Step(100);
    EXPECT_EQ(DepotProbe().arrived, std::vector<int32_t>{1});
    EXPECT_FALSE(OnScene(product));
}

TEST_F(ProductTakeTest, AFullDepotRefusesAndTheTapGoesOn)
{
    PlayField();
    DepotProbe().refused = 1;
    CProduct* product = Make(300, 500);
    // A refused take leaves the product lying with its state unchanged. The tap then returns
    // false, which leaves it free for whatever else is under the finger.
    EXPECT_FALSE(product->Take());
    EXPECT_EQ(Plays("snd_action_fail"), 1);
    EXPECT_FALSE(Tap(*product, 300, 500));
    EXPECT_EQ(product->GetState(), CProduct::kLying);
    EXPECT_TRUE(Lying(product));
}

TEST_F(ProductTakeTest, UnderTheGrassPriorityTheFieldTakesTheTap)
{
    PlayField();
    // The field is cleared first, so tufts found after the tap can only have come from it.
    Field().RemoveAllGrass();
    CProduct* product = Make(300, 500);
    Scene().SetGrassPriority(true);
    // The tap counts as used, but by the field: the product still lies there, the depot has stored
    // nothing and nine tufts have grown.
    EXPECT_TRUE(Tap(*product, 300, 500));
    EXPECT_EQ(product->GetState(), CProduct::kLying);
    EXPECT_EQ(Depot().GetCount(1), 0);
    EXPECT_EQ(Field().GetTufts().size(), 9u);
}

// Mend: without a speed the flight would never end and the unit would never show.
TEST_F(ProductTakeTest, WithoutASpeedTheFlightTakesNoTime)
{
    // The additional settings name a tap radius but no speed, so there is nothing to divide the
    // distance by. Three short frames must be enough for the arrival.
    WriteProducts("5", R"(, "tap_radius": 40)");
    PlayField();
    CProduct* product = Make(300, 500);
    ASSERT_TRUE(product->Take());
    for (int i = 0; i < 3; ++i)
        Step(16);
    EXPECT_EQ(DepotProbe().arrived, std::vector<int32_t>{1});
    EXPECT_FALSE(OnScene(product));
}

using ParachuteTest = ProductTestBase;

TEST_F(ParachuteTest, TheProductFallsAfterTheDelayAndLandsWithoutItsParachute)
{
    WriteProducts("10");
    PlayField();
    CProduct* product = Scene().CreateProduct(1, {0, 0});
    // The drop goes from (200, -20) to (200, 380) after a delay of 2000 ms and overrides the place
    // the product was created at.
    product->StartParachuteDrop(200, -20, 200, 380, 2000);
    CParachute* parachute = product->GetParachute();
    ASSERT_NE(parachute, nullptr);
    EXPECT_EQ(Plays("snd_product_parachute"), 1);
    EXPECT_TRUE(Falling(product));
    // The delay is added to the life, 10000 + 2000 ms, so waiting in the air does not shorten the
    // time on the ground.
    EXPECT_EQ(product->GetLifeLeft(), 12000);
    Objects().ApplyPendingChanges();
    // The parachute hangs 20 above the product, at -20 - 20 = -40, and one step behind it in
    // depth. The depth follows from the landing point from the start and not from the current
    // height, so the same 390 is expected after landing.
    EXPECT_FLOAT_EQ(parachute->GetPosition().y, -40.0f);
    EXPECT_FLOAT_EQ(product->GetZ(), 390.0f);
    EXPECT_FLOAT_EQ(parachute->GetZ(), 389.0f);
    // A second drop is ignored.
    product->StartParachuteDrop(500, 0, 500, 600, 0);
    EXPECT_EQ(product->GetParachute(), parachute);
    struct Sample {
        uint32_t at;
        float y;
    };
    // Frames of 100 ms: the fall starts a few frames after the delay, on its own time.
    uint32_t now = 0;
    // The fall of 400 pixels takes 2000 ms: still at -20 when the delay ends, 200 lower after one
    // second and 100 lower again half a second later. The variable now carries over between
    // samples, so each loop steps only the time still missing.
    for (const Sample& sample : {Sample{2000, -20}, Sample{3000, 180}, Sample{3500, 280}}) {
        for (; now < sample.at; now += 100)
            Step(100);
        SCOPED_TRACE(sample.at);
        EXPECT_NEAR(product->GetPosition().y, sample.y, 0.5f);
        EXPECT_NEAR(parachute->GetPosition().y, sample.y - 20.0f, 0.5f);
    }
    for (int i = 0; i < 10 && product->GetParachute() != nullptr; ++i)
        Step(100);
    EXPECT_EQ(product->GetParachute(), nullptr);
    EXPECT_FALSE(OnScene(parachute));
    EXPECT_EQ(Plays("snd_product_landing"), 1);
    EXPECT_TRUE(Lying(product));
    EXPECT_FALSE(Falling(product));
    EXPECT_FLOAT_EQ(product->GetPosition().y, 380.0f);
    // One more frame lets the depth be worked out again from the resting place; it must not jump.
    Step(16);
    EXPECT_FLOAT_EQ(product->GetZ(), 390.0f);
}

TEST_F(ParachuteTest, TheWarningComesAfterTheDelayAndTheLife)
{
    WriteProducts("10");
    PlayField();
    CProduct* product = Scene().CreateProduct(1, {0, 0});
    // The warning is due after 2000 ms of delay and 10000 ms of life, in frame 120, so the bound
    // of 130 frames leaves some room.
    product->StartParachuteDrop(200, -20, 200, 380, 2000);
    int warnedAt = -1;
    for (int frame = 1; frame <= 130 && warnedAt < 0; ++frame) {
        Step(100);
        if (product->GetState() == CProduct::kWarning)
            warnedAt = frame * 100;
    }
    EXPECT_EQ(warnedAt, 12000);
}

TEST_F(ParachuteTest, ATapDuringTheFallTakesTheProductFromWhereItIs)
{
    WriteProducts("10");
    PlayField();
    CProduct* product = Scene().CreateProduct(1, {0, 0});
    product->StartParachuteDrop(200, -20, 200, 380, 2000);
    CParachute* parachute = product->GetParachute();
    // Thirty frames make 3000 ms, one second into the fall, which puts the product halfway down at
    // y 180. Taking it must not move it from there.
    for (int i = 0; i < 30; ++i)
        Step(100);
    ASSERT_TRUE(product->Take());
    EXPECT_EQ(product->GetParachute(), nullptr);
    EXPECT_FALSE(OnScene(parachute));
    EXPECT_FALSE(product->GetLandingAction());
    EXPECT_NEAR(product->GetPosition().y, 180.0f, 0.5f);
    EXPECT_FALSE(Falling(product));
    EXPECT_FALSE(Lying(product));
    // The flight to the depot starts from that point, so x begins to grow. With the landing action
    // dropped, no landing sound may follow.
    Step(100);
    EXPECT_GT(product->GetPosition().x, 200.0f);
    EXPECT_EQ(Plays("snd_product_landing"), 0);
}

// Mend: a product gone during its fall took neither its parachute nor its landing along.
TEST_F(ParachuteTest, AProductRemovedInTheAirTakesItsParachuteAlong)
{
    WriteProducts("1");
    PlayField();
    CProduct* product = Scene().CreateProduct(1, {0, 0});
    product->StartParachuteDrop(200, -20, 200, 380, 2000);
    CParachute* parachute = product->GetParachute();
    // A single step of 2500 ms leaves the product 500 ms into its fall, with the parachute open
    // and the landing still to come.
    Step(2500);
    product->RemoveFromScene();
    EXPECT_EQ(product->GetParachute(), nullptr);
    EXPECT_FALSE(OnScene(parachute));
    EXPECT_FALSE(OnScene(product));
    // The landing would have been due at 4000 ms. The time now goes well past it, so a landing
    // action left behind would be heard or would change the falling list.
    Step(3000);
    Step(100);
    EXPECT_EQ(Plays("snd_product_landing"), 0);
    EXPECT_FALSE(Falling(product));
}

TEST_F(ParachuteTest, TheAirplaneDropLandsItsProductsInTheRange)
{
    // The class has to be registered under its name before PlayField loads a level that mentions
    // an airplane.
    classes.Register<CAirplane>("airplane");
    std::string xml = FieldObjects() + Group("airplane", "airplane", Levels("airplane", 300, 200, 100, 50));
    WriteLevel("GameLevel", "Game_01", "size=\"1024 768\"", xml);
    PlayField();
    ASSERT_NE(Scene().GetAirplane(), nullptr);
    Airplane().Setup(&Scene(), 1, 3);
    // The airplane has to be on the ground before it is sent off with its load.
    for (int i = 0; i < 40 && !Airplane().IsLanded(); ++i)
        Step(100);
    Airplane().Send({Stack(1, 5)});
    Airplane().FinishFlightNow();
    std::vector<CProduct*> products;
    // The products are noted in the first frame that shows any falling, because they leave that
    // list as they land. The loop then runs on until the list is empty, within 100 frames.
    for (int i = 0; i < 100 && (products.empty() || !Scene().GetFallingProducts().Snapshot().empty()); ++i) {
        Step(100);
        if (products.empty())
            products = Scene().GetFallingProducts().Snapshot();
    }
    ASSERT_EQ(products.size(), 5u);
    for (CProduct* product : products) {
        EXPECT_TRUE(Lying(product));
        EXPECT_GE(product->GetPosition().x, 100.0f);
        EXPECT_LT(product->GetPosition().x, 400.0f);
        EXPECT_GE(product->GetPosition().y, 400.0f);
        EXPECT_LT(product->GetPosition().y, 500.0f);
    }
}

using TheftTest = ProductTestBase;

TEST_F(TheftTest, AStolenProductFliesUpSpinningAndShrinkingAndIsLostOnce)
{
    PlayField();
    const struct {
        float x;
        int low, high;
    } cases[] = {{700, 682, 767}, {400, 257, 342}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        CProduct* product = Make(c.x, 600);
        // The width is read before the theft, because the flight shrinks the product and the end
        // size is checked against it.
        const float width = product->GetSize().x;
        const int lost = Goal(28);
        platform::crt::srand(7);
        // The draws must be made in the product's own order, swing first and height second. The
        // upper ends are excluded, so the swing is 170 to 255 and the top 26 to 50, which from the
        // middle at 512 gives 682 to 767 or 257 to 342.
        const int swing = RandomInRange(170, 256);
        const int top = 100 - RandomInRange(50, 75);
        platform::crt::srand(7);
        audio->calls.clear();
        product->Steal();
        EXPECT_TRUE(product->IsStolen());
        EXPECT_EQ(Goal(28), lost + 1);
        EXPECT_EQ(Plays("snd_product_steal"), 1);
        // The loss is booked when the theft begins, so a stolen product can no longer be won back
        // by a tap.
        EXPECT_FALSE(Tap(*product, static_cast<int>(c.x), 600));
        const int x = c.x > 512 ? 512 + swing : 512 - swing;
        EXPECT_GE(x, c.low);
        EXPECT_LE(x, c.high);
        EXPECT_GE(top, 26);
        EXPECT_LE(top, 50);
        // The first 500 ms take it up to the drawn point. The fifty short steps after them bring
        // it down to y 100, shrunk to a hundredth and turned by 1600 degrees.
        Step(500);
        EXPECT_NEAR(product->GetPosition().x, static_cast<float>(x), 0.5f);
        EXPECT_NEAR(product->GetPosition().y, static_cast<float>(top), 0.5f);
        for (int i = 0; i < 50; ++i)
            Step(10);
        EXPECT_NEAR(product->GetPosition().x, static_cast<float>(x), 0.5f);
        EXPECT_NEAR(product->GetPosition().y, 100.0f, 0.5f);
        EXPECT_NEAR(product->GetSize().x, width * 0.01f, 0.01f);
        EXPECT_NEAR(product->GetAngle(), 1600.0f * 3.14159265f / 180.0f, 0.01f);
        for (int i = 0; i < 5 && OnScene(product); ++i)
            Step(10);
        EXPECT_FALSE(OnScene(product));
        // Leaving the scene at the end of the flight must not count as a second loss.
        EXPECT_EQ(Goal(28), lost + 1);
    }
}

// Mend: an animation of no time divided by zero and left the product at NaN.
TEST_F(TheftTest, AnAnimationOfNoTimeRemovesTheProductAtOnce)
{
    WriteProjectFile("pets.config", kPets);
    PlayField();
    CProduct* product = Make(700, 600);
    product->Steal();
    for (int i = 0; i < 5 && OnScene(product); ++i) {
        Step(16);
        // The step may have removed the product, so its position is read only while it is still on
        // the scene.
        if (OnScene(product)) {
            EXPECT_FALSE(std::isnan(product->GetPosition().x));
            EXPECT_FALSE(std::isnan(product->GetPosition().y));
        }
    }
    EXPECT_FALSE(OnScene(product));
}

TEST_F(ProductTest, AThrownProductLiesOnTheFieldWhenProduced)
{
    PlayField();
    CProduct* product = Scene().CreateProduct(1, {300, 500});
    // A locked product refuses touches. OnProduced has to lift that and enter the product in the
    // lying list, which the Make helper does by hand in the other tests.
    product->Lock();
    product->OnProduced();
    EXPECT_FALSE(product->HasFlag(qe::CSceneObject::kFlagNoTouch));
    EXPECT_EQ(Plays("snd_product_produce"), 1);
    // The Lying helper belongs to the other fixture, so the list is searched directly here.
    const std::vector<CProduct*> lying = Scene().GetLyingProducts().Snapshot();
    EXPECT_NE(std::find(lying.begin(), lying.end(), product), lying.end());
}

} // namespace
} // namespace game
