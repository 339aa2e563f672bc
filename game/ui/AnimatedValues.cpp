/*
 * Computes the moving numbers behind button and ramp animations from elapsed seconds. The bounce
 * runs endlessly on a phase; the others advance a clock that std::min stops at each boundary, so a
 * long frame lands on the boundary and the rest of its time is dropped. The results are read after
 * Step, and in pixel mode the bounce needs UpdateForSize first to turn its pixels into amplitudes.
 */
#include "game/ui/AnimatedValues.h"

#include "game/app/ConfigManager.h"
#include "game/app/Value.h"
#include "game/ui/ConfiguredTime.h"
#include "game/ui/LayoutText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace game {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Amounts to plain equality once both values reach 2, where neighbouring floats lie further apart
// than the tolerance. The clocks still pass because they are clamped to the same end.
bool Near(float a, float b)
{
    return std::fabs(a - b) <= kAnimationEpsilon;
}

} // namespace

// Read through the const access, which adds no member to the shared configuration.
ButtonBounce::ButtonBounce()
    : ButtonBounce(static_cast<const Value&>(GetProjectConfig("effects.config"))["button_bounce"])
{
}

ButtonBounce::ButtonBounce(const Value& entry)
{
    m_period = ui::ConfiguredFractionalSeconds(entry["time"], "button_bounce time");
    // A scale_percent of 5 gives 0.05 on both axes; in pixel mode UpdateForSize replaces it.
    m_xAmplitude = m_yAmplitude = entry["scale_percent"].AsFloat() * 0.01f;
    // Only integers count: a pixel amplitude written as 3.0 is not one.
    if (const Value& x = entry["scale_pixels_x"]; x.GetType() == Value::ValueTypeInt) {
        m_xPixels = x.AsInt();
        m_pixelMode = true;
    }
    if (const Value& y = entry["scale_pixels_y"]; y.GetType() == Value::ValueTypeInt) {
        m_yPixels = y.AsInt();
        m_pixelMode = true;
    }
}

void ButtonBounce::LoadPixelAmplitudes(std::string_view text)
{
    // "{4;6}" gives 4 and 6; a missing number counts as 0.
    const std::vector<int32_t> numbers = SplitNumberList(text, "}", "{");
    m_xPixels = numbers.empty() ? 0 : numbers[0];
    m_yPixels = numbers.size() < 2 ? 0 : numbers[1];
    m_pixelMode = true;
}

void ButtonBounce::UpdateForSize(float width, float height)
{
    if (!m_pixelMode)
        return;
    // 4 pixels on a width of 200 give 0.02, so the factor peaks at 1.02, or 204 pixels. It starts
    // from the stored pixels each time, so repeated calls do not add up.
    m_xAmplitude = width > 0 ? static_cast<float>(m_xPixels) / width : 0.0f;
    m_yAmplitude = height > 0 ? static_cast<float>(m_yPixels) / height : 0.0f;
}

void ButtonBounce::Step(float dt)
{
    // Without a period there is no defined factor: the button keeps its size.
    if (!(m_period > 0)) {
        m_xFactor = m_yFactor = 1;
        return;
    }
    m_phase += dt;
    if (m_phase > m_period)
        m_phase -= std::fabs(m_phase / m_period) * m_period;
    const double period = m_period;
    // Half a period apart, the axes move against each other: with amplitude 0.05, a quarter period
    // in, x is 1.05 and y 0.95.
    m_xFactor = static_cast<float>(1.0 + m_xAmplitude * std::sin(kTwoPi * m_phase / period));
    m_yFactor = static_cast<float>(1.0 + m_yAmplitude * std::sin(kTwoPi * (m_phase + period / 2) / period));
}

ButtonPulse::ButtonPulse(float verticalPercent, float horizontalPercent, float startClock, float duration)
    : m_yStart(1)
    , m_yTarget(1 + verticalPercent * 0.01f)
    , m_xStart(1)
    , m_xTarget(1 - horizontalPercent * 0.01f)
    , m_duration(duration)
    , m_clock(startClock)
{
}

void ButtonPulse::Step(float dt)
{
    const float half = m_duration / 2;
    if (m_clock < half) {
        m_clock = std::min(m_clock + dt, half);
        m_yFactor = m_ease.EaseOut(m_clock, m_yStart, m_yTarget - m_yStart, half);
        m_xFactor = m_ease.EaseOut(m_clock, m_xStart, m_xTarget - m_xStart, half);
        // Turns the pulse round: the second half starts from the factors reached and heads for 1.
        // With 10 percent vertical over 0.4 seconds, y is 1.05 at 0.1, 1.1 at 0.2 and 1.05 again
        // at 0.3.
        if (Near(m_clock, half)) {
            m_yStart = m_yFactor;
            m_yTarget = 1;
            m_xStart = m_xFactor;
            m_xTarget = 1;
        }
    } else if (m_clock < m_duration) {
        m_clock = std::min(m_clock + dt, m_duration);
        m_yFactor = m_ease.EaseOut(m_clock - half, m_yStart, m_yTarget - m_yStart, half);
        m_xFactor = m_ease.EaseOut(m_clock - half, m_xStart, m_xTarget - m_xStart, half);
    }
}

bool ButtonPulse::IsFinished() const
{
    return Near(m_clock, m_duration);
}

ButtonPressScale::ButtonPressScale(float start, float target, float delay, float duration)
    : m_start(start)
    , m_target(target)
    , m_delay(delay)
    , m_duration(duration)
{
}

void ButtonPressScale::Step(float dt)
{
    if (!(m_duration > 0)) {
        m_value = m_target;
        return;
    }
    if (m_clock < m_duration) {
        m_clock = std::min(m_clock + dt, m_duration);
        m_value = m_ease.EaseOut(m_clock, m_start, m_target - m_start, m_duration);
    }
}

DelayedRamp::DelayedRamp(float start, float end, float delay, float duration)
    : m_start(start)
    , m_end(end)
    , m_delay(delay)
    , m_duration(duration)
{
}

float DelayedRamp::Step(float dt)
{
    if (m_clock < m_delay) {
        m_clock = std::min(m_clock + dt, m_delay);
        // A ramp of no length has nothing to rise through: its delay ends at the end value.
        if (!(m_duration > 0) && Near(m_clock, m_delay))
            return m_end;
        // Even the step that completes the delay gives the start value; the rise begins with the
        // next one.
        return m_start;
    }
    if (m_clock < m_delay + m_duration) {
        m_clock = std::min(m_clock + dt, m_delay + m_duration);
        const float value = m_ease.EaseOut(m_clock - m_delay, m_start, m_end - m_start, m_duration);
        if (Near(m_clock, m_delay + m_duration))
            m_start = m_end;
        return value;
    }
    if (m_clock < m_delay + 2 * m_duration)
        m_clock = std::min(m_clock + dt, m_delay + 2 * m_duration);
    return m_end;
}

bool DelayedRamp::IsFinished() const
{
    // With a delay of 0.5 and a duration of 1, the rise ends at 1.5 seconds and this holds at 2.5.
    return Near(m_clock, m_delay + 2 * m_duration);
}

} // namespace game
