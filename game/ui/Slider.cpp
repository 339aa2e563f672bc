/*
 * Turns pointer positions into a value within a range and keeps a child thumb at the matching
 * share of the track. Presses and drag moves go through TakeValueAt, which sets the value and then
 * calls PlaceThumb, while loading and resizing call PlaceThumb directly. PlaceThumb also refreshes
 * the track length that TakeValueAt divides by, so the latest placement decides how the next press
 * maps pixels to values.
 */
#include "game/ui/Slider.h"

#include "engine/core/SettingsGroup.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/res/KeyStringValue.h"

#include <algorithm>

namespace game::ui {

namespace {

const zj::core::CKeyString& ThumbName()
{
    static const zj::res::CAssetKey name = zj::res::MakeKey("thumb");
    return name;
}

} // namespace

CSlider::CSlider() : CWidget(zj::core::CSettingsGroup::GetEmptyKey(), 0, kEventMouseUp)
{
    LoadFromAsset(zj::res::MakeKey("slider"));
}

CSlider::CSlider(const CSlider& source)
    : CWidget(source)
    , m_horizontal(source.m_horizontal)
    , m_maximum(source.m_maximum)
    , m_minimum(source.m_minimum)
    , m_value(source.m_value)
    , m_trackLength(source.m_trackLength)
{
}

void CSlider::BindParts(zj::gui::CBaseWidget* source)
{
    CWidget::BindParts(source);
    // A copied slider has no thumb until this runs; PlaceThumb and TakeValueAt both cope with a
    // null one.
    m_thumb = FindChild(ThumbName(), false);
}

void CSlider::SetSizeEx(float width, float height, bool deep)
{
    CWidget::SetSizeEx(width, height, deep);
    PlaceThumb();
}

void CSlider::SetSize(float width, float height)
{
    CWidget::SetSize(width, height);
    PlaceThumb();
}

void CSlider::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    CWidget::Load(node, templates);
    m_thumb = FindChild(ThumbName(), false);
    zj::gui::ReadAttributeFloat(node, "min", m_minimum);
    zj::gui::ReadAttributeFloat(node, "max", m_maximum);
    zj::gui::ReadAttributeFloat(node, "value", m_value);
    // Without the attribute the orientation stays as it was; with it, any text but "true" means
    // horizontal.
    if (const std::string* vertical = zj::gui::FindWidgetAttribute(node, "vertical"))
        m_horizontal = *vertical != "true";
    if (m_thumb)
        m_thumb->AddFlags(kDisabled);
    // Placed last, because the offset depends on the thumb, the range and the orientation read
    // above.
    PlaceThumb();
}

float CSlider::ThumbExtent() const
{
    const zj::misc::CVector2 size = m_thumb->GetSize();
    return m_horizontal ? size.x : size.y;
}

void CSlider::PlaceThumb()
{
    if (!m_thumb)
        return;
    const zj::misc::CVector2 size = GetSize();
    // The thumb's own extent is not travel: a width of 200 with a thumb of 20 leaves 180, so value
    // 25 in 0 to 100 puts the thumb at 45.
    m_trackLength = (m_horizontal ? size.x : size.y) - ThumbExtent();
    if (m_trackLength == 0) {
        // TakeValueAt divides by this length, so it must not stay 0.
        m_trackLength = 1;
        return;
    }
    const float range = m_maximum - m_minimum;
    // An empty range has no share of the track: the thumb stands at its start.
    const float offset = range != 0 ? (m_value - m_minimum) / range * m_trackLength : 0.0f;
    const zj::misc::CVector2 position = m_thumb->GetPosition(false);
    if (m_horizontal)
        m_thumb->SetPositionXY(offset, position.y);
    else
        m_thumb->SetPositionXY(position.x, offset);
}

void CSlider::TakeValueAt(const platform::POINT& point)
{
    const float p = static_cast<float>(m_horizontal ? point.x : point.y);
    // Half the thumb is taken off so that its centre lands under the pointer. With a track of 180
    // and a thumb of 20, a press at 100 gives (100 - 10) / 180, half of the range; a press at 4
    // falls below the minimum and is held there.
    const float half = m_thumb ? ThumbExtent() / 2 : 0.0f;
    const float value = (p - half) / m_trackLength * (m_maximum - m_minimum) + m_minimum;
    // std::clamp needs lo <= hi; a range given upside down is held the same way.
    m_value = std::max(m_minimum, std::min(value, m_maximum));
    PlaceThumb();
}

bool CSlider::OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    CWidget::OnMouseDown(point, button, modifiers, pass);
    // The base class sees both passes, but only pass 0 starts a drag.
    if (pass != 0)
        return false;
    m_dragging = true;
    TakeValueAt(point);
    return true;
}

bool CSlider::OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass)
{
    const bool children = CWidget::OnMouseMove(point, modifiers, pass);
    if (!m_dragging)
        return children;
    // Leaving the slider ends the drag in pass 1, and the value stays at the last point taken.
    if (pass == 1 && !HitTest(point)) {
        m_dragging = false;
        return children;
    }
    TakeValueAt(point);
    return true;
}

bool CSlider::OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    // Cleared whatever the pass, so a release seen only in the second one still ends the drag.
    m_dragging = false;
    return CWidget::OnMouseUp(point, button, modifiers, pass);
}

} // namespace game::ui
