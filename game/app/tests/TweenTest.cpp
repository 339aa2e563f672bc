/*
 * Checks the easing curves against independent double-precision formulas, then the Tweener that
 * uses them to animate floats. The formulas take the elapsed time t, start b, change c and
 * duration d, and sit in a table whose row order must match the easing indices. The tweener tests
 * describe a tween in a TweenerParam, add it, and call Update with a growing time. The tweener
 * writes through raw pointers to the test's floats, so these must outlive the updates. The first
 * Update sets the time base, so in milliseconds it advances a tween by 0.
 */
#include "game/app/Tweener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace game::fx::tween {
namespace {

// The easing equations in double precision, written from their definitions; ours keep
// float precision, so they agree within kTolerance for values around 10..60.
constexpr double kTolerance = 2e-4;
constexpr double kPi = 3.14159265358979323846;

using Reference = double (*)(double t, double b, double c, double d);

// Raises the elapsed fraction to the power n and scales it by the change: for n = 2, a quarter of
// the time gives 1/16 of the change.
double PowerIn(double t, double b, double c, double d, int n)
{
    return c * std::pow(t / d, n) + b;
}
double PowerOut(double t, double b, double c, double d, int n)
{
    // 1 - (1 - x)^n, which is the same for odd and even powers.
    return c * (1 - std::pow(1 - t / d, n)) + b;
}
double PowerInOut(double t, double b, double c, double d, int n)
{
    const double x = t / d;
    return x < 0.5 ? c * std::pow(2 * x, n) / 2 + b : c * (1 - std::pow(2 - 2 * x, n) / 2) + b;
}

// Four parabolas of equal curvature, each touching 1 at its ends. As 7.5625 is 2.75 squared, the
// first reaches 1 at u = 1 / 2.75.
double BounceOut(double t, double b, double c, double d)
{
    double u = t / d;
    double v;
    if (u < 1 / 2.75) {
        v = 7.5625 * u * u;
    } else if (u < 2 / 2.75) {
        // Moves the origin to this arc's lowest point, whose height is the constant added below.
        // At u = 2 / 2.75 this gives 0.5^2 + 0.75 = 1, so it meets the next arc without a jump.
        u -= 1.5 / 2.75;
        v = 7.5625 * u * u + 0.75;
    } else if (u < 2.5 / 2.75) {
        u -= 2.25 / 2.75;
        v = 7.5625 * u * u + 0.9375;
    } else {
        // The last arc ends at u = 1 with 0.125^2 + 0.984375 = 1, the full change.
        u -= 2.625 / 2.75;
        v = 7.5625 * u * u + 0.984375;
    }
    return c * v + b;
}

// A sine wave under an exponential envelope that grows towards the end. The period p is 0.3 of the
// duration, and the shift s of a quarter period puts a peak of the wave exactly at t = d.
double ElasticIn(double t, double b, double c, double d)
{
    // The envelope is still 2^-10 at the start, so without this case the result would miss b by c
    // / 2048, about 0.024 for c = 50 and far above kTolerance.
    if (t == 0)
        return b;
    if (t == d)
        return b + c;
    const double p = d * 0.3;
    const double s = p / 4;
    const double u = t / d - 1;
    return -(c * std::pow(2, 10 * u) * std::sin((u * d - s) * 2 * kPi / p)) + b;
}
// The same wave with a decaying envelope, settling around b + c. The case t == d is needed here
// because the remaining ripple would otherwise leave the result c / 2048 too high.
double ElasticOut(double t, double b, double c, double d)
{
    if (t == 0)
        return b;
    if (t == d)
        return b + c;
    const double p = d * 0.3;
    const double s = p / 4;
    return c * std::pow(2, -10 * t / d) * std::sin((t - s) * 2 * kPi / p) + c + b;
}
double ElasticInOut(double t, double b, double c, double d)
{
    if (t == 0)
        return b;
    // Runs from 0 to 2, so that 1 is the middle of the tween and e below goes from -1 to 1.
    const double u = t / (d / 2);
    if (u == 2)
        return b + c;
    // The period is 1.5 times that of the one-sided curves, 0.45 of the duration. At the middle e
    // is 0 and the sine is -1, so both halves meet at b + c / 2.
    const double p = d * 0.3 * 1.5;
    const double s = p / 4;
    const double e = u - 1;
    if (u < 1)
        return -0.5 * c * std::pow(2, 10 * e) * std::sin((e * d - s) * 2 * kPi / p) + b;
    return 0.5 * c * std::pow(2, -10 * e) * std::sin((e * d - s) * 2 * kPi / p) + c + b;
}

// The bracket is negative while u is below s / (s + 1), about 0.63, so the value first moves away
// from the target. The constant s makes that dip about a tenth of the change.
double BackIn(double t, double b, double c, double d)
{
    const double s = 1.70158;
    const double u = t / d;
    return c * u * u * ((s + 1) * u - s) + b;
}
double BackOut(double t, double b, double c, double d)
{
    const double s = 1.70158;
    // Runs from -1 to 0. At the start the cubic part is -1 and the added 1 cancels it, which gives
    // exactly b.
    const double u = t / d - 1;
    return c * (u * u * ((s + 1) * u + s) + 1) + b;
}
double BackInOut(double t, double b, double c, double d)
{
    // A larger s than in the one-sided curves, since each half covers only half of the change.
    const double s = 1.70158 * 1.525;
    double u = t / (d / 2);
    if (u < 1)
        return c / 2 * (u * u * ((s + 1) * u - s)) + b;
    // Shifts the second half to -1..0, so that it ends with the cubic part at 0 and the whole
    // change, c / 2 * 2.
    u -= 2;
    return c / 2 * (u * u * ((s + 1) * u + s) + 2) + b;
}

// One row per easing, in index order: In, Out, InOut.
const Reference kReferences[kEasingCount][3] = {
    {[](double t, double b, double c, double d) { return c * t / d + b; },
        [](double t, double b, double c, double d) { return c * t / d + b; },
        [](double t, double b, double c, double d) { return c * t / d + b; }},
    {[](double t, double b, double c, double d) { return -c * std::cos(t / d * kPi / 2) + c + b; },
        [](double t, double b, double c, double d) { return c * std::sin(t / d * kPi / 2) + b; },
        [](double t, double b, double c, double d) { return -c / 2 * (std::cos(kPi * t / d) - 1) + b; }},
    {[](double t, double b, double c, double d) { return PowerIn(t, b, c, d, 5); },
        [](double t, double b, double c, double d) { return PowerOut(t, b, c, d, 5); },
        [](double t, double b, double c, double d) { return PowerInOut(t, b, c, d, 5); }},
    {[](double t, double b, double c, double d) { return PowerIn(t, b, c, d, 4); },
        [](double t, double b, double c, double d) { return PowerOut(t, b, c, d, 4); },
        [](double t, double b, double c, double d) { return PowerInOut(t, b, c, d, 4); }},
    {[](double t, double b, double c, double d) { return PowerIn(t, b, c, d, 2); },
        [](double t, double b, double c, double d) { return PowerOut(t, b, c, d, 2); },
        [](double t, double b, double c, double d) { return PowerInOut(t, b, c, d, 2); }},
    {[](double t, double b, double c, double d) { return t == 0 ? b : c * std::pow(2, 10 * (t / d - 1)) + b; },
        [](double t, double b, double c, double d) { return t == d ? b + c : c * (1 - std::pow(2, -10 * t / d)) + b; },
        [](double t, double b, double c, double d) {
            // Both ends are special cases because the exponential never reaches 0: the formula
            // alone would be off by c / 2048 at each end.
            if (t == 0)
                return b;
            if (t == d)
                return b + c;
            const double u = t / (d / 2);
            return u < 1 ? c / 2 * std::pow(2, 10 * (u - 1)) + b : c / 2 * (2 - std::pow(2, -10 * (u - 1))) + b;
        }},
    {ElasticIn, ElasticOut, ElasticInOut},
    {[](double t, double b, double c, double d) { return PowerIn(t, b, c, d, 3); },
        [](double t, double b, double c, double d) { return PowerOut(t, b, c, d, 3); },
        [](double t, double b, double c, double d) { return PowerInOut(t, b, c, d, 3); }},
    {[](double t, double b, double c, double d) { return -c * (std::sqrt(1 - (t / d) * (t / d)) - 1) + b; },
        [](double t, double b, double c, double d) { return c * std::sqrt(1 - (t / d - 1) * (t / d - 1)) + b; },
        [](double t, double b, double c, double d) {
            // Doubled so that each half spans a full quarter circle; subtracting 2 in the second
            // half keeps the square root's argument within 0..1.
            const double u = t / (d / 2);
            return u < 1 ? -c / 2 * (std::sqrt(1 - u * u) - 1) + b : c / 2 * (std::sqrt(1 - (u - 2) * (u - 2)) + 1) + b;
        }},
    {[](double t, double b, double c, double d) { return c - BounceOut(d - t, 0, c, d) + b; }, BounceOut,
        [](double t, double b, double c, double d) {
            // Two half-size bounces at double speed: the first is the out curve run backwards, the
            // second the out curve itself. The start is passed as 0 and b is added once at the
            // end, so it is not halved too.
            return t < d / 2 ? (c - BounceOut(d - 2 * t, 0, c, d)) / 2 + b : BounceOut(2 * t - d, 0, c, d) / 2 + c / 2 + b;
        }},
    {BackIn, BackOut, BackInOut},
};

// In the same order as the rows of kReferences; the name lookup test expects each name to give its
// own position.
const char* const kNames[kEasingCount] = {
    "linear", "sine", "quint", "quart", "quad", "expo", "elastic", "cubic", "circ", "bounce", "back"};

// Turns a mode number into the matching call. Other numbers ease in, as the tweener itself does.
float Ease(const Easing& easing, int mode, float t, float b, float c, float d)
{
    switch (mode) {
    case kEaseOut:
        return easing.EaseOut(t, b, c, d);
    case kEaseInOut:
        return easing.EaseInOut(t, b, c, d);
    default:
        return easing.EaseIn(t, b, c, d);
    }
}

TEST(EasingTest, EveryEasingAndModeAgainstTheFormulas)
{
    const float b = 10;
    const float c = 50;
    const float d = 400;
    for (int index = 0; index < kEasingCount; ++index) {
        for (int mode = 0; mode < 3; ++mode) {
            // With d = 400 these are 0, 100, 200, 300 and 400, all exact in float, so the special
            // cases at t == 0 and t == d and the joins at the middle are really hit.
            for (const float t : {0.0f, d / 4, d / 2, 3 * d / 4, d}) {
                const double expected = kReferences[index][mode](t, b, c, d);
                EXPECT_NEAR(Ease(GetEasing(index), mode, t, b, c, d), expected, kTolerance)
                    << kNames[index] << " mode " << mode << " t " << t;
            }
        }
    }
}

TEST(EasingTest, ExactEndsAndTheBackDip)
{
    const float b = 3.25f;
    const float c = 7.5f;
    const float d = 500;
    // Compared exactly, not within a tolerance: 3.25 + 7.5 = 10.75 has no rounding in float, so
    // the curve must return the end itself.
    EXPECT_EQ(GetEasing(kEasingElastic).EaseOut(d, b, c, d), b + c);
    EXPECT_EQ(GetEasing(kEasingExpo).EaseIn(0, b, c, d), b);
    float lowest = b;
    // Samples at every hundredth of the duration, close enough to the lowest point near 0.42 of
    // it. The dip is about 0.75 here, so the minimum is near 2.5.
    for (float t = 0; t <= d; t += 5)
        lowest = std::min(lowest, GetEasing(kEasingBack).EaseIn(t, b, c, d));
    // It overshoots backwards by about a tenth of the change.
    EXPECT_LT(lowest, b - 0.09f * c);
    EXPECT_GT(lowest, b - 0.11f * c);
}

TEST(EasingTest, SharedInstancesInIndexOrder)
{
    // The index alone selects the easing in a tween, so a changed order would silently give tweens
    // another curve.
    EXPECT_NE(dynamic_cast<const Linear*>(&GetEasing(0)), nullptr);
    EXPECT_NE(dynamic_cast<const Sine*>(&GetEasing(1)), nullptr);
    EXPECT_NE(dynamic_cast<const Quint*>(&GetEasing(2)), nullptr);
    EXPECT_NE(dynamic_cast<const Quart*>(&GetEasing(3)), nullptr);
    EXPECT_NE(dynamic_cast<const Quad*>(&GetEasing(4)), nullptr);
    EXPECT_NE(dynamic_cast<const Expo*>(&GetEasing(5)), nullptr);
    EXPECT_NE(dynamic_cast<const Elastic*>(&GetEasing(6)), nullptr);
    EXPECT_NE(dynamic_cast<const Cubic*>(&GetEasing(7)), nullptr);
    EXPECT_NE(dynamic_cast<const Circ*>(&GetEasing(8)), nullptr);
    EXPECT_NE(dynamic_cast<const Bounce*>(&GetEasing(9)), nullptr);
    EXPECT_NE(dynamic_cast<const Back*>(&GetEasing(10)), nullptr);
    // Repeated calls must return the same object, not an equal one.
    EXPECT_EQ(&GetEasing(3), &GetEasing(3));
}

TEST(EasingTest, NameLookups)
{
    for (short index = 0; index < kEasingCount; ++index) {
        EXPECT_EQ(EasingFromName(kNames[index]), index) << kNames[index];
    }
    // The lookup is case-sensitive and takes the whole name, so "Linear" does not find linear;
    // whatever is unknown becomes cubic.
    for (const char* other : {"Linear", "", "cubic ", "bouncy"}) {
        EXPECT_EQ(EasingFromName(other), kEasingCubic) << other;
    }
    EXPECT_EQ(EaseModeFromName("ease_in"), 0);
    EXPECT_EQ(EaseModeFromName("ease_out"), 1);
    EXPECT_EQ(EaseModeFromName("ease_in_out"), 2);
    // Unknown mode names fall back to ease in; a trailing space is enough to lose "ease_out".
    for (const char* other : {"Ease_out", "", "in_out", "ease_out "}) {
        EXPECT_EQ(EaseModeFromName(other), 0) << other;
    }
}

// A tween of the given targets to their end values, each property animated.
TweenerParam MakeTween(float duration, short easing, short mode, float delay, std::vector<std::pair<float*, float>> targets)
{
    TweenerParam param(duration, easing, mode, delay);
    for (const auto& [target, end] : targets)
        param.properties.push_back({target, end, 0});
    // The count is a field of its own that limits how many properties are animated, so it has to
    // be set along with the vector.
    param.propertyCount = static_cast<int>(param.properties.size());
    return param;
}

// Holds a tweener and a clock that runs on between calls of Run, so a second Run continues the
// same animation.
class TweenerTest : public testing::Test {
protected:
    // Updates at now, now + step, ..., recording the target after each update.
    std::vector<float> Run(int updates, int step, const float& target)
    {
        std::vector<float> seen;
        for (int i = 0; i < updates; ++i) {
            tweener->Update(now);
            now += step;
            seen.push_back(target);
        }
        return seen;
    }

    std::shared_ptr<Tweener> tweener = std::make_shared<Tweener>();
    int now = 1000;
    int completions = 0;
};

TEST_F(TweenerTest, LinearStepsWriteUpToButNotTheEndValue)
{
    float value = 0;
    TweenerParam param = MakeTween(100, kEasingLinear, kEaseIn, 0, {{&value, 10}});
    param.onComplete = [this](const TweenerParam&) { ++completions; };
    tweener->AddTween(param);
    // The updates see 0, 30, 60 and 90 of 100 ms. The fifth comes at 120, past the end, so it
    // completes the tween without writing and the value stays at 9.
    EXPECT_EQ(Run(4, 30, value), (std::vector<float>{0, 3, 6, 9}));
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(Run(1, 30, value), (std::vector<float>{9}));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tweener->GetTweenCount(), 0u);
}

TEST_F(TweenerTest, DelayRunsOnTheFourthUpdateAndWritesOnTheFifth)
{
    float value = 5;
    int steps = 0;
    TweenerParam param = MakeTween(100, kEasingLinear, kEaseIn, 50, {{&value, 15}});
    param.onStep = [&steps](const TweenerParam&) { ++steps; };
    tweener->AddTween(param);
    // The updates come at 0, 20, 40 and 60 ms. The fourth uses up the 50 ms delay, and the 10 ms
    // beyond it are dropped: had they counted, the next value would be 8, not 7.
    EXPECT_EQ(Run(4, 20, value), (std::vector<float>{5, 5, 5, 5}));
    EXPECT_EQ(steps, 4); // the step function runs during the delay too
    EXPECT_EQ(Run(1, 20, value), (std::vector<float>{7})); // elapsed 20 of 100
    EXPECT_EQ(steps, 5);
}

void CountPlain();
int g_plainCompletions = 0;
void CountPlain()
{
    ++g_plainCompletions;
}

TEST_F(TweenerTest, PropertyCountZeroFinishesOnItsFirstRunningUpdate)
{
    // A global, because CountPlain has no access to the fixture; reset so that a repeated run in
    // the same process starts from 0.
    g_plainCompletions = 0;
    float value = 1;
    TweenerParam param = MakeTween(100, kEasingLinear, kEaseIn, 0, {{&value, 10}});
    // The vector still holds a property, but the count decides: nothing is written and the 100 ms
    // are not waited for. Both completion callbacks run.
    param.propertyCount = 0;
    param.onCompletePlain = CountPlain;
    param.onComplete = [this](const TweenerParam&) { ++completions; };
    tweener->AddTween(param);
    Run(1, 10, value);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(g_plainCompletions, 1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tweener->GetTweenCount(), 0u);
}

TEST_F(TweenerTest, FrameUnitFinishesOnTheTenthUpdate)
{
    float value = 0;
    TweenerParam param = MakeTween(10, kEasingLinear, kEaseIn, 0, {{&value, 100}});
    // Makes the duration count updates instead of milliseconds. The first update already counts as
    // one frame and writes 10, unlike in milliseconds, where it adds 0.
    param.timeUnit = 0;
    param.onComplete = [this](const TweenerParam&) { ++completions; };
    tweener->AddTween(param);
    // Irregular real time makes no difference: one frame per update.
    const int steps[] = {1, 500, 3, 70, 2, 9, 1000, 4, 8};
    std::vector<float> seen;
    for (int step : steps) {
        tweener->Update(now);
        now += step;
        seen.push_back(value);
    }
    EXPECT_EQ(seen, (std::vector<float>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_EQ(completions, 0);
    // The tenth frame reaches the duration of 10 and completes without writing, so 90 remains.
    tweener->Update(now);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(value, 90);
}

TEST_F(TweenerTest, TwoTweensFinishIndependently)
{
    float first = 0;
    float second = 0;
    std::vector<std::string> finished;
    TweenerParam a = MakeTween(60, kEasingLinear, kEaseIn, 0, {{&first, 6}});
    a.onComplete = [&finished](const TweenerParam&) { finished.push_back("a"); };
    TweenerParam b = MakeTween(120, kEasingLinear, kEaseIn, 0, {{&second, 12}});
    b.onComplete = [&finished](const TweenerParam&) { finished.push_back("b"); };
    tweener->AddTween(a);
    tweener->AddTween(b);
    Run(3, 30, first); // 0, 30, 60: a ends
    EXPECT_EQ(finished, (std::vector<std::string>{"a"}));
    EXPECT_EQ(first, 3);
    // The tween b is halfway, 60 of 120 ms, and is not disturbed by the removal of a in the same
    // update.
    EXPECT_EQ(second, 6);
    Run(2, 30, second); // 90, 120: b ends
    EXPECT_EQ(finished, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(second, 9);
}

TEST_F(TweenerTest, RepeatRunsMoreCyclesAndEndsAtTheStart)
{
    float value = 0;
    TweenerParam param = MakeTween(100, kEasingLinear, kEaseIn, 0, {{&value, 10}});
    // Two repeats make three cycles of 100 ms. Each cycle's end writes the start value back and
    // begins again from 0 elapsed, and the third one, on the seventh update, completes.
    param.repeatA = 2;
    param.onComplete = [this](const TweenerParam&) { ++completions; };
    tweener->AddTween(param);
    EXPECT_EQ(Run(6, 50, value), (std::vector<float>{0, 5, 0, 5, 0, 5}));
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(Run(1, 50, value), (std::vector<float>{0}));
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenerTest, YoyoSwapsStartAndEnd)
{
    float value = 0;
    TweenerParam param = MakeTween(100, kEasingLinear, kEaseIn, 0, {{&value, 10}});
    param.repeatA = 1;
    param.yoyo = 1;
    param.onComplete = [this](const TweenerParam&) { ++completions; };
    tweener->AddTween(param);
    // At 100 ms the ends are swapped and the new start, 10, is written; the second cycle then runs
    // back to 0. The ninth update ends that cycle and completes the tween.
    EXPECT_EQ(Run(9, 25, value), (std::vector<float>{0, 2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0}));
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenerTest, RepeatBAloneEndsAfterOneCycle)
{
    float value = 0;
    TweenerParam param = MakeTween(100, kEasingLinear, kEaseIn, 0, {{&value, 10}});
    param.repeatB = 3;
    param.onComplete = [this](const TweenerParam&) { ++completions; };
    tweener->AddTween(param);
    // The cycle's end resets the target and lowers B, but only A keeps the tween going.
    EXPECT_EQ(Run(3, 50, value), (std::vector<float>{0, 5, 0}));
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenerTest, CountAboveTheVectorSizeStaysInsideIt)
{
    float value = 2;
    TweenerParam param = MakeTween(100, kEasingLinear, kEaseIn, 0, {{&value, 12}});
    // The larger count must not lead to reads past the single property in the vector.
    param.propertyCount = 5;
    // Even 0 repeats makes the end of the cycle write the start back, hence the final 2. Where the
    // field is left unset, as in the linear test above, the last value stays.
    param.repeatA = 0;
    tweener->AddTween(param);
    EXPECT_EQ(Run(3, 50, value), (std::vector<float>{2, 7, 2}));
}

TEST_F(TweenerTest, NullTargetsAndOtherModes)
{
    float value = 0;
    // The null target must be skipped without keeping the property after it from being animated.
    TweenerParam param = MakeTween(100, kEasingQuad, 9, 0, {{nullptr, 5}, {&value, 10}});
    tweener->AddTween(param);
    Run(2, 50, value);
    // A mode outside 0..2 eases in.
    EXPECT_EQ(value, GetEasing(kEasingQuad).EaseIn(50, 0, 10, 100));
}

TEST_F(TweenerTest, TweenAddedDuringAnUpdateStartsWithTheNext)
{
    float value = 0;
    float added = 0;
    int addedSteps = 0;
    TweenerParam param = MakeTween(100, kEasingLinear, kEaseIn, 0, {{&value, 10}});
    param.onStep = [&](const TweenerParam&) {
        // Adds only once: after the first call the tweener holds two tweens, so the condition
        // fails from then on.
        if (addedSteps == 0 && tweener->GetTweenCount() == 1) {
            TweenerParam later = MakeTween(100, kEasingLinear, kEaseIn, 0, {{&added, 10}});
            later.onStep = [&addedSteps](const TweenerParam&) { ++addedSteps; };
            tweener->AddTween(later);
        }
    };
    tweener->AddTween(param);
    Run(1, 50, value);
    // The walk in progress must not reach the tween added from inside it.
    EXPECT_EQ(addedSteps, 0);
    Run(1, 50, value);
    EXPECT_EQ(addedSteps, 1);
    EXPECT_EQ(added, 5); // its first advance takes the whole delta of that update
}

TEST_F(TweenerTest, CompletionThatReplacesItsOwnersTweener)
{
    // An alias of the fixture's pointer, so the callback replaces the very tweener that Run is
    // updating.
    std::shared_ptr<Tweener>& owner = tweener;
    float first = 0;
    float second = 0;
    TweenerParam a = MakeTween(50, kEasingLinear, kEaseIn, 0, {{&first, 5}});
    a.onComplete = [&owner](const TweenerParam&) {
        // Drops the fixture's reference in the middle of that tweener's own Update, which
        // therefore has to stay alive until its walk is over.
        owner = std::make_shared<Tweener>();
        TweenerParam next(100, kEasingLinear, kEaseIn, 0);
        owner->AddTween(next);
    };
    TweenerParam b = MakeTween(200, kEasingLinear, kEaseIn, 0, {{&second, 20}});
    // Taken before the replacement, and weak so that the test itself does not keep the old tweener
    // alive.
    const std::weak_ptr<Tweener> old = owner;
    owner->AddTween(a);
    owner->AddTween(b);
    Run(2, 50, first);
    // The old tweener finished its walk (b advanced) and was freed after it.
    EXPECT_TRUE(old.expired());
    // At 50 ms a completes and replaces the tweener, yet b, which comes after it, still gets its
    // step: 50 / 200 * 20 = 5.
    EXPECT_EQ(second, 5);
    EXPECT_EQ(owner->GetTweenCount(), 1u);
}

} // namespace
} // namespace game::fx::tween
