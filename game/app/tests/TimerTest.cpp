/*
 * Drives the countdown, custom-clock and interval timers with hand-stepped time, so that each
 * expiry falls on a known frame. A countdown needs Restart first; then a frame is stepped and
 * Update takes in its time and may call the callback. CDtTimer follows the frame time, while
 * CCustomDtTimer follows the clock it was given. The timers advance only while an application is
 * installed, which the fixture provides and the one test outside it leaves out.
 */
#include "game/app/DtTimer.h"

#include "GameTestSupport.h"
#include "engine/core/Clock.h"
#include "engine/core/tests/SteppedTime.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace game::helpers {
namespace {

// Supplies the stepped time and an application, without which the timers stand still.
class TimerTest : public testing::Test {
protected:
    // One frame of ms, as the application's time manager reports it.
    void Frame(uint32_t ms) { time.Step(ms); }

    // Declared before the application, so it is created first and destroyed last.
    zj::test::CScopedTimeManager time;
    test::CScopedApplication application;
    int fired = 0;
};

TEST_F(TimerTest, NeverRestartedTimerDoesNotCountDown)
{
    CDtTimer timer(100);
    timer.SetCallback([this] { ++fired; });
    // The 600 ms in total would exhaust the 100 ms if the timer were running.
    for (int i = 0; i < 3; ++i) {
        Frame(200);
        timer.Update();
    }
    EXPECT_TRUE(timer.IsStopped());
    EXPECT_EQ(timer.GetRemaining(), 100);
    EXPECT_EQ(fired, 0);
}

TEST_F(TimerTest, RepeatingTimerFiresOnTheSecondFrameAndRestartsWhole)
{
    CDtTimer timer(1000);
    timer.SetRepeat(true);
    timer.SetCallback([this] { ++fired; });
    timer.Restart();
    Frame(600);
    timer.Update();
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(timer.GetRemaining(), 400);
    Frame(600);
    timer.Update();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timer.GetRemaining(), 1000); // the 200 ms overshoot is dropped
    EXPECT_FALSE(timer.IsStopped());
}

TEST_F(TimerTest, TimerWithoutRepeatStops)
{
    CDtTimer timer(500);
    timer.SetCallback([this] { ++fired; });
    timer.Restart();
    // Reaching zero exactly is enough to fire; no overshoot is needed.
    Frame(500);
    timer.Update();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(timer.IsStopped());
    Frame(500);
    timer.Update();
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, Progress)
{
    CDtTimer timer(1000);
    EXPECT_EQ(timer.GetProgress(), 1.0f); // stopped
    timer.Restart();
    EXPECT_EQ(timer.GetProgress(), 0.0f);
    Frame(250);
    timer.Update();
    EXPECT_EQ(timer.GetProgress(), 0.25f);
    // Stopping by hand at a quarter of the way also makes the progress 1, not the 0.25 reached so
    // far.
    timer.SetStopped(true);
    EXPECT_EQ(timer.GetProgress(), 1.0f);

    // A running timer of duration 0 divides by 1: its overshoot in milliseconds.
    CDtTimer zero(0);
    std::vector<float> seen;
    zero.SetRepeat(true);
    // The callback runs before the timer rewinds, so after 30 ms it still sees the overshoot, 30 /
    // 1 = 30.
    zero.SetCallback([&seen, &zero] { seen.push_back(zero.GetProgress()); });
    zero.Restart();
    EXPECT_EQ(zero.GetProgress(), 0.0f);
    Frame(30);
    zero.Update();
    Frame(0);
    zero.Update(); // a repeating zero duration fires on every update
    EXPECT_EQ(seen, (std::vector<float>{30.0f, 0.0f}));
}

TEST_F(TimerTest, DurationTakesEffectAtTheNextRestart)
{
    CDtTimer timer(1000);
    timer.Restart();
    // The running countdown keeps its 1000 ms, so 300 ms later 700 remain; the 200 is used only by
    // the second Restart.
    timer.SetDuration(200);
    EXPECT_EQ(timer.GetRemaining(), 1000);
    Frame(300);
    timer.Update();
    EXPECT_EQ(timer.GetRemaining(), 700);
    timer.Restart();
    EXPECT_EQ(timer.GetRemaining(), 200);
}

TEST_F(TimerTest, CustomTimerWithoutSourceNeverAdvances)
{
    // No time source is set, so the restarted timer has nothing to count.
    CCustomDtTimer timer(100);
    timer.SetCallback([this] { ++fired; });
    timer.Restart();
    for (int i = 0; i < 3; ++i) {
        Frame(500);
        timer.Update();
    }
    EXPECT_EQ(timer.GetRemaining(), 100);
    EXPECT_EQ(timer.GetElapsed(), 0);
    EXPECT_EQ(fired, 0);
}

TEST_F(TimerTest, CustomTimerCountsItsClockAndIgnoresTheFrameTime)
{
    zj::core::CClock* clock = time.Get().CreateClock(zj::core::CKeyStringStorage<88>(), nullptr);
    Frame(700); // the clock's time before the restart does not count
    CCustomDtTimer timer(1000);
    timer.SetTimeSource(clock);
    timer.SetCallback([this] { ++fired; });
    timer.Restart();
    clock->Pause(true);
    Frame(600); // frame time goes on, the paused clock does not
    timer.Update();
    EXPECT_EQ(timer.GetRemaining(), 1000);
    clock->Pause(false);
    Frame(600);
    timer.Update();
    // Only the 600 ms after the pause count: 1000 - 600 = 400. Had the paused frame counted, the
    // timer would have run out here.
    EXPECT_EQ(timer.GetRemaining(), 400);
    Frame(400);
    timer.Update();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(timer.IsStopped());
}

TEST_F(TimerTest, IntervalKeepsAnsweringTrueUntilReset)
{
    CIntervalTimer interval(1000);
    // The sums since the last reset are 600, 1200, 1200, 1500, then 300 and 1000 after the reset.
    // The last step shows that reaching the interval exactly counts as elapsed.
    const struct {
        uint32_t frame;
        bool reset;
        bool expected;
    } steps[] = {
        {600, false, false},
        {600, false, true},
        {0, false, true},
        {300, false, true},
        {300, true, false}, // Reset, then this frame's 300 ms
        {700, false, true},
    };
    for (const auto& step : steps) {
        Frame(step.frame);
        if (step.reset)
            interval.Reset();
        EXPECT_EQ(interval.Tick(), step.expected) << step.frame;
    }
}

// A plain TEST, because the fixture would install an application.
TEST(TimerWithoutApplicationTest, EveryTimerDoesNothing)
{
    zj::test::CScopedTimeManager time;
    ASSERT_EQ(zj::core::GetApplication(), nullptr);
    zj::core::CClock* clock = time.Get().CreateClock(zj::core::CKeyStringStorage<88>(), nullptr);
    int fired = 0;
    // The zero durations here and in the interval below would expire at once under an application,
    // so their silence shows that time is not taken in at all.
    CDtTimer zero(0);
    zero.SetRepeat(true);
    zero.SetCallback([&fired] { ++fired; });
    zero.Restart();
    CCustomDtTimer custom(100);
    custom.SetTimeSource(clock);
    custom.SetCallback([&fired] { ++fired; });
    custom.Restart();
    CIntervalTimer interval(0);
    time.Step(500);
    zero.Update();
    custom.Update();
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(zero.GetElapsed(), 0);
    EXPECT_EQ(custom.GetRemaining(), 100);
    EXPECT_FALSE(interval.Tick());
}

// A duration at the bottom of int counts down without overflowing: it has run out.
TEST_F(TimerTest, ADurationAtTheBottomOfIntRunsOutAtOnceWithoutOverflow)
{
    // Subtracting the 200 ms frame directly would go below INT_MIN, which is undefined for int and
    // in practice often wraps to a large positive remainder, so the timer would seem far from
    // done.
    CDtTimer timer(INT_MIN);
    timer.SetCallback([this] { ++fired; });
    timer.Restart();
    Frame(200);
    timer.Update();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(timer.IsStopped());
    EXPECT_EQ(timer.GetRemaining(), INT_MIN);
}

} // namespace
} // namespace game::helpers
