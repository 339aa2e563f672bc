/*
 * Turns the deflection of an analog stick into cursor movement or key presses, each axis on its
 * own. An axis returns its movement for the frame, or 0 when it is disabled or in key mode, and
 * the stick adds both to the cursor position.
 */
#include "engine/app/AnalogStick.h"

#include "engine/app/SystemIntegration.h"
#include "engine/gui/WidgetManager.h"

#include <algorithm>

namespace zj::core {

namespace {

constexpr int32_t kLongestFrame = 100;

// The flag makes a held deflection send one key down, not one per poll.
void Press(bool& down, uint32_t key, zj::gui::CWidgetManagerBase& manager)
{
    if (!down) {
        down = true;
        manager.OnKeyDown(key, manager.GetModifierKeys(), 0);
    }
}

void Release(bool& down, uint32_t key, zj::gui::CWidgetManagerBase& manager)
{
    if (down) {
        down = false;
        manager.OnKeyUp(key, manager.GetModifierKeys(), 0);
    }
}

} // namespace

float CAnalogAxis::Poll(float deflection, int32_t deltaMs, zj::gui::CWidgetManagerBase& manager)
{
    if (!enabled)
        return 0;
    // The cap limits the jump after a long frame: speed 0.5 at deflection 1 gives 50 for 100 ms
    // and for 400 ms alike.
    if (!keyMode)
        return speed * deflection * static_cast<float>(std::min(deltaMs, kLongestFrame));
    if (deflection >= threshold) {
        Press(positiveDown, positiveKey, manager);
        Release(negativeDown, negativeKey, manager);
    } else if (deflection <= -threshold) {
        Press(negativeDown, negativeKey, manager);
        Release(positiveDown, positiveKey, manager);
    }
    return 0;
}

void CAnalogStick::Poll(int32_t deltaMs, zj::gui::CWidgetManagerBase& manager, CSystemIntegration* shell)
{
    const float moveX = axisX.Poll(x, deltaMs, manager);
    const float moveY = axisY.Poll(y, deltaMs, manager);
    // Checked after both polls, so key mode works without a shell.
    if (shell == nullptr)
        return;
    platform::POINT cursor{};
    shell->GetCursorPos(cursor);
    cursor.x += static_cast<platform::LONG>(moveX);
    cursor.y += static_cast<platform::LONG>(moveY);
    shell->SetCursorPos(cursor);
}

} // namespace zj::core
