/*
 * Tests the frame pacer without letting real time decide the outcome. CTickGate takes the place of
 * the sleep function: the pacing thread records its interval there and blocks, and the test
 * chooses how many sleeps may end. The tick tests set a rate, wait for a given sleep to begin and
 * then read the signals through WaitForFrame. The priority test passes its own callback, which
 * inspects the pacing thread from inside, and the last test calls the process-wide limiter with no
 * rate set.
 */
#include "engine/mt/FrameLimiter.h"

#include "engine/mt/tests/Latches.h"

#include <gtest/gtest.h>

#include <ostream>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using zj::mt::CFramePacer;
using zj::mt::testing::kGiveUpAfter;

// Stands in for sleeping: each sleep records its interval and lasts until the test
// lets one tick pass (or opens the gate for good).
class CTickGate {
public:
    void Sleep(uint32_t milliseconds)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Recorded before blocking, so WaitForSleep can see a sleep that has begun but not ended.
        m_intervals.push_back(milliseconds);
        m_changed.notify_all();
        // Releases are counted, not just notified, so one given before the sleep starts is kept.
        // After ReleaseTicks(2), sleeps one and two pass (2 > 0, 2 > 1) and the third blocks (2 >
        // 2 is false).
        m_changed.wait(lock, [&] { return m_open || m_released > m_finished; });
        ++m_finished;
    }
    void ReleaseTicks(int count)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released += count;
        }
        m_changed.notify_all();
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    // Waits until the pacing thread has begun its count-th sleep, so every earlier tick
    // has been signalled.
    bool WaitForSleep(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kGiveUpAfter, [&] { return m_intervals.size() >= count; });
    }
    std::vector<uint32_t> Intervals()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_intervals;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<uint32_t> m_intervals;
    int m_released = 0;
    int m_finished = 0;
    bool m_open = false;
};

class FramePacer : public ::testing::Test {
protected:
    ~FramePacer() override
    {
        // The pacing thread may be blocked in Sleep, which has no time bound, and stopping joins
        // that thread. Opening the gate first lets the join finish.
        gate.Open();
        pacer.SetFps(0);
    }

    // Declared before the pacer so that it is destroyed after it: the pacing thread calls into the
    // gate.
    CTickGate gate;
    CFramePacer pacer{[this](uint32_t milliseconds) { gate.Sleep(milliseconds); }};
};

TEST_F(FramePacer, WithoutALimiterTheWaitReturnsAtOnce)
{
    EXPECT_FALSE(pacer.IsRunning());
    EXPECT_TRUE(pacer.WaitForFrame()); // no limit, and still no block
}

TEST_F(FramePacer, SixtyFramesSleepSixteenMillisecondsAndSignalOncePerTick)
{
    pacer.SetFps(60);
    ASSERT_TRUE(gate.WaitForSleep(1));
    EXPECT_EQ(pacer.GetInterval(), 16);
    EXPECT_FALSE(pacer.WaitForFrame(0)); // the first tick has not passed

    gate.ReleaseTicks(1);
    // The second sleep begins only after the first tick was signalled, so the zero-length waits
    // below have a fixed answer: the first takes the signal, the second finds none.
    ASSERT_TRUE(gate.WaitForSleep(2));
    EXPECT_TRUE(pacer.WaitForFrame(0));
    EXPECT_FALSE(pacer.WaitForFrame(0));

    gate.ReleaseTicks(1);
    ASSERT_TRUE(gate.WaitForSleep(3));
    EXPECT_TRUE(pacer.WaitForFrame());
    EXPECT_EQ(gate.Intervals(), (std::vector<uint32_t>{16, 16, 16}));
}

// What the pacing thread finds out about itself; policy and couldGoLower start at values that the
// checks reject.
struct CScheduling {
    int policy = -1;
    int nice = 0;
    bool couldGoLower = true;
};

// The pacing thread runs in the normal class at the lowest nice value allowed, never real time.
TEST(FramePacerPriority, ThePacingThreadTakesTheHighestNormalPriority)
{
    std::mutex mutex;
    std::condition_variable seen;
    std::optional<CScheduling> scheduling;
    // Runs on the pacing thread in place of the sleep, so the calls below read that thread's own
    // settings. The captured locals are declared before the pacer and outlive it, even when an
    // ASSERT returns early.
    CFramePacer pacer([&](uint32_t) {
        std::lock_guard<std::mutex> lock(mutex);
        if (scheduling)
            return;
        CScheduling found;
        // Linux keeps a nice value per thread, so PRIO_PROCESS with a thread id addresses this
        // thread alone.
        const auto self = static_cast<id_t>(gettid());
        found.policy = sched_getscheduler(0);
        found.nice = getpriority(PRIO_PROCESS, self);
        // Tries one step lower: success means that the thread had not reached the lowest value
        // allowed. At -20, the floor, the call is skipped and the answer is false.
        found.couldGoLower = found.nice > -20 && setpriority(PRIO_PROCESS, self, found.nice - 1) == 0;
        scheduling = found;
        seen.notify_all();
    });
    pacer.SetFps(1000);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(seen.wait_for(lock, kGiveUpAfter, [&] { return scheduling.has_value(); }));
    }
    // Ends the pacing thread, so the result can be read below without the lock.
    pacer.SetFps(0);
    EXPECT_EQ(scheduling->policy, SCHED_OTHER);
    EXPECT_LE(scheduling->nice, getpriority(PRIO_PROCESS, 0));
    EXPECT_FALSE(scheduling->couldGoLower) << "nice " << scheduling->nice;
}

TEST_F(FramePacer, TwoMissedTicksLeaveOneSignal)
{
    pacer.SetFps(60);
    gate.ReleaseTicks(2);
    // The third sleep proves that both ticks were signalled, yet only one wait succeeds, because
    // signals do not add up.
    ASSERT_TRUE(gate.WaitForSleep(3));
    EXPECT_TRUE(pacer.WaitForFrame(0));
    EXPECT_FALSE(pacer.WaitForFrame(0));
}

TEST_F(FramePacer, ANewRateTakesEffectOnTheNextSleep)
{
    pacer.SetFps(60);
    ASSERT_TRUE(gate.WaitForSleep(1));
    // The first sleep is already recorded with 1000 / 60 = 16; the second picks up 1000 / 25 = 40.
    pacer.SetFps(25);
    EXPECT_TRUE(pacer.IsRunning());
    gate.ReleaseTicks(1);
    ASSERT_TRUE(gate.WaitForSleep(2));
    EXPECT_EQ(gate.Intervals(), (std::vector<uint32_t>{16, 40}));
}

// Rates that stop the limiter: 0, a negative rate and one above 1000 (interval 0).
class FramePacerStops : public FramePacer, public ::testing::WithParamInterface<int> {};

TEST_P(FramePacerStops, StoppingJoinsTheThreadAndASecondStopDoesNothing)
{
    pacer.SetFps(60);
    ASSERT_TRUE(gate.WaitForSleep(1));
    gate.Open();
    pacer.SetFps(GetParam());
    EXPECT_FALSE(pacer.IsRunning());
    EXPECT_EQ(pacer.GetInterval(), 0);
    const size_t sleeps = gate.Intervals().size();
    EXPECT_TRUE(pacer.WaitForFrame()); // no event any more: at once
    pacer.SetFps(GetParam());
    EXPECT_FALSE(pacer.IsRunning());
    EXPECT_EQ(gate.Intervals().size(), sleeps); // the thread has ended: no more sleeps

    pacer.SetFps(50); // and it can start again
    // The old count plus one can only be reached by a sleep of the restarted thread, whose
    // interval is 1000 / 50 = 20.
    ASSERT_TRUE(gate.WaitForSleep(sleeps + 1));
    EXPECT_EQ(gate.Intervals().back(), 20u);
}

INSTANTIATE_TEST_SUITE_P(Table, FramePacerStops, ::testing::Values(0, -5, 2000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Test names may not contain a minus sign, so -5 becomes "Minus5".
                             return info.param < 0 ? "Minus" + std::to_string(-info.param) : std::to_string(info.param);
                         });

struct IntervalCase {
    int fps;
    int32_t interval;
};

// Names the row in test output (the default would print its bytes).
void PrintTo(const IntervalCase& c, std::ostream* out)
{
    *out << "fps " << c.fps;
}

class FramePacerRates : public FramePacer, public ::testing::WithParamInterface<IntervalCase> {};

// The division drops the remainder: 1000 / 30 gives 33, and 1000 / 1001 gives 0, which like a rate
// of zero or below means no limiter thread.
TEST_P(FramePacerRates, IntervalIsAThousandDividedByTheRate)
{
    pacer.SetFps(GetParam().fps);
    EXPECT_EQ(pacer.GetInterval(), GetParam().interval);
    EXPECT_EQ(pacer.IsRunning(), GetParam().interval != 0);
}

INSTANTIATE_TEST_SUITE_P(Table, FramePacerRates,
                         ::testing::Values(IntervalCase{60, 16}, IntervalCase{30, 33}, IntervalCase{1000, 1},
                                           IntervalCase{1001, 0}, IntervalCase{0, 0}, IntervalCase{-5, 0}),
                         [](const ::testing::TestParamInfo<IntervalCase>& info) {
                             const int fps = info.param.fps;
                             return (fps < 0 ? "Minus" + std::to_string(-fps) : std::to_string(fps)) + "Fps";
                         });

TEST(FrameLimiter, TheProcessLimiterIsOffUntilARateIsSet)
{
    zj::mt::CFrameLimiter::WaitForFrame(); // returns at once
    zj::mt::SetFrameLimit(0);
    zj::mt::CFrameLimiter::Stop();
    zj::mt::CFrameLimiter::WaitForFrame();
}

} // namespace
