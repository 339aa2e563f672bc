#include "game/ui/DynamicCounterWidget.h"

#include "engine/gui/WidgetAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace game {

namespace {

constexpr double kShare = 0.3241;
constexpr double kMinStep = 1;
constexpr double kMaxStep = 10000;
// Only every fourth update moves the number.
constexpr int32_t kFramesPerStep = 3;

} // namespace

int32_t CountTowards(int32_t shown, int32_t target, float speed)
{
    // Far-apart numbers differ by more than 32 bits hold, and a large speed gives a step
    // past any integer: both are worked in wider types and limited before conversion.
    const int64_t distance = std::llabs(static_cast<int64_t>(target) - shown);
    double step = std::ceil(static_cast<double>(distance) * kShare * static_cast<double>(speed));
    if (!(step > kMinStep))
        step = kMinStep;
    step = std::min(step, kMaxStep);
    const auto move = static_cast<int64_t>(step);
    const int64_t next = target > shown ? std::min<int64_t>(shown + move, target) : std::max<int64_t>(shown - move, target);
    return static_cast<int32_t>(next);
}

void CDynamicCounterWidget::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    ui::CLabel::Load(node, templates);
    zj::gui::ReadAttributeFloat(node, "speed", m_speed);
    ShowNumber();
}

void CDynamicCounterWidget::Update()
{
    if (++m_frames <= kFramesPerStep)
        return;
    m_frames = 0;
    if (m_shown == m_target)
        return;
    m_shown = CountTowards(m_shown, m_target, m_speed);
    ShowNumber();
}

void CDynamicCounterWidget::SetValue(int32_t value, bool immediate)
{
    m_target = value;
    if (!immediate)
        return;
    m_shown = value;
    ShowNumber();
}

} // namespace game
