/*
 * Checks CCountdownLabel, which counts milliseconds down by the frame time and shows whole seconds
 * on a label. Each test steps a controlled clock, calls Update() and then reads the remaining
 * time, the label's text or the number of calls to the on-zero function. The fixture supplies an
 * application, without which Update() does nothing, as the last test shows.
 */
#include "game/app/CountdownLabel.h"

#include "GameTestSupport.h"
#include "engine/core/TextConversion.h"
#include "engine/core/tests/SteppedTime.h"
#include "engine/gui/LabelWidget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace game::helpers {
namespace {

using LabelPtr = zj::misc::CRefPtr<zj::gui::CLabelWidget>;

std::string TextOf(const LabelPtr& label)
{
    return zj::core::WideToUtf8(label->GetText());
}

class CountdownLabelTest : public testing::Test {
protected:
    // Members are destroyed in reverse order, so the label goes before the application and the
    // clock.
    zj::test::CScopedTimeManager time;
    test::CScopedApplication application;
    LabelPtr label{new zj::gui::CLabelWidget()};
    int calls = 0;
};

TEST_F(CountdownLabelTest, ShowsWholeSeconds)
{
    const struct {
        unsigned int milliseconds;
        const char* shown;
    } cases[] = {
        {0, "00:00"},
        {999, "00:00"},
        {1000, "00:01"},
        {59999, "00:59"},
        {90000, "01:30"},
        {3600000, "01:00:00"},
        {3725000, "01:02:05"},
    };
    // The constructor writes the text, so no Update() is needed. Part seconds are cut off, and
    // hours appear from 3600 s on: 3725 s is 1 h, 2 min and 5 s.
    for (const auto& c : cases) {
        CCountdownLabel countdown(label, c.milliseconds, nullptr);
        EXPECT_EQ(TextOf(label), c.shown) << c.milliseconds;
    }
}

TEST_F(CountdownLabelTest, CountsDownByTheFrameTimeAndWritesOnlyWhenTheSecondsChange)
{
    CCountdownLabel countdown(label, 2500, nullptr);
    EXPECT_EQ(TextOf(label), "00:02");
    // A text of the test's own shows whether the countdown wrote.
    label->AssignText(u"mark");
    const struct {
        uint32_t frame;
        unsigned int remaining;
        const char* shown;
    } steps[] = {
        {400, 2100, "mark"},  // still 2 s: nothing written
        {200, 1900, "00:01"},
        {0, 1900, "mark"},
        {899, 1001, "mark"},
        {1, 1000, "mark"},    // 1 s as before
        {1, 999, "00:00"},
        {5000, 0, "mark"},    // below 0 counts as 0, and 0 s were already shown
    };
    for (const auto& step : steps) {
        time.Step(step.frame);
        countdown.Update();
        EXPECT_EQ(countdown.GetRemaining(), step.remaining) << step.frame;
        EXPECT_EQ(TextOf(label), step.shown) << step.frame;
        // Puts the mark back after every step, so each row tells by itself whether that one update
        // wrote to the label.
        label->AssignText(u"mark");
    }
}

TEST_F(CountdownLabelTest, OnZeroRunsOnEveryUpdateAtZero)
{
    CCountdownLabel countdown(label, 100, [this] { ++calls; });
    const struct {
        uint32_t frame;
        int calls;
    } steps[] = {{60, 0}, {60, 1}, {0, 2}, {500, 3}};
    // 100 - 60 leaves 40 and no call; the next 60 reaches zero and calls. Later updates call
    // again, even with a frame of 0, so a function that must run once has to discard the
    // countdown.
    for (const auto& step : steps) {
        time.Step(step.frame);
        countdown.Update();
        EXPECT_EQ(calls, step.calls);
    }
}

TEST_F(CountdownLabelTest, OnZeroMayDiscardItsOwnCountdown)
{
    std::unique_ptr<CCountdownLabel> countdown;
    // The function reads state of its own after destroying the countdown that holds it.
    auto captured = std::make_shared<std::vector<int>>(64, 7);
    countdown = std::make_unique<CCountdownLabel>(label, 10, [this, captured, &countdown] {
        countdown.reset();
        calls += (*captured)[63];
    });
    // Leaves the stored function as the sole owner of the vector. If resetting the countdown
    // destroyed the function while it runs, the read of element 63 would touch freed memory.
    captured.reset();
    time.Step(20);
    countdown->Update();
    EXPECT_EQ(countdown, nullptr);
    EXPECT_EQ(calls, 7);
    EXPECT_EQ(TextOf(label), "00:00");
}

TEST_F(CountdownLabelTest, WithoutALabelItStillCounts)
{
    CCountdownLabel countdown(nullptr, 50, [this] { ++calls; });
    time.Step(50);
    countdown.Update();
    EXPECT_EQ(countdown.GetRemaining(), 0u);
    EXPECT_EQ(calls, 1);
}

TEST(CountdownWithoutApplicationTest, DoesNothing)
{
    zj::test::CScopedTimeManager time;
    // The fixture isn't used here, and an application still alive from elsewhere would make the
    // checks below meaningless.
    ASSERT_EQ(zj::core::GetApplication(), nullptr);
    LabelPtr label(new zj::gui::CLabelWidget());
    int calls = 0;
    // Starts at zero, where an update with an application would call the function at once.
    CCountdownLabel countdown(label, 0, [&calls] { ++calls; });
    label->AssignText(u"mark");
    time.Step(100);
    countdown.Update();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(TextOf(label), "mark");
}

} // namespace
} // namespace game::helpers
