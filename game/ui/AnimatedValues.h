#pragma once

// Small values the kit widgets step once per frame with the elapsed seconds and read
// back: a button's endless squash and stretch, its idle pulse, its press scale, and a
// value that waits, rises and holds. None of them draws or knows a widget.
#include "game/app/Easing.h"

#include <cstdint>
#include <string_view>

namespace game {

class Value;

// Times and positions compare with this absolute tolerance (the single-precision epsilon).
inline constexpr float kAnimationEpsilon = 1.1920929e-7f;

// Squash and stretch: x follows a sine of the period, y the same half a period behind.
class ButtonBounce {
public:
    // "effects.config"'s "button_bounce".
    ButtonBounce();
    // "time" (the period), "scale_percent" (both amplitudes), and the integer pixel
    // amplitudes "scale_pixels_x" and "scale_pixels_y", which turn pixel mode on.
    explicit ButtonBounce(const Value& entry);

    // The layout's "bounce_params", "{x;y}" or "x;y", as pixel amplitudes; pixel mode on.
    void LoadPixelAmplitudes(std::string_view text);
    // In pixel mode the amplitudes become the pixel amplitudes over the size; an axis of
    // no size gets none.
    void UpdateForSize(float width, float height);
    void Step(float dt);

    float GetXFactor() const { return m_xFactor; }
    float GetYFactor() const { return m_yFactor; }
    float GetXAmplitude() const { return m_xAmplitude; }
    float GetYAmplitude() const { return m_yAmplitude; }
    float GetPhase() const { return m_phase; }
    bool IsPixelMode() const { return m_pixelMode; }
    int32_t GetXPixels() const { return m_xPixels; }
    int32_t GetYPixels() const { return m_yPixels; }

private:
    float m_xAmplitude = 1;
    float m_yAmplitude = 1;
    float m_period = 1;
    float m_xFactor = 1;
    float m_yFactor = 1;
    float m_phase = 0;
    bool m_pixelMode = false;
    int32_t m_xPixels = 0;
    int32_t m_yPixels = 0;
};

// One pulse: the first half moves both factors from 1 to their targets, the second half
// back to 1.
class ButtonPulse {
public:
    ButtonPulse(float verticalPercent, float horizontalPercent, float startClock, float duration);

    void Step(float dt);
    bool IsFinished() const;
    float GetXFactor() const { return m_xFactor; }
    float GetYFactor() const { return m_yFactor; }

private:
    float m_yStart;
    float m_yTarget;
    float m_xStart;
    float m_xTarget;
    float m_duration;
    float m_clock;
    float m_yFactor = 1;
    float m_xFactor = 1;
    fx::tween::Linear m_ease;
};

// The press: start to target on the bounce ease-out over the duration, then held.
class ButtonPressScale {
public:
    // The delay does not influence the value.
    ButtonPressScale(float start, float target, float delay, float duration);

    // With no duration the first step gives the target, so a pressed button never draws at
    // scale 0.
    void Step(float dt);
    float GetValue() const { return m_value; }

private:
    float m_start;
    float m_target;
    float m_delay;
    float m_duration;
    float m_clock = 0;
    float m_value = 0;
    fx::tween::Bounce m_ease;
};

// Holds start for the delay, rises linearly to end over the duration, then holds end for
// one more duration; the owner stops stepping once it is finished.
class DelayedRamp {
public:
    DelayedRamp(float start, float end, float delay, float duration);

    float Step(float dt);
    bool IsFinished() const;

private:
    float m_start;
    float m_end;
    float m_delay;
    float m_duration;
    float m_clock = 0;
    fx::tween::Linear m_ease;
};

} // namespace game
