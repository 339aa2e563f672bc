// The PID controller on injected game time, and the point that two of them drive.
#include "engine/core/tests/SteppedTime.h"
#include "engine/misc/pid/Pid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using zj::misc::CPid;
using zj::misc::CPidParameters;
using zj::misc::CPidPoint;

TEST(Pid, OneStepAfter20MsFollowsTheLaw)
{
    zj::test::CScopedTimeManager time;
    CPid<float> pid({0.005f, 0.01f, 0.0f, 2.0f, 0, 0, 100}, 110, 10);
    time.Step(20);
    pid.Step(10);
    // Error 100 over 20 ms: 0.01 * 20 * 100 plus the start value 10 is 30, and 0.005 * 100 adds
    // 0.5 to the output only.
    EXPECT_FLOAT_EQ(pid.GetIntegral(), 30.0f);
    EXPECT_FLOAT_EQ(pid.GetOutput(), 30.5f);
    EXPECT_FALSE(pid.IsSettled());
}

TEST(Pid, AStepWithoutTimeDoesNothingAndALongStepIsCut)
{
    zj::test::CScopedTimeManager time;
    CPid<float> pid({0.0f, 0.01f, 0.0f, 0.0f, 0, 0, 50}, 110, 10);
    pid.Step(10);
    EXPECT_FLOAT_EQ(pid.GetOutput(), 10.0f);
    time.Step(400); // counted as 50 ms
    pid.Step(10);
    // This is 0.01 * 50 * 100 + 10; the uncut 400 ms would give 410.
    EXPECT_FLOAT_EQ(pid.GetOutput(), 60.0f);
    pid.Step(60); // the timer has not moved since
    EXPECT_FLOAT_EQ(pid.GetOutput(), 60.0f);
}

TEST(Pid, TheOutputIsHeldBetweenItsLimitsInEitherOrder)
{
    zj::test::CScopedTimeManager time;
    CPid<float> pid({1.0f, 0.0f, 0.0f, 0.0f, 25.0f, -5.0f, 100}, 110, 10);
    time.Step(10);
    pid.Step(10);
    // Without limits this would be 1 * 100 + 10 = 110.
    EXPECT_FLOAT_EQ(pid.GetOutput(), 25.0f);
}

TEST(Pid, TheDerivativeTermUsesTheTimeStep)
{
    zj::test::CScopedTimeManager time;
    CPid<float> pid({0.0f, 0.0f, 2.0f, 0.0f, 0, 0, 0}, 10, 0);
    time.Step(4);
    pid.Step(0); // error 10 from 0: 2 / 4 * 10 = 5 on top of the integral 0
    EXPECT_FLOAT_EQ(pid.GetOutput(), 5.0f);
}

TEST(Pid, ACopyRunsOnItsOwnTimer)
{
    zj::test::CScopedTimeManager time;
    auto pid = std::make_shared<CPid<float>>(CPidParameters{0.0f, 0.01f, 0.0f, 0.0f, 0, 0, 100}, 110, 10);
    time.Step(20);
    CPid<float> copy(*pid);
    pid.reset(); // the copy's timer must outlive the source
    copy.Step(10);
    // The 20 ms counted before the copy carry over with the cloned timer: 0.01 * 20 * 100 + 10 =
    // 30.
    EXPECT_FLOAT_EQ(copy.GetOutput(), 30.0f);
}

TEST(PidPoint, SettlesOntoItsTargetAndDropsItsControllers)
{
    zj::test::CScopedTimeManager time;
    CPidPoint point({0, 0}, {0.005f, 0.01f, 0.01f, 2.0f, 0, 0, 100});
    point.SetTarget({100, -50});
    EXPECT_TRUE(point.IsRunning());
    EXPECT_FLOAT_EQ(point.GetDestination().x, 100);
    int frames = 0;
    // The frame cap turns a controller that never settles into a failed assertion instead of an
    // endless loop.
    while (point.IsRunning() && frames++ < 1000) {
        time.Step(16);
        point.UpdatePids();
    }
    ASSERT_FALSE(point.IsRunning());
    // Exact comparison holds because a settled axis is assigned its target, not its last output.
    EXPECT_EQ(point.value.x, 100.0f);
    EXPECT_EQ(point.value.y, -50.0f);
    EXPECT_GT(frames, 2); // it moved there over several frames
}

TEST(PidPoint, StoppingLeavesTheValueWhereItIs)
{
    zj::test::CScopedTimeManager time;
    CPidPoint point({0, 0}, {0.005f, 0.01f, 0.01f, 2.0f, 0, 0, 100});
    point.SetTarget({100, 100});
    time.Step(16);
    point.UpdatePids();
    const zj::misc::CVector2 reached = point.value;
    // One 16 ms step from 0 with error 100 gives 16 + 0.5 + 0.0625 = 16.5625.
    EXPECT_GT(reached.x, 0);
    EXPECT_LT(reached.x, 100);
    point.StopPids();
    EXPECT_FALSE(point.IsRunning());
    // Without controllers the destination falls back to the current value, and the later update
    // finds nothing to step.
    EXPECT_EQ(point.GetDestination().x, reached.x);
    time.Step(16);
    point.UpdatePids();
    EXPECT_EQ(point.value.x, reached.x);
}

} // namespace
