/*
 * Computes eased values for eleven kinds of curve and turns the names of kinds and modes into
 * indices. The formulas shape t / d, scale the result by c and shift it by b, so a curve runs from
 * about b at t = 0 to about b + c at t = d. The higher powers share PowerIn, PowerOut and
 * PowerInOut, and the three Bounce modes all rest on BounceOutValue. Nothing clamps t, and d is a
 * divisor, so it must not be 0. EasingFromName yields the index that GetEasing takes.
 */
#include "game/app/Easing.h"

#include <cmath>
#include <cstring>

namespace game::fx::tween {

namespace {

// Double-precision helpers rounded back to float, as the equations are defined.
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = kPi / 2;
constexpr double kTwoPi = 6.283185307179586;

float Pow2(float exponent)
{
    return static_cast<float>(std::pow(2.0, static_cast<double>(exponent)));
}

float Sqrt(float value)
{
    return static_cast<float>(std::sqrt(static_cast<double>(value)));
}

// Multiplies n - 1 times, so 2 with n = 3 goes 2, 4, 8; an n below 2 returns value unchanged.
float Pow(float value, int n)
{
    float result = value;
    for (int i = 1; i < n; ++i)
        result *= value;
    return result;
}

// In, Out and InOut of the power easings t^n.
float PowerIn(float t, float b, float c, float d, int n)
{
    return c * Pow(t / d, n) + b;
}

// Odd powers: c * (u^n + 1) + b; even powers: b - c * (u^n - 1).
float PowerOut(float t, float b, float c, float d, int n)
{
    // u runs from -1 to 0. An even power loses the sign of u, hence the two forms: both give b at
    // u = -1 and b + c at u = 0.
    const float u = t / d - 1;
    return n % 2 != 0 ? c * (Pow(u, n) + 1) + b : b - c * (Pow(u, n) - 1);
}

float PowerInOut(float t, float b, float c, float d, int n)
{
    // u runs from 0 to 2, and each half of the time covers half of the change. For n = 3 at three
    // quarters of d, u is 1.5 and the result is h * (-0.125 + 2) + b, or 0.9375 * c + b.
    const float u = t / (d * 0.5f);
    const float h = c * 0.5f;
    if (u < 1)
        return h * Pow(u, n) + b;
    return n % 2 != 0 ? h * (Pow(u - 2, n) + 2) + b : b - h * (Pow(u - 2, n) - 2);
}

// Four parabolas of equal steepness, split at 4/11, 8/11 and 10/11 of the duration. Each reaches 1
// at its right end, as in 7.5625 * (4/11)^2 = 1, so the pieces join without a jump. The start
// value is left for the callers to add.
float BounceOutValue(float t, float c, float d)
{
    const float u = t / d;
    float shape;
    if (u < 0.36363637f) {
        shape = 7.5625f * u * u;
    } else if (u < 0.72727275f) {
        const float v = u - 0.54545456f;
        shape = 7.5625f * v * v + 0.75f;
    } else if (u < 0.9090909090909091) {
        const float v = u - 0.8181818f;
        shape = 7.5625f * v * v + 0.9375f;
    } else {
        const float v = u - 0.95454544f;
        shape = 7.5625f * v * v + 0.984375f;
    }
    return shape * c;
}

// sin((x) * 2pi / p) in double, rounded back.
float ElasticWave(float x, float p)
{
    return static_cast<float>(std::sin(static_cast<double>(x) * kTwoPi / static_cast<double>(p)));
}

} // namespace

// A straight line is the same in all three modes, so the mode has no effect on this kind.
float Linear::EaseIn(float t, float b, float c, float d) const
{
    return c * t / d + b;
}

float Linear::EaseOut(float t, float b, float c, float d) const
{
    return c * t / d + b;
}

float Linear::EaseInOut(float t, float b, float c, float d) const
{
    return c * t / d + b;
}

float Quad::EaseIn(float t, float b, float c, float d) const
{
    return PowerIn(t, b, c, d, 2);
}

float Quad::EaseOut(float t, float b, float c, float d) const
{
    const float u = t / d;
    // Equals PowerOut with n = 2, multiplied out: at u = 0.5 the product u * (u - 2) is -0.75,
    // which gives b + 0.75 * c.
    return b - c * u * (u - 2);
}

float Quad::EaseInOut(float t, float b, float c, float d) const
{
    const float u = t / (d * 0.5f);
    const float h = c * 0.5f;
    if (u < 1)
        return h * u * u + b;
    return b - h * ((u - 1) * (u - 3) - 1);
}

float Cubic::EaseIn(float t, float b, float c, float d) const
{
    return PowerIn(t, b, c, d, 3);
}

float Cubic::EaseOut(float t, float b, float c, float d) const
{
    return PowerOut(t, b, c, d, 3);
}

float Cubic::EaseInOut(float t, float b, float c, float d) const
{
    return PowerInOut(t, b, c, d, 3);
}

float Quart::EaseIn(float t, float b, float c, float d) const
{
    return PowerIn(t, b, c, d, 4);
}

float Quart::EaseOut(float t, float b, float c, float d) const
{
    return PowerOut(t, b, c, d, 4);
}

float Quart::EaseInOut(float t, float b, float c, float d) const
{
    return PowerInOut(t, b, c, d, 4);
}

float Quint::EaseIn(float t, float b, float c, float d) const
{
    return PowerIn(t, b, c, d, 5);
}

float Quint::EaseOut(float t, float b, float c, float d) const
{
    return PowerOut(t, b, c, d, 5);
}

float Quint::EaseInOut(float t, float b, float c, float d) const
{
    return PowerInOut(t, b, c, d, 5);
}

float Sine::EaseIn(float t, float b, float c, float d) const
{
    return c - static_cast<float>(std::cos(static_cast<double>(t / d) * kHalfPi)) * c + b;
}

float Sine::EaseOut(float t, float b, float c, float d) const
{
    return static_cast<float>(std::sin(static_cast<double>(t / d) * kHalfPi)) * c + b;
}

float Sine::EaseInOut(float t, float b, float c, float d) const
{
    // The cosine falls from 1 to -1, so the bracket goes from 0 to -2 and the subtraction adds 0
    // to c.
    return b - (static_cast<float>(std::cos(kPi * static_cast<double>(t) / static_cast<double>(d))) - 1) * (c * 0.5f);
}

float Expo::EaseIn(float t, float b, float c, float d) const
{
    // The power is still 2^-10 at t = 0, so the formula alone would start about c / 1024 away from
    // b.
    if (t == 0)
        return b;
    return Pow2(10 * (t / d - 1)) * c + b;
}

float Expo::EaseOut(float t, float b, float c, float d) const
{
    // The same remainder of c / 1024 would be missing at the end. The comparison is exact, so only
    // a t equal to d takes this path.
    if (t == d)
        return b + c;
    return (1 - Pow2(-10 * t / d)) * c + b;
}

float Expo::EaseInOut(float t, float b, float c, float d) const
{
    if (t == 0)
        return b;
    if (t == d)
        return b + c;
    const float u = t / (d * 0.5f);
    if (u < 1)
        return Pow2(10 * (u - 1)) * (c * 0.5f) + b;
    return (2 - Pow2(-10 * (u - 1))) * (c * 0.5f) + b;
}

float Circ::EaseIn(float t, float b, float c, float d) const
{
    const float u = t / d;
    // t must not exceed d: u above 1 makes the root's argument negative and the result NaN.
    return b - (Sqrt(1 - u * u) - 1) * c;
}

float Circ::EaseOut(float t, float b, float c, float d) const
{
    const float u = t / d - 1;
    return Sqrt(1 - u * u) * c + b;
}

float Circ::EaseInOut(float t, float b, float c, float d) const
{
    const float u = t / (d * 0.5f);
    const float h = c * 0.5f;
    if (u < 1)
        return b - h * (Sqrt(1 - u * u) - 1);
    // v runs from -1 to 0; at v = -1 this half gives h + b, where the first half ended.
    const float v = u - 2;
    return h * (Sqrt(1 - v * v) + 1) + b;
}

float Back::EaseIn(float t, float b, float c, float d) const
{
    const float u = t / d;
    // The bracket is negative until u is about 0.63, so the value first moves about a tenth of c
    // to the wrong side of b; at u = 1 the factors give exactly the full change, apart from
    // rounding.
    return c * u * u * (2.70158f * u - 1.70158f) + b;
}

float Back::EaseOut(float t, float b, float c, float d) const
{
    const float u = t / d - 1;
    // The mirror image of EaseIn: it passes b + c by about a tenth of c and then settles back.
    return c * (u * u * (2.70158f * u + 1.70158f) + 1) + b;
}

float Back::EaseInOut(float t, float b, float c, float d) const
{
    const float u = t / (d * 0.5f);
    const float h = c * 0.5f;
    // The factors are larger than in EaseIn because each half is scaled by c / 2; the dip stays at
    // about a tenth of c.
    if (u < 1)
        return h * u * u * (3.5949094f * u - 2.5949094f) + b;
    const float v = u - 2;
    return h * (v * v * (3.5949094f * v + 2.5949094f) + 2) + b;
}

float Elastic::EaseIn(float t, float b, float c, float d) const
{
    if (t == 0)
        return b;
    if (t / d == 1)
        return b + c;
    const float p = d * 0.3f;
    // A shift of a quarter period puts the sine at -1 when u is 0, so the curve arrives at b + c
    // at its full swing.
    const float s = p * 0.25f;
    const float u = t / d - 1;
    return b - ElasticWave(u * d - s, p) * Pow2(10 * u) * c;
}

float Elastic::EaseOut(float t, float b, float c, float d) const
{
    if (t == 0)
        return b;
    const float u = t / d;
    if (u == 1)
        return b + c;
    const float p = d * 0.3f;
    const float s = p * 0.25f;
    // At the start the wave is -1 and cancels the added c, leaving b; the swings then fade around
    // b + c.
    return ElasticWave(u * d - s, p) * Pow2(-10 * u) * c + c + b;
}

float Elastic::EaseInOut(float t, float b, float c, float d) const
{
    if (t == 0)
        return b;
    const float u = t / (d * 0.5f);
    // u counts half durations, so 2 means that t has reached d.
    if (u == 2)
        return b + c;
    const float p = d * 0.45000002f;
    const float s = p * 0.25f;
    const float e = u - 1;
    const float wave = ElasticWave(e * d - s, p);
    // Both branches give b + c / 2 at e = 0, where the wave is -1, so the growing and the fading
    // halves meet.
    if (u < 1)
        return static_cast<float>(b - 0.5 * wave * Pow2(10 * e) * c);
    return static_cast<float>(0.5 * wave * Pow2(-10 * e) * c + c + b);
}

float Bounce::EaseIn(float t, float b, float c, float d) const
{
    // Plays the Out curve backwards: the time left, d - t, goes in and the result is taken from c.
    return c - BounceOutValue(d - t, c, d) + b;
}

float Bounce::EaseOut(float t, float b, float c, float d) const
{
    return BounceOutValue(t, c, d) + b;
}

float Bounce::EaseInOut(float t, float b, float c, float d) const
{
    // Each half runs a whole bounce at double speed and half height. The start value passed on is
    // 0, because b would otherwise be halved too.
    if (t < d * 0.5f)
        return EaseIn(t * 2, 0, c, d) * 0.5f + b;
    return BounceOutValue(t * 2 - d, c, d) * 0.5f + c * 0.5f + b;
}

const Easing& GetEasing(int index)
{
    static const Linear linear;
    static const Sine sine;
    static const Quint quint;
    static const Quart quart;
    static const Quad quad;
    static const Expo expo;
    static const Elastic elastic;
    static const Cubic cubic;
    static const Circ circ;
    static const Bounce bounce;
    static const Back back;
    // The order must follow EasingIndex. Raising kEasingCount without adding an entry here would
    // leave a null pointer that GetEasing dereferences.
    static const Easing* const table[kEasingCount] = {
        &linear, &sine, &quint, &quart, &quad, &expo, &elastic, &cubic, &circ, &bounce, &back};
    return index >= 0 && index < kEasingCount ? *table[index] : cubic;
}

short EasingFromName(const char* name)
{
    // A name's position is the index returned, so this list must keep the order of the table in
    // GetEasing.
    static const char* const names[kEasingCount] = {
        "linear", "sine", "quint", "quart", "quad", "expo", "elastic", "cubic", "circ", "bounce", "back"};
    if (name != nullptr) {
        for (short index = 0; index < kEasingCount; ++index) {
            if (std::strcmp(name, names[index]) == 0)
                return index;
        }
    }
    return kEasingCubic;
}

short EaseModeFromName(const char* name)
{
    if (name != nullptr) {
        if (std::strcmp(name, "ease_out") == 0)
            return kEaseOut;
        if (std::strcmp(name, "ease_in_out") == 0)
            return kEaseInOut;
    }
    // "ease_in" needs no comparison of its own, since it ends here along with null and unknown
    // names.
    return kEaseIn;
}

} // namespace game::fx::tween
