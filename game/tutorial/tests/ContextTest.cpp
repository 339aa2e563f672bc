/*
 * Drives CContext with hand-fed time steps and checks when queued callbacks run. Delayed callbacks
 * wait for the context's clock and counted ones for a number of Update calls, and the lists filled
 * by the lambdas show the order. The last test checks that binding a level sets the clock back to
 * zero.
 */
#include "game/tutorial/Context.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace game::tutorial {
namespace {

TEST(ContextTest, TimedCallbacksRunWhenDueInQueueOrder)
{
    CContext context;
    std::vector<std::string> calls;
    // Queued first but due last, so the expected order tells due time apart from queue order; the
    // two at 1.0 share a due time and keep their queue order.
    context.CallAfterTime(1.5f, [&] { calls.push_back("f"); });
    context.CallAfterTime(1.0f, [&] { calls.push_back("g1"); });
    context.CallAfterTime(1.0f, [&] { calls.push_back("g2"); });
    context.Update(0.5f);
    context.Update(0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"g1", "g2"}));
    context.Update(0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"g1", "g2", "f"}));
}

TEST(ContextTest, CountedCallbacksRunAtTheNextUpdate)
{
    CContext context;
    std::vector<int> calls;
    context.CallAfterFrames(1, [&] { calls.push_back(1); });
    // Counts 0 and 1 both fall due at the first update, lower count first.
    context.CallAfterFrames(0, [&] { calls.push_back(0); });
    context.CallAfterFrames(2, [&] { calls.push_back(2); });
    context.Update(0.0f);
    EXPECT_EQ(calls, (std::vector<int>{0, 1}));
    context.Update(0.0f);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));
}

TEST(ContextTest, CallbacksQueuedInAnUpdateWaitForTheNext)
{
    CContext context;
    int timed = 0;
    int counted = 0;
    std::function<void()> requeueTime = [&] {
        ++timed;
        context.CallAfterTime(0.0f, requeueTime);
    };
    std::function<void()> requeueFrame = [&] {
        ++counted;
        context.CallAfterFrames(0, requeueFrame);
    };
    context.CallAfterTime(0.0f, requeueTime);
    context.CallAfterFrames(0, requeueFrame);
    for (int update = 1; update <= 3; ++update) {
        context.Update(0.1f);
        EXPECT_EQ(timed, update);
        EXPECT_EQ(counted, update);
    }

    CContext other;
    int later = 0;
    int earlier = 0;
    other.CallAfterTime(1.0f, [&] {
        ++later;
        // Queued at clock 1.0 with delay -1, it is overdue at once, yet must wait for the next
        // update.
        other.CallAfterTime(-1.0f, [&] { ++earlier; });
    });
    other.Update(1.0f);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(earlier, 0);
    other.Update(0.0f);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(earlier, 1);
}

TEST(ContextTest, BindLevelRestartsTheClock)
{
    CContext context;
    context.Update(2.0f);
    context.BindLevel(nullptr);
    EXPECT_FLOAT_EQ(context.GetClock(), 0.0f);
    EXPECT_EQ(context.GetLevel(), nullptr);
}

} // namespace
} // namespace game::tutorial
