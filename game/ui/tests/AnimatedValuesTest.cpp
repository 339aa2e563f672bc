/*
 * Steps the button animations and the delayed ramp by hand and compares their values with numbers
 * worked out from the parameters. The objects take elapsed time through Step and keep their own
 * clock, so no host or real time is involved. Bounce settings come from a JSON entry or, for the
 * default constructor, from an effects file that the test writes and removes.
 */
#include "game/app/Value.h"
#include "game/ui/AnimatedValues.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace game {
namespace {

Value Entry(const std::string& json)
{
    return Value::FromJson(json);
}

TEST(ButtonBounceTest, TheBinarysEffectsFileGivesTheBounce)
{
    ui::test::WriteEffectsConfig();
    ButtonBounce bounce;
    // The file is needed only while the constructor runs; the later steps work from what was read.
    ui::test::RemoveEffectsConfig();
    EXPECT_FLOAT_EQ(bounce.GetXAmplitude(), 0.05f);
    bounce.Step(0.5f);
    // The axes move against each other: x is 1 + 0.05 while y is 1 - 0.05.
    EXPECT_NEAR(bounce.GetXFactor(), 1.05, 1e-6);
    EXPECT_NEAR(bounce.GetYFactor(), 0.95, 1e-6);
}

TEST(ButtonBounceTest, EachPeriodStartsAgainFromZero)
{
    ButtonBounce bounce(Entry(R"({"time": 2, "scale_percent": 5})"));
    // 2.1 is past the period of 2. The phase returns to 0 and the surplus 0.1 is not carried over.
    bounce.Step(2.1f);
    EXPECT_NEAR(bounce.GetPhase(), 0.0, 1e-3);
    EXPECT_NEAR(bounce.GetXFactor(), 1.0, 1e-3);
    EXPECT_NEAR(bounce.GetYFactor(), 1.0, 1e-3);
}

TEST(ButtonBounceTest, OnlyIntegerPixelAmplitudesTurnPixelModeOn)
{
    struct Case {
        const char* json;
        bool pixelMode;
        float x;
        float y;
    };
    // For a size of 60 by 40, 3 pixels give 3 / 60 = 0.05 and 6 pixels give 6 / 40 = 0.15. Written
    // as 3.0 and 6.0 the values do not count as integers, so 5 percent applies to both axes. A
    // missing x counts as 0 pixels.
    const Case cases[] = {
        {R"({"time": 2, "scale_percent": 5, "scale_pixels_x": 3, "scale_pixels_y": 6})", true, 0.05f, 0.15f},
        {R"({"time": 2, "scale_percent": 5, "scale_pixels_x": 3.0, "scale_pixels_y": 6.0})", false, 0.05f, 0.05f},
        {R"({"time": 2, "scale_percent": 5, "scale_pixels_y": 6})", true, 0.0f, 0.15f},
    };
    for (const Case& c : cases) {
        ButtonBounce bounce(Entry(c.json));
        bounce.UpdateForSize(60, 40);
        EXPECT_EQ(bounce.IsPixelMode(), c.pixelMode) << c.json;
        EXPECT_NEAR(bounce.GetXAmplitude(), c.x, 1e-6) << c.json;
        EXPECT_NEAR(bounce.GetYAmplitude(), c.y, 1e-6) << c.json;
    }
}

TEST(ButtonBounceTest, BounceParamsReadWithOrWithoutBraces)
{
    struct Case {
        const char* text;
        int x;
        int y;
    };
    // A missing second number and text that is not a number both read as 0, and the other number
    // is still taken.
    const Case cases[] = {{"{4;8}", 4, 8}, {"4;8", 4, 8}, {"4", 4, 0}, {"", 0, 0}, {"{x;9}", 0, 9}};
    for (const Case& c : cases) {
        ButtonBounce bounce(Entry(R"({"time": 1, "scale_percent": 0})"));
        bounce.LoadPixelAmplitudes(c.text);
        EXPECT_TRUE(bounce.IsPixelMode());
        EXPECT_EQ(bounce.GetXPixels(), c.x) << c.text;
        EXPECT_EQ(bounce.GetYPixels(), c.y) << c.text;
    }
}

TEST(ButtonBounceTest, NoPeriodOrNoSizeKeepsTheFactorsAtOne)
{
    ButtonBounce nullEntry{Value()};
    // Pixel amplitudes are divided by the size, so a size of 0 would give infinity without a
    // guard; the null entry has no period to divide by.
    ButtonBounce noWidth(Entry(R"({"time": 2, "scale_percent": 5})"));
    noWidth.LoadPixelAmplitudes("4;8");
    noWidth.UpdateForSize(0, 0);
    for (ButtonBounce* bounce : {&nullEntry, &noWidth}) {
        for (int i = 0; i < 7; ++i) {
            bounce->Step(0.3f);
            EXPECT_FLOAT_EQ(bounce->GetXFactor(), 1.0f);
            EXPECT_FLOAT_EQ(bounce->GetYFactor(), 1.0f);
        }
    }
}

TEST(ButtonPulseTest, PeaksAtHalfTimeAndReturns)
{
    // The first number is y's growth in percent and the second x's shrinkage: at the peak y is 1.1
    // and x is 0.8, and halfway there 1.05 and 0.9.
    ButtonPulse pulse(10, 20, 0, 1);
    pulse.Step(0.25f);
    EXPECT_NEAR(pulse.GetYFactor(), 1.05, 1e-6);
    EXPECT_FALSE(pulse.IsFinished());
    pulse.Step(0.25f);
    EXPECT_NEAR(pulse.GetYFactor(), 1.1, 1e-6);
    EXPECT_NEAR(pulse.GetXFactor(), 0.8, 1e-6);
    pulse.Step(0.25f);
    EXPECT_NEAR(pulse.GetYFactor(), 1.05, 1e-6);
    EXPECT_NEAR(pulse.GetXFactor(), 0.9, 1e-6);
    // The clock would be at 1.15, past the duration of 1, so the pulse must stop at its end and
    // stay at 1 on further steps.
    pulse.Step(0.4f);
    EXPECT_NEAR(pulse.GetYFactor(), 1.0, 1e-6);
    EXPECT_NEAR(pulse.GetXFactor(), 1.0, 1e-6);
    EXPECT_TRUE(pulse.IsFinished());
    pulse.Step(0.5f);
    EXPECT_NEAR(pulse.GetYFactor(), 1.0, 1e-6);
}

TEST(ButtonPulseTest, StartedAtHalfTimeRunsOnlyTheSecondHalf)
{
    // The clock begins at 0.5 of a duration of 1, so two steps of 0.25 finish the run.
    ButtonPulse pulse(10, 20, 0.5f, 1);
    pulse.Step(0.25f);
    EXPECT_NEAR(pulse.GetYFactor(), 1.05, 1e-6);
    EXPECT_NEAR(pulse.GetXFactor(), 0.9, 1e-6);
    pulse.Step(0.25f);
    EXPECT_NEAR(pulse.GetYFactor(), 1.1, 1e-6);
    EXPECT_TRUE(pulse.IsFinished());
}

TEST(ButtonPressScaleTest, BouncesFromStartToTargetAndHolds)
{
    ButtonPressScale scale(0.8f, 1.0f, 0, 0.3f);
    // The 40 steps of 0.01 run to 0.4. The duration of 0.3 is over at step 30, so the rest check
    // that the target is held, and the bounds catch any overshoot.
    for (int i = 1; i <= 40; ++i) {
        scale.Step(0.01f);
        EXPECT_GE(scale.GetValue(), 0.8f - 1e-6f) << i;
        EXPECT_LE(scale.GetValue(), 1.0f + 1e-6f) << i;
        if (i >= 30) {
            EXPECT_NEAR(scale.GetValue(), 1.0, 1e-6) << i;
        }
    }
}

TEST(ButtonPressScaleTest, NoDurationGivesTheTargetAtOnce)
{
    for (float duration : {0.0f, -1.0f}) {
        ButtonPressScale scale(0.8f, 1.0f, 0, duration);
        // Before the first step the value is 0, not the start of 0.8, so a caller has to step once
        // before using it.
        EXPECT_EQ(scale.GetValue(), 0.0f);
        scale.Step(0.016f);
        EXPECT_EQ(scale.GetValue(), 1.0f) << duration;
    }
}

TEST(DelayedRampTest, WaitsRisesAndHolds)
{
    struct Step {
        float clock;
        float value;
        bool finished;
    };
    // The delay of 1 and the duration of 2 put the halfway value 0.5 at clock 2 and the end value
    // at 3. IsFinished is still false at 4 and true at 5, so reaching the end value is not the
    // same as being finished.
    const Step steps[] = {{0.5f, 0, false}, {1, 0, false}, {2, 0.5f, false}, {3, 1, false}, {4, 1, false},
        {5, 1, true}, {6, 1, true}};
    DelayedRamp ramp(0, 1, 1, 2);
    float clock = 0;
    for (const Step& s : steps) {
        // The table holds absolute times, while Step takes the time since the last call.
        const float value = ramp.Step(s.clock - clock);
        clock = s.clock;
        EXPECT_NEAR(value, s.value, 1e-6) << s.clock;
        EXPECT_EQ(ramp.IsFinished(), s.finished) << s.clock;
    }
}

TEST(DelayedRampTest, NoDurationGivesTheEndOnceTheDelayHasPassed)
{
    DelayedRamp ramp(0, 1, 1, 0);
    EXPECT_EQ(ramp.Step(0.5f), 0.0f);
    // The two halves add up to the delay of 1 exactly, and the value jumps straight to the end.
    EXPECT_EQ(ramp.Step(0.5f), 1.0f);
    EXPECT_TRUE(ramp.IsFinished());
    EXPECT_EQ(ramp.Step(0.5f), 1.0f);
}

} // namespace
} // namespace game
