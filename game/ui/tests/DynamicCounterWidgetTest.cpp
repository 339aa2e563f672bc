// The counting label's steps towards its target, its layout speed and the wide numbers
// of its step.
#include "UiTestSupport.h"

#include "engine/core/SettingsGroup.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "game/ui/DynamicCounterWidget.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace game {
namespace {

// A counter loaded from a layout with the given attributes.
void LoadCounter(CDynamicCounterWidget& counter, const std::string& attributes)
{
    const zj::gui::test::CLayout layout("<dynamic_counter_widget text='x' " + attributes + "/>");
    counter.Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
}

void Updates(CDynamicCounterWidget& counter, int count)
{
    for (int i = 0; i < count; ++i)
        counter.Update();
}

TEST(DynamicCounterWidgetTest, EveryFourthUpdateTakesOneStep)
{
    CDynamicCounterWidget counter;
    counter.SetValue(3, false);
    EXPECT_EQ(counter.GetText(), u"");
    std::vector<std::u16string> texts;
    for (int i = 0; i < 16; ++i) {
        counter.Update();
        texts.push_back(counter.GetText());
    }
    const std::vector<std::u16string> expected = {u"", u"", u"", u"1", u"1", u"1", u"1", u"2", u"2", u"2", u"2", u"3",
        u"3", u"3", u"3", u"3"};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(counter.GetShown(), 3);
}

// The first step from 0 (or from 100 down) by target and "speed" (absent: 1).
TEST(DynamicCounterWidgetTest, TheStepIsAThirdOfTheDistanceTimesTheSpeedWithinItsLimits)
{
    const struct {
        const char* speed;
        int32_t from;
        int32_t target;
        int32_t shown;
    } cases[] = {
        {nullptr, 0, 100, 33},
        {"1", 0, 100, 33},
        {"2", 0, 100, 65},
        {"1", 100, 0, 67},
        {"1", 0, -100, -33},
        {"1", 0, 100000, 10000},
        {"1", 0, 3, 1},
        // The step is at least 1 whatever the speed.
        {"0", 0, 100, 1},
        {"-5", 0, 100, 1},
        {"", 0, 100, 1},
        // A step larger than the distance stops at the target.
        {"4", 0, 3, 3},
        {"1e30", 0, 7, 7},
        // The step is at most 10000; a huge speed must not overflow it.
        {"1e30", 0, 100000, 10000},
        {"1e30", 0, INT_MAX, 10000},
        {"1e30", INT_MIN, INT_MAX, INT_MIN + 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.speed ? c.speed : "(none)") << " " << c.from << " -> " << c.target);
        CDynamicCounterWidget counter;
        LoadCounter(counter, c.speed ? std::string("speed='") + c.speed + "'" : "");
        counter.SetValue(c.from, true);
        counter.SetValue(c.target, false);
        Updates(counter, 4);
        EXPECT_EQ(counter.GetShown(), c.shown);
    }
}

// The distance between the extremes does not fit 32 bits; each way the step is the
// largest one, and the end is reached without passing it.
TEST(DynamicCounterWidgetTest, FarApartNumbersStepByTheLargestStep)
{
    const struct {
        int32_t from;
        int32_t target;
        int32_t first;
    } cases[] = {{INT_MIN, INT_MAX, INT_MIN + 10000}, {INT_MAX, INT_MIN, INT_MAX - 10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        CDynamicCounterWidget counter;
        counter.SetValue(c.from, true);
        counter.SetValue(c.target, false);
        Updates(counter, 4);
        EXPECT_EQ(counter.GetShown(), c.first);
        // Near the far end the counter lands exactly on it.
        counter.SetValue(c.target > 0 ? c.target - 25000 : c.target + 25000, true);
        counter.SetValue(c.target, false);
        for (int step = 0; step < 100 && counter.GetShown() != c.target; ++step)
            Updates(counter, 4);
        EXPECT_EQ(counter.GetShown(), c.target);
    }
}

TEST(DynamicCounterWidgetTest, TheStepOfAnUnusableSpeedIsLimited)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ(CountTowards(0, 100, nan), 1);
    EXPECT_EQ(CountTowards(0, -100, nan), -1);
    EXPECT_EQ(CountTowards(0, 100000, infinity), 10000);
    EXPECT_EQ(CountTowards(0, 100000, -infinity), 1);
    EXPECT_EQ(CountTowards(INT_MIN, INT_MAX, 3e38f), INT_MIN + 10000);
    EXPECT_EQ(CountTowards(INT_MAX, INT_MIN, 3e38f), INT_MAX - 10000);
    EXPECT_EQ(CountTowards(5, 5, 1), 5);
}

// Every step moves towards the target, and the last one lands on it.
TEST(DynamicCounterWidgetTest, TheCounterNeverPassesItsTarget)
{
    for (const int32_t target : {100000, -100000, 37}) {
        SCOPED_TRACE(target);
        CDynamicCounterWidget counter;
        counter.SetValue(target, false);
        int32_t last = 0;
        for (int step = 0; step < 200 && counter.GetShown() != target; ++step) {
            Updates(counter, 4);
            const int32_t shown = counter.GetShown();
            EXPECT_GT(std::abs(static_cast<int64_t>(shown)), std::abs(static_cast<int64_t>(last)));
            EXPECT_LE(std::abs(static_cast<int64_t>(shown)), std::abs(static_cast<int64_t>(target)));
            last = shown;
        }
        EXPECT_EQ(counter.GetShown(), target);
    }
}

TEST(DynamicCounterWidgetTest, AnImmediateValueShowsAtOnceAndStaysStill)
{
    CDynamicCounterWidget counter;
    counter.SetValue(50, false);
    Updates(counter, 2);
    counter.SetValue(1234, true);
    EXPECT_EQ(counter.GetText(), u"1 234");
    EXPECT_EQ(counter.GetShown(), 1234);
    EXPECT_EQ(counter.GetTarget(), 1234);
    Updates(counter, 20);
    EXPECT_EQ(counter.GetText(), u"1 234");
    EXPECT_EQ(counter.GetShown(), 1234);
}

using DynamicCounterHostTest = ui::test::CUiTest;

// Load replaces the layout's text with the shown number, grouped with the label's
// separator (the application's here).
TEST_F(DynamicCounterHostTest, LoadShowsTheShownNumberWithTheLabelsSeparator)
{
    SetSettings("thousand_separator=\".\"");
    Start();
    CDynamicCounterWidget fresh;
    LoadCounter(fresh, "speed='3'");
    EXPECT_EQ(fresh.GetText(), u"0");
    EXPECT_EQ(fresh.GetSpeed(), 3.0f);

    CDynamicCounterWidget counter;
    counter.SetValue(1234567, true);
    counter.SetValue(5, false);
    LoadCounter(counter, "");
    EXPECT_EQ(counter.GetText(), u"1.234.567");
    EXPECT_EQ(counter.GetSpeed(), 1.0f);
    EXPECT_EQ(counter.GetTarget(), 5);
    const zj::misc::CRefPtr<zj::gui::CBaseWidget> copy(counter.Clone());
    const auto* copied = dynamic_cast<CDynamicCounterWidget*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetShown(), 1234567);
}

// Through the host's frames: the counter is updated as a child of the root window.
TEST_F(DynamicCounterHostTest, TheHostsFramesMoveTheCounter)
{
    Start();
    zj::misc::CRefPtr<CDynamicCounterWidget> counter(new CDynamicCounterWidget);
    root->AddChild(counter);
    counter->SetValue(3, false);
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_EQ(counter->GetText(), u"1");
}

} // namespace
} // namespace game
