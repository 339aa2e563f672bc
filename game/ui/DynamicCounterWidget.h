#pragma once

// A label whose number runs towards a new value in steps instead of jumping: every
// fourth update it covers about a third of the remaining distance (times its speed), at
// least 1 and at most 10000, and never passes the target.
#include "game/ui/Label.h"

#include <cstdint>

namespace game {

class CDynamicCounterWidget : public ui::CLabel {
public:
    CDynamicCounterWidget() = default;

    zj::gui::CBaseWidget* Clone() override { return new CDynamicCounterWidget(*this); }
    // The game label's attributes, then "speed"; the shown number replaces the text.
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    void Update() override;

    // The new target; immediate also shows it at once, so nothing moves afterwards.
    void SetValue(int32_t value, bool immediate);
    int32_t GetTarget() const { return m_target; }
    int32_t GetShown() const { return m_shown; }
    float GetSpeed() const { return m_speed; }

private:
    void ShowNumber() { SetNumber(m_shown, 0); }

    int32_t m_target = 0;
    int32_t m_shown = 0;
    int32_t m_frames = 0;
    float m_speed = 1;
};

// One step of the counter from shown towards target: ceil(|target - shown| x 0.3241 x
// speed), held to [1, 10000] (a NaN step is 1), the result never past the target.
int32_t CountTowards(int32_t shown, int32_t target, float speed);

} // namespace game
