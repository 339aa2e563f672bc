// The timed actions on scene objects of a small level and on test widgets: delay, alpha,
// scale, both moves and rotation against the numbers their formulas give, on the level's
// action clock and on "qe_actions" in stepped test time.
#include "engine/gui/tests/WidgetTestSupport.h"
#include "qe/ImageObject.h"
#include "qe/Level.h"
#include "qe/actions/ActionClock.h"
#include "qe/actions/ActionList.h"
#include "qe/actions/AlphaAction.h"
#include "qe/actions/DelayAction.h"
#include "qe/actions/MoveAction.h"
#include "qe/actions/MoveAction2.h"
#include "qe/actions/RotateAction.h"
#include "qe/actions/ScaleAction.h"
#include "qe/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qe::test {
namespace {

using actions::CAction;
using zj::misc::CRefPtr;
using zj::misc::CVector2;
using zj::res::MakeKey;

// An image without a texture: its placement is all the actions need.
std::string Image(const std::string& id, const std::string& offset, const std::string& size)
{
    // The color is opaque white, so an image starts with full alpha, and the angle is 0.
    return "<image id=\"" + id + "\" image_id=\"none\" color=\"#255 255 255 255\" offset=\"" + offset +
           "\" size=\"" + size + "\" angle=\"0\"/>";
}

// Gives each test two images, a at (0, 0) sized 10 x 20 and b at (5, 5) sized 4 x 4, and a widget
// at (0, 0) sized 100 x 50. The expected numbers in the tests follow from these placements, so
// changing one here changes the results there.
class ActionsTest : public CSceneTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the scene is loaded with what it prepares.
        CSceneTest::SetUp();
        m_scene = LoadScene(Image("a", "0 0", "10 20") + Image("b", "5 5", "4 4"));
        ASSERT_NE(m_scene, nullptr);
        m_a = m_scene->FindObject(MakeKey("a"));
        m_b = m_scene->FindObject(MakeKey("b"));
        ASSERT_NE(m_a, nullptr);
        ASSERT_NE(m_b, nullptr);
        m_widget->SetPositionXY(0, 0);
        m_widget->SetSize(100, 50);
    }

    // Steps the test time by ms and updates the action once.
    void StepAndUpdate(CAction& action, uint32_t ms)
    {
        m_time.Step(ms);
        action.Update();
    }

    // Forwards the argument types unchanged, which picks the constructor: 1000u is a duration in
    // ms, while 0.5f in the same place of a move is a speed. Points are spelled CVector2{...} at
    // the calls because a bare braced list cannot be deduced through a template.
    template <class T, class... Args>
    static CRefPtr<T> Make(Args&&... args)
    {
        return CRefPtr<T>(new T(std::forward<Args>(args)...));
    }

    CScene* m_scene = nullptr;
    CSceneObject* m_a = nullptr;
    CSceneObject* m_b = nullptr;
    zj::gui::test::CTestWidgetPtr m_widget = zj::gui::test::Make("w");
};

TEST_F(ActionsTest, ActionsOnObjectsRunOnTheLevelClockAndOnWidgetsOnQeActions)
{
    const auto alpha = Make<actions::CAlphaAction>(m_a, 1.0f, 0.0f, 100u);
    EXPECT_EQ(alpha->GetClock(), Level()->GetActionClock());
    const auto move = Make<actions::CMoveAction>(m_widget.get(), CVector2{1, 1}, 100u);
    EXPECT_EQ(move->GetClock(), &actions::GetActionsClock());
    EXPECT_EQ(move->GetClock(), m_time.Get().FindClock(MakeKey("qe_actions")));
    // One reference is the fixture's own, the other is the action's.
    EXPECT_EQ(m_widget->GetRefCount(), 2u) << "widget targets are held by reference";
}

TEST_F(ActionsTest, ADelayOfZeroFinishesAtTheFirstUpdateAfterItsStart)
{
    m_time.Step(10);
    const auto delay = Make<actions::CDelayAction>(0u, Level()->GetActionClock());
    delay->Start(0);
    delay->Update();
    // The start is 10 and the duration 0; 10 + 0 is not below 10, so the delay needs the clock to
    // reach 11.
    EXPECT_FALSE(delay->IsFinished()) << "no time has passed";
    StepAndUpdate(*delay, 1);
    EXPECT_TRUE(delay->IsFinished());
    // A base update would have left a delta of 1 here, for the step from 10 to 11.
    EXPECT_EQ(delay->GetLastDelta(), 0u) << "the base update is not run";

    const auto longer = Make<actions::CDelayAction>(30u);
    longer->Start(0);
    StepAndUpdate(*longer, 30);
    EXPECT_FALSE(longer->IsFinished());
    StepAndUpdate(*longer, 1);
    EXPECT_TRUE(longer->IsFinished());
}

// A period of 0 selects the straight line from start to end value; otherwise the value swings
// around the start value. The field at is the elapsed time in ms when the alpha is checked.
struct CAlphaCase {
    const char* name;
    uint32_t period;
    uint32_t at;
    float expected;
};

void PrintTo(const CAlphaCase& alpha, std::ostream* out) { *out << alpha.name; }

class AlphaActionTest : public ActionsTest, public ::testing::WithParamInterface<CAlphaCase> {};

// From 1 to 0 over 2000 ms.
TEST_P(AlphaActionTest, FollowsTheLineOrThePeriodCurve)
{
    const CAlphaCase& test = GetParam();
    const auto alpha = Make<actions::CAlphaAction>(m_a, 1.0f, 0.0f, 2000u, test.period);
    alpha->Start(0);
    EXPECT_EQ(m_a->GetAlpha(), 1.0f) << "Start sets from";
    StepAndUpdate(*alpha, test.at);
    EXPECT_FLOAT_EQ(m_a->GetAlpha(), test.expected);
    // Brings the elapsed time to 2001 whatever the case stepped first, the earliest ms at which a
    // duration of 2000 is over.
    StepAndUpdate(*alpha, 2001 - test.at);
    EXPECT_TRUE(alpha->IsFinished());
    EXPECT_EQ(m_a->GetAlpha(), 0.0f) << "the end state is to";
}

// With a period of 500 the value leaves 1 in each period, first away from the end value and then
// towards it. At 250 it is 1 + 250/500 = 1.5; at 750, which is 250 into the second period, 1 -
// 250/500 = 0.5; at 1900, which is 400 into the fourth, 1 - 400/500 = 0.2. The alpha an object
// reports may thus pass 1 on the way.
const CAlphaCase kAlphaCases[] = {
    {"LinearQuarter", 0, 500, 0.75f},
    {"LinearEnd", 0, 2000, 0.0f},
    {"FirstPeriodGoesUp", 500, 250, 1.5f},
    {"FirstPeriodNearItsEnd", 500, 499, 1.998f},
    {"SecondPeriodGoesDown", 500, 750, 0.5f},
    {"ThirdPeriodUpAgain", 500, 1250, 1.5f},
    {"FourthPeriodDown", 500, 1900, 0.2f},
    {"PeriodBoundaryRestartsAtFrom", 500, 1000, 1.0f},
};

// The names become parts of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AlphaActionTest, ::testing::ValuesIn(kAlphaCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionsTest, ScaleFormsWorkFromTheCurrentSize)
{
    // a is 10 x 20.
    const auto grow = Make<actions::CScaleAction>(m_a, 2.0f, 1000u);
    grow->Start(0);
    EXPECT_EQ(m_a->GetSize().x, 10.0f);
    // A quarter of the way from factor 1 to 2 gives 1.25, so 10 x 20 becomes 12.5 x 25.
    m_time.Step(250);
    grow->Update();
    EXPECT_FLOAT_EQ(m_a->GetSize().x, 12.5f);
    EXPECT_FLOAT_EQ(m_a->GetSize().y, 25.0f);
    // Finishing early jumps to the end state, twice the original size and not twice the size
    // reached so far.
    grow->Finish();
    EXPECT_FLOAT_EQ(m_a->GetSize().x, 20.0f);
    EXPECT_FLOAT_EQ(m_a->GetSize().y, 40.0f);

    // b is 4 x 4: from half to double.
    const auto both = Make<actions::CScaleAction>(m_b, 0.5f, 2.0f, 1000u);
    // This form applies its first factor at the start, 4 x 0.5 = 2. Half way the factor is 1.25,
    // which gives 4 x 1.25 = 5.
    both->Start(0);
    EXPECT_EQ(m_b->GetSize().x, 2.0f);
    StepAndUpdate(*both, 500);
    EXPECT_FLOAT_EQ(m_b->GetSize().x, 5.0f);
    StepAndUpdate(*both, 501);
    EXPECT_TRUE(both->IsFinished());
    EXPECT_FLOAT_EQ(m_b->GetSize().y, 8.0f);

    // The widget is 100 x 50.
    const auto shrink = Make<actions::CScaleAction>(m_widget.get(), 1.0f, 0.5f, 1000u);
    shrink->Start(0);
    // Half way from 1 to 0.5 the factor is 0.75, so 100 x 50 becomes 75 x 37.5.
    StepAndUpdate(*shrink, 500);
    EXPECT_FLOAT_EQ(m_widget->GetSize().x, 75.0f);
    EXPECT_FLOAT_EQ(m_widget->GetSize().y, 37.5f);
    StepAndUpdate(*shrink, 501);
    EXPECT_FLOAT_EQ(m_widget->GetSize().x, 50.0f);
}

TEST_F(ActionsTest, AScaleLeavesTheSizeAloneWhileTheClockReadsZero)
{
    ASSERT_EQ(Level()->GetActionClock()->total, 0);
    const auto grow = Make<actions::CScaleAction>(m_a, 2.0f, 1000u);
    grow->Start(500); // planned ahead, so that elapsed time would be large
    // The size of 3 is a marker: it has to survive the update, which shows that the action wrote
    // no size.
    m_a->SetSize(3, 3);
    grow->Update();
    EXPECT_EQ(m_a->GetSize().x, 3.0f);
}

// The two paths treat the acceleration differently. The object's initial speed is lowered to make
// up for it: (100 - 0.0001 x 1000^2 / 2) / 1000 = 0.05 per ms, which brings it to 50 + 50 = 100 at
// the end. The widget keeps the uniform 0.1 per ms and adds the same term: 99.9 + 49.9 = 149.8 at
// 999 ms.
TEST_F(ActionsTest, AMoveArrivesOnTheObjectPathAndOvershootsOnTheWidgetPath)
{
    const auto object = Make<actions::CMoveAction>(m_a, CVector2{0, 0}, CVector2{100, 0}, 1000u, 0.0001f, 0.0f);
    const auto widget = Make<actions::CMoveAction>(m_widget.get(), CVector2{0, 0}, CVector2{100, 0}, 1000u, 0.0001f, 0.0f);
    object->Start(0);
    widget->Start(0);
    m_time.Step(999);
    widget->Update();
    EXPECT_NEAR(m_widget->GetPosition(false).x, 149.8f, 0.01f) << "the acceleration term comes on top";
    // At exactly 1000 ms the move is not over yet, so the object's 100 comes from the path formula
    // and not from the end state.
    m_time.Step(1);
    object->Update();
    EXPECT_NEAR(m_a->GetPosition().x, 100.0f, 1e-3f);
    EXPECT_EQ(m_a->GetPosition().y, 0.0f);
    // One more ms makes the widget's move over, and finishing sets it on the end point from
    // wherever the path had taken it.
    m_time.Step(1);
    widget->Update();
    EXPECT_TRUE(widget->IsFinished());
    EXPECT_EQ(m_widget->GetPosition(false).x, 100.0f) << "the end state is the end point";
    EXPECT_EQ(m_widget->GetPosition(false).y, 0.0f);
}

TEST_F(ActionsTest, AMoveStartsAtItsStartAndFromTheCurrentPosition)
{
    // b is at (5, 5).
    const auto move = Make<actions::CMoveAction>(m_b, CVector2{25, 5}, 100u);
    // Moves b away after construction, to tell the position kept by the action from the one b has
    // at Start.
    m_b->SetPosition(-1, -1);
    move->Start(0);
    EXPECT_EQ(m_b->GetPosition().x, 5.0f) << "from where b was when the action was made";
    // Half of 100 ms covers half of the way from 5 to 25, which is 15.
    StepAndUpdate(*move, 50);
    EXPECT_FLOAT_EQ(m_b->GetPosition().x, 15.0f);

    m_widget->SetPositionXY(10, 20);
    const auto widget = Make<actions::CMoveAction>(m_widget.get(), CVector2{30, 20}, 200u);
    widget->Start(0);
    StepAndUpdate(*widget, 100);
    EXPECT_FLOAT_EQ(m_widget->GetPosition(false).x, 20.0f);
    EXPECT_FLOAT_EQ(m_widget->GetPosition(false).y, 20.0f);
}

TEST_F(ActionsTest, ALongMoveKeepsItsSmoothPath)
{
    const CVector2 to{600, 300};
    // The square of the elapsed ms passes 2^31 after 46341 ms.
    const double ax = 2e-7, ay = -1e-7, d = 60000;
    // The accelerations contribute 360 and -180 over the whole time, so the initial speeds are
    // (600 - 360) / 60000 = 0.004 and (300 + 180) / 60000 = 0.008 per ms. At 30000 ms that gives x
    // = 120 + 90 = 210 and y = 240 - 45 = 195.
    const auto move = Make<actions::CMoveAction>(m_a, CVector2{0, 0}, to, 60000u, 2e-7f, -1e-7f);
    move->Start(0);
    uint32_t now = 0;
    // The times are absolute and stepped by their differences. 46341 is the first whole ms whose
    // square no longer fits a signed 32-bit integer, and 59999 stays short of the end, so each
    // point is on the path.
    for (const uint32_t t : {10000u, 30000u, 46341u, 50000u, 59999u}) {
        StepAndUpdate(*move, t - now);
        now = t;
        const double ux = (to.x - ax * d * d / 2) / d, uy = (to.y - ay * d * d / 2) / d;
        const double x = ux * t + ax * double(t) * t / 2, y = uy * t + ay * double(t) * t / 2;
        // The expected path is worked out in double, while the action takes its accelerations as
        // float, so the tolerance grows with the distance.
        EXPECT_NEAR(m_a->GetPosition().x, x, std::fabs(x) * 1e-4 + 0.01) << "at " << t;
        EXPECT_NEAR(m_a->GetPosition().y, y, std::fabs(y) * 1e-4 + 0.01) << "at " << t;
    }
}

TEST_F(ActionsTest, SpeedFormsMoveUniformlyFromTheirConstruction)
{
    // Makes the construction time differ from 0, so that a start time left unset would be noticed.
    m_time.Step(100);
    const auto move = Make<actions::CMoveAction>(m_a, CVector2{0, 0}, CVector2{30, 40}, 0.3f, 1.0f, 1.0f);
    EXPECT_EQ(move->GetStartTime(), 100u) << "the time counts from construction";
    // The way is 50 long, and 50 / 0.3 = 166.7 is cut to 166.
    EXPECT_EQ(move->GetDuration(), static_cast<uint32_t>(50.0f / 0.3f));
    // There is no Start call, as this form has started itself. 100 ms at 0.3 cover 30 of the 50
    // units, along (0.6, 0.8), which gives (18, 24).
    StepAndUpdate(*move, 100);
    EXPECT_FLOAT_EQ(m_a->GetPosition().x, 18.0f) << "the accelerations are not used";
    EXPECT_FLOAT_EQ(m_a->GetPosition().y, 24.0f);

    // From b's position (5, 5) to (5, 105).
    const auto fromHere = Make<actions::CMoveAction>(m_b, CVector2{5, 105}, 0.5f);
    EXPECT_EQ(fromHere->GetDuration(), 200u);
    StepAndUpdate(*fromHere, 100);
    EXPECT_FLOAT_EQ(m_b->GetPosition().y, 55.0f);
}

struct CDurationCase {
    const char* name;
    CVector2 to;
    float speed;
    float acc;
    uint32_t expected;
};

void PrintTo(const CDurationCase& duration, std::ostream* out) { *out << duration.name; }

constexpr uint32_t kForever = CAction::kForever;

class MoveDurationTest : public ActionsTest, public ::testing::WithParamInterface<CDurationCase> {};

// From (0, 0); CMoveAction when acc is NaN, else CMoveAction2.
TEST_P(MoveDurationTest, DurationsAreSolvedOrForever)
{
    const CDurationCase& test = GetParam();
    CRefPtr<CAction> move;
    // NaN marks the uniform cases because an acceleration of 0 is itself a case for CMoveAction2.
    if (std::isnan(test.acc))
        move = Make<actions::CMoveAction>(m_a, CVector2{0, 0}, test.to, test.speed);
    else
        move = Make<actions::CMoveAction2>(m_a, CVector2{0, 0}, test.to, test.speed, test.acc);
    EXPECT_EQ(move->GetDuration(), test.expected);
}

// Set at run time, so it has to stay above the table that copies it: variables of one source file
// are initialized in the order they are written.
const float kUniform = std::nanf("");

// The accelerated durations solve distance = speed x t + acc x t^2 / 2 and drop the fraction. For
// Accelerating, 500 = 0.5 t + 0.0005 t^2 gives t = -500 + 1118 = 618; for Braking the roots are
// 382 and 2618. BrakingNeverArrives turns back after 0.5^2 / 0.002 = 125 units.
// BelowTheAccelerationLimit expects the uniform 500 / 0.5 = 1000, where the full equation would
// give 999. UniformTooLong would need 5e9 ms, more than 32 bits hold.
const CDurationCase kDurationCases[] = {
    {"Uniform", {300, 400}, 0.5f, kUniform, 1000},
    {"UniformTruncates", {0, 10}, 3.0f, kUniform, 3},
    {"UniformSpeedZero", {300, 400}, 0.0f, kUniform, kForever},
    {"UniformNegativeSpeed", {300, 400}, -0.5f, kUniform, kForever},
    {"UniformTooLong", {300, 400}, 1e-7f, kUniform, kForever},
    {"UniformStill", {0, 0}, 0.5f, kUniform, 0},
    {"Accelerating", {300, 400}, 0.5f, 0.001f, 618},
    // The larger root: past the end point and back to it.
    {"Braking", {300, 400}, 1.5f, -0.001f, 2618},
    {"BrakingNeverArrives", {300, 400}, 0.5f, -0.001f, kForever},
    {"BelowTheAccelerationLimit", {300, 400}, 0.5f, 0.000001f, 1000},
    {"SpeedZeroWithoutAcceleration", {300, 400}, 0.0f, 0.0f, kForever},
    {"FromRestAccelerating", {0, 512}, 0.0f, 0.001953125f, 724},
};

INSTANTIATE_TEST_SUITE_P(Cases, MoveDurationTest, ::testing::ValuesIn(kDurationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionsTest, MoveAction2AcceleratesAlongTheLine)
{
    // a = (300, 400) x 0.001 / 500, u = 0: it starts at rest and arrives after 1000 ms.
    const auto move = Make<actions::CMoveAction2>(m_a, CVector2{0, 0}, CVector2{300, 400}, 1000u, 0.001f);
    move->Start(0);
    // Half the time covers a quarter of the way when starting from rest: 0.0006 x 500^2 / 2 = 75
    // and 0.0008 x 500^2 / 2 = 100.
    StepAndUpdate(*move, 500);
    EXPECT_NEAR(m_a->GetPosition().x, 75.0f, 1e-3f);
    EXPECT_NEAR(m_a->GetPosition().y, 100.0f, 1e-3f);
    StepAndUpdate(*move, 500);
    EXPECT_NEAR(m_a->GetPosition().x, 300.0f, 1e-3f);
    EXPECT_NEAR(m_a->GetPosition().y, 400.0f, 1e-3f);

    // The widget form from the widget's position, (0, 0).
    const auto widget = Make<actions::CMoveAction2>(m_widget.get(), CVector2{0, 100}, 1000u, 0.0002f);
    widget->Start(0);
    StepAndUpdate(*widget, 500);
    // a = 0.0002 along y, u = (100 - 100) / 1000 = 0.
    EXPECT_NEAR(m_widget->GetPosition(false).y, 25.0f, 1e-3f);
    EXPECT_EQ(m_widget->GetPosition(false).x, 0.0f);

    // The speed form: u along the line at the speed, a along it.
    const auto fast = Make<actions::CMoveAction2>(m_b, CVector2{5, 105}, 0.1f, 0.0002f);
    // No Start call here either: the speed form counts from its construction. After 100 ms it has
    // covered 0.1 x 100 + 0.0001 x 100^2 = 11 units from y = 5.
    StepAndUpdate(*fast, 100);
    EXPECT_NEAR(m_b->GetPosition().y, 5 + 10 + 1.0f, 1e-3f);
    EXPECT_EQ(fast->GetDuration(), 618u) << "100 = 0.1 t + 0.0001 t^2";
}

TEST_F(ActionsTest, ARotationPassesFortyFiveDegreesHalfWay)
{
    m_a->SetAngle(0);
    const auto rotate = Make<actions::CRotateAction>(m_a, 90, 1000u);
    // Neither the start nor the end angle, so a write by Start or by an update at elapsed time 0
    // would show.
    m_a->SetAngle(2.0f);
    rotate->Start(0);
    EXPECT_EQ(m_a->GetAngle(), 2.0f) << "Start leaves the angle alone";
    rotate->Update();
    EXPECT_EQ(m_a->GetAngle(), 2.0f) << "nothing at an elapsed time of 0";
    StepAndUpdate(*rotate, 500);
    // The action takes degrees, while the object's angle is in radians: half of 90 degrees is pi /
    // 4, and the end is pi / 2.
    EXPECT_FLOAT_EQ(m_a->GetAngle(), 0.7853982f) << "from the angle at construction";
    StepAndUpdate(*rotate, 501);
    EXPECT_TRUE(rotate->IsFinished());
    EXPECT_FLOAT_EQ(m_a->GetAngle(), 1.5707964f);
}

TEST_F(ActionsTest, PausingTheLevelClockFreezesObjectActionsButNotWidgetActions)
{
    actions::CActionList list;
    const auto object = Make<actions::CMoveAction>(m_a, CVector2{0, 0}, CVector2{100, 0}, 1000u);
    const auto fade = Make<actions::CAlphaAction>(m_b, 1.0f, 0.0f, 1000u);
    const auto widget = Make<actions::CMoveAction>(m_widget.get(), CVector2{0, 0}, CVector2{100, 0}, 1000u);
    list.Add(object.get(), nullptr, nullptr, true);
    list.Add(fade.get(), nullptr, nullptr, true);
    list.Add(widget.get(), nullptr, nullptr, true);
    m_time.Step(100);
    list.Update();
    Level()->PauseActions(true);
    // The level clock stands still at 100 ms while "qe_actions" goes on to 500, so the object
    // stays at 10 and the widget reaches 50.
    m_time.Step(400);
    list.Update();
    EXPECT_FLOAT_EQ(m_a->GetPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(m_b->GetAlpha(), 0.9f);
    EXPECT_FLOAT_EQ(m_widget->GetPosition(false).x, 50.0f);
    Level()->PauseActions(false);
    // The level clock resumes at 100 and reaches 200, without catching up on the 400 ms of the
    // pause; the widget's clock reaches 600.
    m_time.Step(100);
    list.Update();
    EXPECT_FLOAT_EQ(m_a->GetPosition().x, 20.0f) << "going on from where it stopped";
    EXPECT_FLOAT_EQ(m_widget->GetPosition(false).x, 60.0f);
}

// Runs the inputs that could divide by zero, a duration of 0 or a way of length 0, through start,
// running and end. The moves on b share one target point, so b has to read (5, 5) whichever of
// them wrote last.
TEST_F(ActionsTest, ZeroDurationsAndStillMovesGiveNoNaN)
{
    const auto fade = Make<actions::CAlphaAction>(m_a, 0.25f, 0.75f, 0u);
    const auto fadePeriod = Make<actions::CAlphaAction>(m_b, 0.25f, 0.75f, 0u, 100u);
    const auto scale = Make<actions::CScaleAction>(m_a, 3.0f, 0u);
    const auto widgetScale = Make<actions::CScaleAction>(m_widget.get(), 0.5f, 2.0f, 0u);
    const auto still = Make<actions::CMoveAction>(m_b, CVector2{5, 5}, CVector2{5, 5}, 100u, 0.5f, 0.5f);
    const auto stillSpeed = Make<actions::CMoveAction>(m_b, CVector2{5, 5}, 0.5f);
    const auto still2 = Make<actions::CMoveAction2>(m_b, CVector2{5, 5}, CVector2{5, 5}, 100u, 0.5f);
    const auto still2Speed = Make<actions::CMoveAction2>(m_b, CVector2{5, 5}, 0.5f, 0.5f);
    const auto rotate = Make<actions::CRotateAction>(m_a, 45, 0u);
    m_time.Step(10);
    // Plain pointers are enough here, because the variables above hold the references until the
    // test ends.
    const std::vector<CAction*> all = {fade.get(), fadePeriod.get(), scale.get(), widgetScale.get(), still.get(),
                                       stillSpeed.get(), still2.get(), still2Speed.get(), rotate.get()};
    for (CAction* action : all)
        action->Start(0);
    for (CAction* action : all)
        action->Update();
    // No time has passed since Start, so even a duration of 0 is not over, and the start values
    // show: alpha 0.25, and 100 x 0.5 = 50 for the widget.
    EXPECT_EQ(m_a->GetAlpha(), 0.25f) << "from until over";
    EXPECT_EQ(m_a->GetSize().x, 10.0f);
    EXPECT_EQ(m_widget->GetSize().x, 50.0f);
    // Three frames are needed: they fall 50, 100 and 150 ms after the start, and the moves of 100
    // ms are over only in the last one.
    for (int frame = 0; frame < 3; ++frame) {
        m_time.Step(50);
        for (CAction* action : all)
            action->Update();
        // Checked apart from the equality below so that a NaN is told from a merely wrong
        // position.
        EXPECT_FALSE(std::isnan(m_b->GetPosition().x) || std::isnan(m_b->GetPosition().y));
        EXPECT_EQ(m_b->GetPosition().x, 5.0f);
        EXPECT_EQ(m_b->GetPosition().y, 5.0f);
    }
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_TRUE(all[i]->IsFinished()) << i;
    EXPECT_EQ(m_a->GetAlpha(), 0.75f);
    EXPECT_EQ(m_b->GetAlpha(), 0.75f);
    EXPECT_EQ(m_a->GetSize().x, 30.0f);
    EXPECT_EQ(m_a->GetSize().y, 60.0f);
    EXPECT_EQ(m_widget->GetSize().x, 200.0f);
    EXPECT_EQ(m_widget->GetSize().y, 100.0f);
    EXPECT_FLOAT_EQ(m_a->GetAngle(), 0.7853982f);
}

} // namespace
} // namespace qe::test
