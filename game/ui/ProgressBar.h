#pragma once

// Bars that show a fraction by revealing part of their picture at full size: the plain
// bar, set by windows, and the time bar, which counts its value down in game time and
// calls back when it reaches its target.
#include "game/ui/Image.h"

#include <functional>

namespace game::ui {

class CProgressBar : public CImage {
public:
    // Which edge the revealed part grows from: up fills from the bottom, left from the right.
    enum EDirection { kUp = 0, kDown = 1, kLeft = 2, kRight = 3 };

    // An image with no picture and no name on layer 0, taking no input: the form the
    // widget registry creates before the layout is applied.
    CProgressBar();

    zj::gui::CBaseWidget* Clone() override { return new CProgressBar(*this); }
    // The game image's attributes, then "value", "max" and "direction".
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    // The game image drawn inside the part the fraction reveals; nothing at a fraction of 0
    // or less.
    void Render(zj::graphics::CRenderer& renderer) override;

    void SetMaxValue(float maximum);
    void SetValue(float value);
    float GetValue() const { return m_value; }
    float GetMaxValue() const { return m_maximum; }
    // Not held to 0..1: above 1 the whole picture shows, below 0 none of it.
    float GetFraction() const { return m_fraction; }
    int GetDirection() const { return m_direction; }

private:
    void UpdateFraction() { m_fraction = m_maximum != 0 ? m_value / m_maximum : 0.0f; }

    float m_fraction = 0;
    float m_value = 0;
    float m_maximum = 0;
    int m_direction = kRight;
};

} // namespace game::ui

namespace game {

class CTimeProgressBar : public ui::CProgressBar {
public:
    using CCallback = std::function<void()>;

    // Value units per millisecond of game time: one per second.
    static constexpr float kDefaultRate = 0.001f;

    CTimeProgressBar() = default;
    ~CTimeProgressBar() override = default;

    zj::gui::CBaseWidget* Clone() override { return new CTimeProgressBar(*this); }
    // Counts towards target from the value set beforehand; callback (may be empty) runs
    // once, when it is reached. Started at the current value, the bar stops at the next
    // update.
    void Start(float target, CCallback callback);
    // While running: down by the frame's game time, or, once at or below the target, the
    // target itself, stopped, and the callback.
    void Update() override;

    bool IsRunning() const { return m_running; }
    float GetTarget() const { return m_target; }

private:
    float m_target = 0;
    float m_rate = kDefaultRate;
    bool m_running = false;
    CCallback m_callback;
};

} // namespace game
