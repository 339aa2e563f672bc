// The car's trips and the airplane's flights on the real level scene: frames of 100 ms on
// the level clock, the shop's trip times, the HUD's children, the parachute drops' draws.
#include "FarmBuildingFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace game {
namespace {

using Vec = zj::misc::CVector2;

void ExpectAt(const qe::CSceneObject& object, Vec at, const std::string& when)
{
    EXPECT_FLOAT_EQ(object.GetPosition().x, at.x) << when;
    EXPECT_FLOAT_EQ(object.GetPosition().y, at.y) << when;
}

// Adds short access to image children, the level clock and the dropped products to the building
// fixture. The tests advance time in steps of 100 ms, so a duration of 10000 ms is 100 frames.
class TransportTest : public FarmBuildingTest {
protected:
    qe::CImageObject& Image(qe::CGroupObject& group, const std::string& id)
    {
        // The cast is unchecked, so the id has to name an existing image child of the group.
        return *static_cast<qe::CImageObject*>(group.FindChild(MakeKey(id)));
    }
    int32_t Now() { return Scene().GetClock()->total; }
    // Frames of 100 ms until the airplane is parked again; the frames taken.
    int FlyHome(int limit = 200)
    {
        int frames = 0;
        // The limit ends the loop if the airplane does not park, so callers check the state or the
        // frame count afterwards.
        while (Airplane().GetState() != CAirplane::kParked && frames < limit) {
            Step(100);
            ++frames;
        }
        return frames;
    }
    // The products the last arrivals made (they drew parachute drops), in the order made.
    std::vector<CParachuteProbe*> DroppedProducts()
    {
        // Objects made in the current frame wait in the pending changes, so they are applied
        // before the list is walked.
        Objects().ApplyPendingChanges();
        std::vector<CParachuteProbe*> made;
        for (size_t i = 0; i < Objects().GetObjectCount(); ++i) {
            auto* product = dynamic_cast<CParachuteProbe*>(Objects().GetObject(i));
            if (product != nullptr && !product->drops.empty())
                made.push_back(product);
        }
        return made;
    }
};

// The trip lasts 10000 ms: 2000 ms out, a stay, and 2000 ms back from 8000. The fare is added on
// the return, not on Send.
TEST_F(TransportTest, ACarTripDrivesAwayStaysAndBringsTheMoneyBack)
{
    PlayLevel();
    CCar& car = Car();
    ExpectAt(car, {500, 400}, "parked");
    // Paused beforehand so that the IsAnimationHeld check after the trip has something to find
    // released.
    Image(car, "car_01").SetPaused(true);
    const int32_t money = model->GetMoney();
    car.Send(70);
    EXPECT_EQ(car.GetState(), CCar::kOnTrip);
    EXPECT_EQ(Goal(36), 1);
    EXPECT_FALSE(Scene().IsFinishPending());
    ASSERT_NE(car.GetProgressBar(), nullptr);
    EXPECT_EQ(car.GetProgressBar()->GetMaximum(), 10000u);
    EXPECT_FALSE(car.GetProgressBar()->HasFlag(qe::CSceneObject::kFlagHidden));
    EXPECT_EQ(costLabel->GetText(), u"70");
    EXPECT_EQ(moneyWidget->GetFlags() & zj::gui::CBaseWidget::kHidden, 0u);
    EXPECT_TRUE(Called(*audio, PlayCall("car_out")));
    EXPECT_EQ(Plays("car_out"), 1);
    EXPECT_EQ(upgradeWidgets[0]->GetFlags() & 3u, 3u);
    // Away lies 200 left of and 468 below the parked place (500, 400). Halfway through a 2000 ms
    // drive the car is at (500 - 100, 400 + 234) = (400, 634), at frame 10 on the way out and
    // again at frame 90 on the way back. The rows have to rise by frame because the counter below
    // is not reset.
    const struct {
        int frame, phase;
        Vec at;
        uint32_t bar;
    } rows[] = {{10, 0, {400, 634}, 1000}, {20, 1, {300, 868}, 2000}, {80, 2, {300, 868}, 8000},
        {90, 2, {400, 634}, 9000}};
    int frame = 0;
    for (const auto& row : rows) {
        while (frame < row.frame) {
            Step(100);
            ++frame;
        }
        const std::string when = "frame " + std::to_string(row.frame);
        EXPECT_EQ(car.GetState(), CCar::kOnTrip) << when;
        EXPECT_EQ(car.GetElapsed(), row.frame * 100) << when;
        EXPECT_EQ(car.GetPhase(), row.phase) << when;
        EXPECT_EQ(car.GetProgressBar()->GetValue(), row.bar) << when;
        ExpectAt(car, row.at, when);
    }
    EXPECT_EQ(model->GetMoney(), money);
    for (; frame < 100; ++frame)
        Step(100);
    EXPECT_EQ(car.GetState(), CCar::kParked);
    ExpectAt(car, {500, 400}, "home");
    EXPECT_EQ(model->GetMoney(), money + 70);
    EXPECT_EQ(car.GetMoney(), 0);
    EXPECT_EQ(Plays("car_came"), 1);
    EXPECT_TRUE(car.GetProgressBar()->HasFlag(qe::CSceneObject::kFlagHidden));
    EXPECT_NE(moneyWidget->GetFlags() & zj::gui::CBaseWidget::kHidden, 0u);
    EXPECT_FALSE(Image(car, "car_01").IsAnimationHeld());
    EXPECT_EQ(upgradeWidgets[0]->GetFlags() & 3u, 0u);
    EXPECT_EQ(events, std::vector<std::string>{"car is back null"});
}

TEST_F(TransportTest, ShortTripsSplitTheirTimeAndTheTripTimeMayChange)
{
    PlayLevel();
    CCar& car = Car();
    // (level, frame of a call, remaining seconds or -1 for FinishTripNow or none for -2,
    // drive durations, frames from the call until home).
    const struct {
        // homeFrame counts from Send, not from the call: a call at frame 50 with 1 s left ends at
        // 50 + 10 = 60. A callFrame of 0 matches no frame, since the loop starts at 1.
        int level, callFrame;
        float remaining;
        int away, back, homeFrame;
    } cases[] = {
        {2, 0, -2, 1500, 1500, 30},   // a 3 s trip: 1.5 s each way
        {3, 50, 1, 2000, 1000, 60},   // 1 s left of a 20 s trip while away
        {3, 50, -1, 2000, 2000, 50},  // the instant-transport booster
        {3, 5, 0, 1, 1, 7},           // no time left: the drives never take 0 ms
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.level) + " " + std::to_string(c.callFrame) + " " +
            std::to_string(c.remaining);
        // The level is set before Send because it decides the trip time: 3 s at level 2 and 20 s
        // at level 3. Two drives of 2000 ms do not fit into 3 s, so they shrink to 1500 ms each.
        car.SetLevel(c.level);
        const int32_t money = model->GetMoney();
        car.Send(25);
        for (int frame = 1; frame <= c.homeFrame; ++frame) {
            Step(100);
            if (frame == c.callFrame && c.remaining >= 0) {
                // With 1 s left the way back is cut from 2000 to 1000 ms. With 0 s left at frame
                // 5, during the drive away, both drives become 1 ms and need one frame each, so
                // the car is home at frame 7.
                car.SetRemainingTripTime(c.remaining);
            } else if (frame == c.callFrame && c.remaining == -1) {
                car.FinishTripNow();
            }
            // A drive of 0 ms could divide by zero when the position is interpolated.
            EXPECT_TRUE(std::isfinite(car.GetPosition().x) && std::isfinite(car.GetPosition().y)) << name;
            if (frame < c.homeFrame) {
                ASSERT_EQ(car.GetState(), CCar::kOnTrip) << name << " frame " << frame;
            }
        }
        EXPECT_EQ(car.GetAwayDuration(), c.away) << name;
        EXPECT_EQ(car.GetBackDuration(), c.back) << name;
        EXPECT_EQ(car.GetState(), CCar::kParked) << name;
        EXPECT_EQ(model->GetMoney(), money + 25) << name;
        ExpectAt(car, {500, 400}, name);
    }
}

// The freeze begins after frame 5 and ends after frame 25, so 20 of the 30 frames do not count for
// the trip: 3000 - 2000 = 1000 ms elapsed. The drive keeps its own time and still ends at frame
// 20, inside the freeze.
TEST_F(TransportTest, AFrozenSceneStopsTheTripsBarButNotTheDriveAway)
{
    PlayLevel();
    CCar& car = Car();
    car.Send(10);
    for (int frame = 1; frame <= 30; ++frame) {
        Step(100);
        if (frame == 5)
            Scene().SetFrozen(true);
        if (frame == 25)
            Scene().SetFrozen(false);
        if (frame >= 5 && frame <= 25) {
            EXPECT_EQ(car.GetProgressBar()->GetValue(), 500u) << frame;
        }
        EXPECT_EQ(car.GetPhase(), frame < 20 ? CCar::kDrivingAway : CCar::kAway) << frame;
    }
    EXPECT_EQ(car.GetElapsed(), 1000);
}

// No frame is stepped, so the payment and the event have to happen inside Send.
TEST_F(TransportTest, ATripOfNoLengthPaysAtOnce)
{
    PlayLevel("0");
    const int32_t money = model->GetMoney();
    Car().Send(40);
    EXPECT_EQ(Car().GetState(), CCar::kParked);
    EXPECT_EQ(model->GetMoney(), money + 40);
    EXPECT_EQ(events, std::vector<std::string>{"car is back null"});
}

// A flight of 12000 ms spends 2400 ms on each leg and waits in between until 9600. Unlike the
// car's fare, the order is paid when the airplane leaves.
TEST_F(TransportTest, AFlightGoesOutWaitsAndComesBackWithTheOrder)
{
    PlayLevel();
    CAirplane& airplane = Airplane();
    const Vec home = airplane.GetPosition();
    ExpectAt(airplane, {300, 200}, "parked");
    const int32_t money = model->GetMoney();
    const int32_t start = Now();
    airplane.Send({Stack(1, 3), Stack(12, 2)});
    EXPECT_EQ(airplane.GetOrderCost(), 30);
    EXPECT_EQ(model->GetMoney(), money - 30);
    EXPECT_EQ(airplane.GetFlightStart(), start);
    EXPECT_EQ(airplane.GetFlightEnd(), start + 12000);
    EXPECT_EQ(airplane.GetProgressBar()->GetMaximum(), 12000u);
    EXPECT_EQ(planeIcon->GetFlags() & zj::gui::CBaseWidget::kHidden, 0u);
    EXPECT_EQ(Plays("plane_out"), 1);
    const Vec away{home.x + 100, 768 + 50};
    int frame = 0;
    for (const int until : {24, 96}) {
        while (frame < until) {
            Step(100);
            ++frame;
        }
        ExpectAt(airplane, away, "frame " + std::to_string(frame));
    }
    // The way back is timed from 9600: 300 ms of its 2400 have passed at 9900.
    while (Now() - start < 9900)
        Step(100);
    // 300 / 2400 is an eighth of the leg: 400 - 12.5 = 387.5 across and 818 - 77.25 = 740.75 down.
    ExpectAt(airplane, {away.x - 100 * 300 / 2400.0f, away.y - 618 * 300 / 2400.0f}, "on the way back");
    // The bar follows the level clock while the scene draws.
    zj::misc::CRefPtr<test::CSceneDrawWidget> draw(new test::CSceneDrawWidget(&Objects()));
    Draw(draw);
    EXPECT_EQ(airplane.GetProgressBar()->GetValue(), static_cast<uint32_t>(Now() - start));
    while (Now() - start < 12000)
        Step(100);
    ExpectAt(airplane, home, "at 12000");
    EXPECT_EQ(airplane.GetState(), CAirplane::kFlying);
    // The action lists report the ends of the leg and of the sequence a frame each later.
    for (int i = 0; i < 3 && airplane.GetState() != CAirplane::kParked; ++i)
        Step(100);
    EXPECT_EQ(airplane.GetState(), CAirplane::kParked);
    ExpectAt(airplane, home, "home");
    EXPECT_TRUE(airplane.GetProgressBar()->HasFlag(qe::CSceneObject::kFlagHidden));
    EXPECT_EQ(planeIcon->GetFlags(), zj::gui::CBaseWidget::kHidden);
    EXPECT_EQ(Plays("plane_came"), 1);
    EXPECT_EQ(DroppedProducts().size(), 5u);
}

TEST_F(TransportTest, TheOrderCostLeavesOutTheSpecialProducts)
{
    PlayLevel();
    const int32_t money = model->GetMoney();
    Airplane().Send({Stack(17, 1), Stack(22, 2), Stack(27, 3), Stack(13, 2), Stack(12, 1), Stack(1, 1)});
    // Only part of the list is charged, 14 + 10 = 24, and Send takes the amount that GetOrderCost
    // reports.
    EXPECT_EQ(Airplane().GetOrderCost(), 2 * 7 + 10);
    EXPECT_EQ(model->GetMoney(), money - 24);
}

TEST_F(TransportTest, AStoppedFlightIsRebuiltFromItsStartAndArrivesOnce)
{
    PlayLevel();
    // The frames of an undisturbed flight first.
    Airplane().Send({Stack(1, 1)});
    const int plain = FlyHome();
    audio->calls.clear();
    Airplane().Send({Stack(1, 2)});
    for (int frame = 0; frame < 50; ++frame)
        Step(100);
    // Keeping a pointer to the old action means the comparison below is made against a live object
    // and not a reused address.
    const qe::actions::CActionPtr first = Airplane().GetFlightAction();
    ASSERT_TRUE(first);
    first->RequestStop();
    Step(100);
    EXPECT_NE(Airplane().GetFlightAction(), first);
    // 50 frames before the stop and one after it make 51. The total matches the undisturbed flight
    // because the rebuilt action resumes at the time since the flight's start instead of beginning
    // again.
    EXPECT_EQ(FlyHome() + 51, plain);
    // 15 s is longer than a whole flight, so a second arrival from the stopped action would be
    // heard here.
    for (int frame = 0; frame < 150; ++frame)
        Step(100);
    EXPECT_EQ(Plays("plane_came"), 1);
}

TEST_F(TransportTest, FinishingAFlightNowArrivesOnceWithTheSameDraws)
{
    PlayLevel();
    Airplane().Send({Stack(1, 3), Stack(12, 2)});
    for (int frame = 0; frame < 50; ++frame)
        Step(100);
    platform::crt::srand(7);
    Airplane().FinishFlightNow();
    // The next number after the arrival shows how many draws were made: one draw more or less than
    // 5 * 4 = 20 would shift it.
    const int next = platform::crt::rand();
    EXPECT_EQ(Airplane().GetState(), CAirplane::kParked);
    EXPECT_EQ(Airplane().GetFlightEnd(), Now());
    ExpectAt(Airplane(), {300, 200}, "home");
    // Four draws per unit, in the order of the range's use.
    platform::crt::srand(7);
    std::vector<std::vector<float>> expected;
    for (int unit = 0; unit < 5; ++unit) {
        // Each draw is its own statement, because the order of evaluation of function arguments is
        // not fixed and the sequence has to match the arrival's.
        const float x1 = RandomInRangeF(100, 300);
        const auto x2 = static_cast<float>(static_cast<int>(RandomInRangeF(100, 400)));
        const int delay = RandomInRange(0, 1000);
        const float y = RandomInRangeF(400, 500);
        expected.push_back(std::vector<float>{x1, x2, static_cast<float>(delay), y});
    }
    EXPECT_EQ(platform::crt::rand(), next);
    const std::vector<CParachuteProbe*> made = DroppedProducts();
    ASSERT_EQ(made.size(), 5u);
    for (size_t i = 0; i < made.size(); ++i) {
        const std::vector<float>& e = expected[i];
        EXPECT_GE(e[0], 100);
        EXPECT_LT(e[0], 300);
        EXPECT_EQ(made[i]->GetId(), i < 3 ? 1 : 12);
        ExpectAt(*made[i], {e[0], -50}, "made " + std::to_string(i));
        ASSERT_EQ(made[i]->drops.size(), 1u);
        const CParachuteProbe::Drop& drop = made[i]->drops[0];
        // The drop is vertical: it starts at (x2, -30) and ends at (x2, y), so the first draw
        // affects nothing but the product's own position.
        EXPECT_EQ(std::vector<float>({drop.fromX, drop.fromY, drop.toX, drop.toY, static_cast<float>(drop.delay)}),
            std::vector<float>({e[1], -30, e[1], e[3], e[2]}))
            << i;
    }
    for (int frame = 0; frame < 150; ++frame)
        Step(100);
    EXPECT_EQ(Plays("plane_came"), 1);
    EXPECT_EQ(DroppedProducts().size(), 5u);
}

// A negative time is taken as 0, so start and end are equal, yet the arrival still goes through
// the action list and may need a few frames.
TEST_F(TransportTest, ANegativeFlightTimeArrivesAfterLegsOfNoTime)
{
    PlayLevel("-100");
    Airplane().Send({Stack(1, 1)});
    EXPECT_EQ(Airplane().GetFlightEnd(), Airplane().GetFlightStart());
    EXPECT_LE(FlyHome(5), 5);
    // FlyHome returns at its limit in any case, so this state is what shows the arrival within
    // five frames.
    EXPECT_EQ(Airplane().GetState(), CAirplane::kParked);
    EXPECT_EQ(DroppedProducts().size(), 1u);
}

TEST_F(TransportTest, VehiclesFallInAndLandOnce)
{
    OpenLevel();
    // The car falls locked, the airplane unlocked; both count once when they land.
    bool carSeenFalling = false;
    bool airplaneSeenFalling = false;
    for (int i = 0; i < 40 && !AllLanded(); ++i) {
        Step(100);
        if (Car().GetState() == CCar::kFalling) {
            carSeenFalling = true;
            EXPECT_TRUE(Car().HasFlag(qe::CSceneObject::kFlagNoTouch));
            // y grows downwards, so a falling car stays at or above its resting y of 400.
            EXPECT_LE(Car().GetPosition().y, 400);
        }
        if (Airplane().GetState() == CAirplane::kFalling) {
            airplaneSeenFalling = true;
            EXPECT_FALSE(Airplane().HasFlag(qe::CSceneObject::kFlagNoTouch | qe::CSceneObject::kFlagHidden));
        }
    }
    EXPECT_TRUE(carSeenFalling);
    EXPECT_TRUE(airplaneSeenFalling);
    ASSERT_TRUE(AllLanded());
    EXPECT_EQ(Scene().GetLandedBuildings(), 4);
    EXPECT_EQ(Car().GetFlags() & 3u, 0u);
    EXPECT_EQ(Scene().GetLandedBuildings(), Scene().GetPlannedBuildings());
    Step(100);
    ExpectAt(Car(), {500, 400}, "landed");
    EXPECT_FLOAT_EQ(Car().GetZ(), 100 + 100 + 400);
    EXPECT_FLOAT_EQ(Airplane().GetZ(), 100 + 50 + 200);
    for (const char* shop : {"100", "101", "102"})
        EXPECT_EQ(std::count(events.begin(), events.end(), std::string("house landed ") + shop), 1) << shop;
}

TEST_F(TransportTest, OnlyAParkedVehicleOpensItsDialogButEveryTapIsTaken)
{
    PlayLevel();
    const platform::POINT point{0, 0};
    EXPECT_TRUE(Car().OnTouch(point));
    EXPECT_TRUE(Airplane().OnTouch(point));
    EXPECT_EQ(sent, (std::map<int, int>{{3, 1}, {4, 1}}));
    window->CloseModal();
    Car().Send(1);
    Airplane().Send({});
    // The tap is still taken while the vehicle is out, but the counts in sent stay at one.
    EXPECT_TRUE(Car().OnTouch(point));
    EXPECT_TRUE(Airplane().OnTouch(point));
    EXPECT_EQ(sent, (std::map<int, int>{{3, 1}, {4, 1}}));
    // Without a level scene nothing is taken.
    CCar loose(Objects());
    EXPECT_FALSE(loose.OnTouch(point));
    CAirplane lost(Objects());
    EXPECT_FALSE(lost.OnTouch(point));
}

TEST_F(TransportTest, UpgradesNeedAParkedVehicleBelowTheLimit)
{
    PlayLevel();
    struct Vehicle {
        CFarmBuilding* building;
        std::string image;
        // Wraps the two Send calls, which take different arguments, so one loop can drive both
        // vehicles. A fare of 0 and an empty order leave the money alone, which keeps the price
        // checks exact.
        std::function<void()> send;
        int price;
    };
    const std::vector<Vehicle> vehicles = {{&Car(), "car", [this] { Car().Send(0); }, 200},
        {&Airplane(), "airplane", [this] { Airplane().Send({}); }, 80}};
    // Goal 35 is shared, so the count carries over: the car raises it by two and the airplane
    // starts from there.
    int goal = Goal(35);
    for (const Vehicle& v : vehicles) {
        CFarmBuilding& building = *v.building;
        auto& group = static_cast<qe::CGroupObject&>(*v.building);
        v.send();
        const int32_t money = model->GetMoney();
        // Both calls are refused while the vehicle is out: no level, money or goal changes.
        building.Upgrade();
        building.ApplyUpgrade();
        EXPECT_EQ(building.GetLevel(), 1) << v.image;
        EXPECT_EQ(model->GetMoney(), money) << v.image;
        EXPECT_EQ(Goal(35), goal) << v.image;
        for (int i = 0; i < 200 && (Car().IsOnTrip() || Airplane().GetState() == CAirplane::kFlying); ++i)
            Step(100);
        EXPECT_EQ(building.GetUpgradePrice(), v.price) << v.image;
        building.Upgrade();
        EXPECT_EQ(building.GetLevel(), 2) << v.image;
        EXPECT_EQ(model->GetMoney(), money - v.price) << v.image;
        EXPECT_EQ(Goal(35), ++goal) << v.image;
        EXPECT_EQ(Image(group, v.image + "_02").GetFlags() & 3u, 0u) << v.image;
        EXPECT_EQ(Image(group, v.image + "_01").GetFlags() & 3u, 3u) << v.image;
        building.ApplyUpgrade();
        EXPECT_EQ(building.GetLevel(), 3) << v.image;
        EXPECT_EQ(Goal(35), ++goal) << v.image;
        // At the limit nothing is spent, counted or set.
        EXPECT_EQ(building.GetUpgradePrice(), 0) << v.image;
        const int32_t before = model->GetMoney();
        building.Upgrade();
        building.ApplyUpgrade();
        EXPECT_EQ(building.GetLevel(), 3) << v.image;
        EXPECT_EQ(model->GetMoney(), before) << v.image;
        EXPECT_EQ(Goal(35), goal) << v.image;
    }
}

} // namespace
} // namespace game
