#include "game/ui/ProgressBar.h"

#include "engine/core/SettingsGroup.h"
#include "engine/core/TimeManager.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/WidgetAttributes.h"

#include <cmath>
#include <string>
#include <utility>

namespace game::ui {

namespace {

// The direction named exactly, or fallback for any other text.
int DirectionByName(const std::string& name, int fallback)
{
    static const char* const kNames[] = {"up", "down", "left", "right"};
    for (int i = 0; i < 4; ++i) {
        if (name == kNames[i])
            return i;
    }
    return fallback;
}

} // namespace

CProgressBar::CProgressBar()
    : CImage(zj::core::CSettingsGroup::GetEmptyKey(), zj::core::CSettingsGroup::GetEmptyKey(), 0, 0)
{
}

void CProgressBar::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    CImage::Load(node, templates);
    zj::gui::ReadAttributeFloat(node, "value", m_value);
    zj::gui::ReadAttributeFloat(node, "max", m_maximum);
    if (const std::string* direction = zj::gui::FindWidgetAttribute(node, "direction"))
        m_direction = DirectionByName(*direction, m_direction);
    UpdateFraction();
}

void CProgressBar::SetMaxValue(float maximum)
{
    m_maximum = maximum;
    UpdateFraction();
}

void CProgressBar::SetValue(float value)
{
    m_value = value;
    UpdateFraction();
}

void CProgressBar::Render(zj::graphics::CRenderer& renderer)
{
    // NaN (an infinite value over an infinite maximum) counts as nothing too.
    if (!(m_fraction > 0))
        return;
    const zj::misc::CVector2 size = GetSize();
    const float f = m_fraction;
    float x = 0;
    float y = 0;
    float width = size.x;
    float height = size.y;
    switch (m_direction) {
    case kUp:
        y = (1 - f) * size.y;
        height = f * size.y;
        break;
    case kDown:
        height = f * size.y;
        break;
    case kLeft:
        x = (1 - f) * size.x;
        width = f * size.x;
        break;
    default:
        width = f * size.x;
        break;
    }
    renderer.PushState();
    // An infinite fraction would make a region of no finite corners: the whole bar shows.
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height)) {
        const zj::misc::CVector2 corners[4] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
        renderer.ClipToRect(corners);
    }
    CImage::Render(renderer);
    renderer.PopState();
}

} // namespace game::ui

namespace game {

void CTimeProgressBar::Start(float target, CCallback callback)
{
    m_target = target;
    m_running = true;
    m_callback = std::move(callback);
}

void CTimeProgressBar::Update()
{
    if (!m_running)
        return;
    if (GetValue() > m_target) {
        SetValue(GetValue() - static_cast<float>(zj::core::GetTimeManager().GetLastDelta()) * m_rate);
        return;
    }
    SetValue(m_target);
    m_running = false;
    // The callback may start the bar again with a new one, or destroy the bar: it runs
    // from a copy, and nothing of the bar is touched after it.
    const CCallback callback = m_callback;
    if (callback)
        callback();
}

} // namespace game
