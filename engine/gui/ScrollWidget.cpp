/*
 * Runs a scroll bar made of a back image, a thumb and two end buttons, with Along and Across
 * letting the same arithmetic serve both directions. Dragging, button steps, track presses, the
 * wheel and SetValue all go through MoveTo, which clamps the value, places the thumb and sends
 * "value_changed" to the parent. SetMaxValue and SetPageSize also keep the value in range but send
 * nothing. The value lies between 0 and the maximum less the page. A copy has no part pointers
 * until BindParts finds them.
 */
#include "engine/gui/ScrollWidget.h"

#include "engine/core/GlobalKeys.h"
#include "engine/core/SettingsGroup.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/gui/WidgetParts.h"

#include <algorithm>
#include <cmath>

namespace zj::gui {

namespace {

using zj::core::CSettingsGroup;
using zj::graphics::CImage;
using CButtonPtr = zj::misc::CRefPtr<CButtonWidget>;

// Added to whatever mask the creator passes, because dragging is done in OnMouseMove and button
// steps in OnMouseUp.
constexpr uint32_t kOwnEvents = CBaseWidget::kEventMouseMove | CBaseWidget::kEventMouseUp;

CButtonPtr MakeButton(const CImage& image, const zj::core::CKeyString& name)
{
    CButtonPtr button(new CButtonWidget(image, nullptr, name, 0, 0));
    button->SetNameFromLayout(false);
    return button;
}

bool IsPressed(const CButtonWidget* button) { return button && button->GetState() == CButtonWidget::kStatePressed; }

// An absent or empty value gives fallback.
float ReadOr(const CSettingsGroup& node, const char* name, float fallback)
{
    float value = fallback;
    // fallback is returned directly, so the result does not depend on what a failed read left in
    // value.
    if (AttributeText(node, name).empty() || !ReadAttributeFloat(node, name, value))
        return fallback;
    return value;
}

} // namespace

CScrollWidget::CScrollWidget(const CImage& back, const CImage& thumb, const CImage& top, const CImage& bottom,
    bool vertical, const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask | kOwnEvents)
    , m_thumb(MakeButton(thumb, zj::core::kScrollPartThumb))
    , m_top(MakeButton(top, zj::core::kScrollPartTop))
    , m_bottom(MakeButton(bottom, zj::core::kScrollPartBottom))
    , m_back(new CImageWidget(back, zj::core::kScrollPartBack, 0, 0))
    , m_vertical(vertical)
{
    m_back->SetNameFromLayout(false);
    const CVector2 thumbSize = m_thumb->GetSize();
    const CVector2 topSize = m_top->GetSize();
    const CVector2 bottomSize = m_bottom->GetSize();
    const CVector2 backSize = m_back->GetSize();
    const float across = std::max({Across(backSize), Across(bottomSize), Across(topSize)});
    // The track must hold the longer of thumb and back. In a vertical bar with a back of 16 by
    // 100, a thumb of 12 by 20 and buttons of 16 by 16, the track is 100 and the bar 16 by 132.
    const float track = std::max(Along(thumbSize), Along(backSize));
    const float along = track + Along(topSize) + Along(bottomSize);
    if (m_vertical)
        CWidget::SetSize(across, along);
    else
        CWidget::SetSize(along, across);
    const CVector2 size = GetSize();
    // Arrange gives the back its length, which UpdateThumb then measures the thumb against, so the
    // order matters.
    Arrange(size.x, size.y);
    UpdateThumb();
}

CScrollWidget::CScrollWidget(const CScrollWidget& source)
    : CWidget(source)
    , m_dragOffset(source.m_dragOffset)
    , m_value(source.m_value)
    , m_maximum(source.m_maximum)
    , m_page(source.m_page)
    , m_buttonStep(source.m_buttonStep)
    , m_wheelFactor(source.m_wheelFactor)
    , m_vertical(source.m_vertical)
    , m_soundOnDragAndDrop(source.m_soundOnDragAndDrop)
    , m_soundOnButtonPress(source.m_soundOnButtonPress)
    , m_soundOnSetValue(source.m_soundOnSetValue)
{
}

// Places the four parts, which must all exist, and adds them as children. It therefore runs once
// for each set of parts: in the constructor, and in Load after the old set has been removed.
void CScrollWidget::Arrange(float width, float height)
{
    const CVector2 top = m_top->GetSize();
    const CVector2 bottom = m_bottom->GetSize();
    const CVector2 thumb = m_thumb->GetSize();
    CImage& backImage = m_back->GetImage();
    backImage.SetFlags(backImage.GetFlags() | CImage::kFlagNineSlice | CImage::kFlagWholePixels);
    if (m_vertical) {
        // What the two end buttons leave free: a height of 132 with buttons 16 high gives 100, so
        // the back runs from 16 to 116 and the bottom button starts at 116. The thumb is put at
        // the start of the track here; UpdateThumb later fits it to the page and value.
        const float length = height - top.y - bottom.y;
        m_back->SetAnchorFlags(kAnchorTop | kAnchorBottom);
        m_back->SetPositionXY(0, top.y);
        m_back->SetSize(width, length);
        m_thumb->SetAnchorFlags(kAnchorTop);
        m_thumb->SetPositionXY((width - thumb.x) * 0.5f, top.y);
        m_top->SetAnchorFlags(kAnchorTop);
        m_top->SetPositionXY((width - top.x) * 0.5f, 0);
        m_bottom->SetAnchorFlags(kAnchorBottom);
        m_bottom->SetPositionXY((width - bottom.x) * 0.5f, top.y + length);
    } else {
        const float length = width - top.x - bottom.x;
        m_back->SetAnchorFlags(kAnchorLeft | kAnchorRight);
        m_back->SetPositionXY(top.x, 0);
        m_back->SetSize(length, height);
        m_thumb->SetAnchorFlags(kAnchorLeft);
        m_thumb->SetPositionXY(top.x, (height - thumb.y) * 0.5f);
        m_top->SetAnchorFlags(kAnchorLeft);
        m_top->SetPositionXY(0, (height - top.y) * 0.5f);
        m_bottom->SetAnchorFlags(kAnchorRight);
        m_bottom->SetPositionXY(top.x + length, (height - bottom.y) * 0.5f);
    }
    AddChild(CWidgetPtr(m_back.get()));
    AddChild(CWidgetPtr(m_thumb.get()));
    AddChild(CWidgetPtr(m_top.get()));
    AddChild(CWidgetPtr(m_bottom.get()));
}

void CScrollWidget::Load(const CSettingsGroup& node, const CSettingsGroup& templates)
{
    // The members still hold references to the old parts here, so each stays alive until it is
    // replaced below.
    for (CWidget* part : {static_cast<CWidget*>(m_thumb.get()), static_cast<CWidget*>(m_top.get()),
             static_cast<CWidget*>(m_bottom.get()), static_cast<CWidget*>(m_back.get())}) {
        if (part)
            RemoveChildRaw(part);
    }
    // Done before the new parts are added under the same names, so that a lookup by name does not
    // meet an old one.
    PurgeRemovedChildren();

    const CSettingsGroup& scrollTemplate = FindWidgetTemplate(node, templates, "scroll_template");
    m_soundOnDragAndDrop = AttributeKey(scrollTemplate, "sound_on_drag_and_drop");
    m_soundOnButtonPress = AttributeKey(scrollTemplate, "sound_on_button_press");
    m_soundOnSetValue = AttributeKey(scrollTemplate, "sound_on_set_value");
    // Without the attribute the current direction stays; any text other than "true" makes the bar
    // horizontal.
    if (const std::string* vertical = FindWidgetAttribute(scrollTemplate, "vertical"))
        m_vertical = *vertical == "true";

    m_thumb = MakeButton(CImage(AttributeKey(scrollTemplate, "thumb_image")), zj::core::kScrollPartThumb);
    m_back = new CImageWidget(AttributeKey(scrollTemplate, "back_image"), zj::core::kScrollPartBack, 0, 0);
    m_back->SetNameFromLayout(false);
    m_top = MakeButton(CImage(AttributeKey(scrollTemplate, "top_image")), zj::core::kScrollPartTop);
    m_bottom = MakeButton(CImage(AttributeKey(scrollTemplate, "bottom_image")), zj::core::kScrollPartBottom);

    const CVector2 content = GetContentSize();
    // This goes through the override, so a thickness the bar already has is kept and only the
    // length comes from the new images. The size is read back for Arrange for that reason.
    SetSize(content.x, content.y);
    const CVector2 size = GetSize();
    Arrange(size.x, size.y);

    // The order matters: the page is limited by the maximum, and the value by both. A maximum of
    // 10, a page of 4 and a value of 8 end with the value at 6; set first, the value would be held
    // to the old range.
    SetMaxValue(ReadOr(node, "max_value", 1));
    SetPageSize(ReadOr(node, "page_size", 1));
    SetValue(ReadOr(node, "value", 0));
    m_wheelFactor = 1;
    ReadAttributeFloat(node, "mouse_wheel_k", m_wheelFactor);
    m_buttonStep = 1;
    ReadAttributeFloat(node, "button_value", m_buttonStep);
    CWidget::Load(node, templates);
}

void CScrollWidget::SetSize(float width, float height)
{
    // Once the thickness is nonzero it is fixed: a vertical bar 16 wide that is asked for 40 by
    // 300 becomes 16 by 300.
    const CVector2 current = GetSize();
    if (m_vertical && current.x != 0)
        width = current.x;
    else if (!m_vertical && current.y != 0)
        height = current.y;
    CWidget::SetSize(width, height);
    UpdateThumb();
}

CVector2 CScrollWidget::GetContentSize()
{
    if (!HasParts())
        return {0, 0};
    const CVector2 top = m_top->GetContentSize();
    const CVector2 bottom = m_bottom->GetContentSize();
    const CVector2 thumb = m_thumb->GetContentSize();
    // The image's own pixels are used, not the back widget's size, which Arrange has stretched;
    // otherwise the natural size would follow the current layout.
    const zj::graphics::CPixelSize pixels = m_back->GetImage().GetSize();
    const CVector2 back{static_cast<float>(pixels.width), static_cast<float>(pixels.height)};
    const float across = std::max({Across(back), Across(bottom), Across(top)});
    const float along = std::max(Along(thumb), Along(back)) + Along(top) + Along(bottom);
    return m_vertical ? CVector2{across, along} : CVector2{along, across};
}

float CScrollWidget::Clamped(float value) const
{
    // Written as a negation so that NaN also becomes 0. The upper limit cannot fall below 0,
    // because the setters keep the page within the maximum.
    if (!(value > 0))
        value = 0;
    return std::min(value, m_maximum - m_page);
}

void CScrollWidget::SetValue(float value) { MoveTo(value); }

// The parent is told even when clamping leaves the value as it was, so it must accept repeated
// events.
void CScrollWidget::MoveTo(float value)
{
    m_value = Clamped(value);
    PlaceThumb();
    OnAction();
}

void CScrollWidget::SetMaxValue(float maximum)
{
    // Keeps the maximum at 1 or more, NaN included, since it is a divisor here and in the thumb's
    // placement.
    if (!(maximum >= 1))
        maximum = 1;
    // Scales by the old maximum, so this must precede the assignment. With a page of 40, going
    // from 100 to 50 turns a value of 60 into 30, and the clamp below then brings it to 10.
    m_value *= maximum / m_maximum;
    m_maximum = maximum;
    if (m_page > maximum) {
        m_page = maximum;
        UpdateThumb();
    }
    // A smaller maximum must not leave the value past its end.
    m_value = Clamped(m_value);
    UpdateThumb();
}

void CScrollWidget::SetPageSize(float page)
{
    if (!(page >= 1))
        page = 1;
    // A page equal to the maximum leaves 0 as the only value, and the thumb fills the track.
    m_page = std::min(page, m_maximum);
    m_value = Clamped(m_value);
    UpdateThumb();
}

void CScrollWidget::UpdateThumb()
{
    if (!m_thumb || !m_back)
        return;
    const CVector2 thumb = m_thumb->GetSize();
    // The thumb takes the page's share of the track, rounded up: a page of 3 out of 10 on a track
    // of 95 gives 28.5, so 29.
    const float length = std::ceil(m_page / m_maximum * Along(m_back->GetSize()));
    if (m_vertical)
        m_thumb->SetSize(thumb.x, length);
    else
        m_thumb->SetSize(length, thumb.y);
    PlaceThumb();
}

void CScrollWidget::PlaceThumb()
{
    if (!m_thumb || !m_back)
        return;
    const CVector2 at = m_thumb->GetPosition(false);
    const CVector2 back = m_back->GetPosition(false);
    // On a track of 100 with a maximum of 10 and a page of 3, the last value, 7, starts the thumb
    // at 70, and its length of 30 ends exactly at the track's end. Only the position along the
    // track changes; the centring from Arrange is kept.
    const float start = m_value / m_maximum * Along(m_back->GetSize());
    if (m_vertical)
        m_thumb->SetPositionXY(at.x, start + back.y);
    else
        m_thumb->SetPositionXY(start + back.x, at.y);
}

void CScrollWidget::OnAction()
{
    if (CBaseWidget* parent = GetParent())
        parent->OnEvent("value_changed", this);
}

bool CScrollWidget::OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    // Taken before the base class passes the press on, so that the change of state shows whether
    // this press caught the thumb.
    const bool thumbWasPressed = IsPressed(m_thumb.get());
    const CVector2 at{static_cast<float>(point.x), static_cast<float>(point.y)};
    if (CWidget::OnMouseDown(point, button, modifiers, pass)) {
        if (!thumbWasPressed && IsPressed(m_thumb.get())) {
            PlayWidgetSound(m_soundOnDragAndDrop);
            // The distance from the thumb's start to the pointer, 10 for a press at 50 on a thumb
            // at 40. Dragging subtracts it, so the thumb does not jump to the pointer.
            m_dragOffset = Along(at) - Along(m_thumb->GetPosition(false));
        }
        return true;
    }
    if (!m_back || !m_thumb || !InsideTransformedRect(*m_back, at.x, at.y))
        return false;
    PlayWidgetSound(m_soundOnSetValue);
    // The press was not taken by a child, so comparing with the thumb's start is enough to tell
    // which way to move by one page.
    const bool beyond = Along(at) >= Along(m_thumb->GetPosition(false));
    MoveTo(m_value + (beyond ? m_page : -m_page));
    return true;
}

bool CScrollWidget::OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass)
{
    CWidget::OnMouseMove(point, modifiers, pass);
    if (!IsPressed(m_thumb.get()) || !m_back)
        return false;
    const float backLength = Along(m_back->GetSize());
    const float travel = backLength - Along(m_thumb->GetSize());
    // A thumb that fills the track has nowhere to go, and the division below needs a real
    // distance.
    if (std::fabs(travel) < 0.01f)
        return false;
    const CVector2 at{static_cast<float>(point.x), static_cast<float>(point.y)};
    const float start = Along(m_back->GetPosition(false));
    // Turns the thumb's new start back into a value. With the pointer at 61, a drag offset of 10,
    // a back starting at 16, a travel of 70 and a range of 7, this is 35 * 7 / 70 = 3.5. MoveTo
    // clamps a pointer dragged past either end.
    MoveTo((Along(at) - m_dragOffset - start) * (m_maximum - m_page) / travel);
    return true;
}

bool CScrollWidget::OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    const bool topWasPressed = IsPressed(m_top.get());
    const bool bottomWasPressed = IsPressed(m_bottom.get());
    const bool thumbWasPressed = IsPressed(m_thumb.get());
    if (!CWidget::OnMouseUp(point, button, modifiers, pass))
        return false;
    // A button acts on release, when it goes from pressed to not pressed during the base call.
    // Ending a drag only plays the sound, as the moves have already set the value.
    if (topWasPressed && !IsPressed(m_top.get())) {
        PlayWidgetSound(m_soundOnButtonPress);
        MoveTo(m_value - m_buttonStep);
    } else if (bottomWasPressed && !IsPressed(m_bottom.get())) {
        PlayWidgetSound(m_soundOnButtonPress);
        MoveTo(m_value + m_buttonStep);
    } else if (thumbWasPressed && !IsPressed(m_thumb.get())) {
        PlayWidgetSound(m_soundOnDragAndDrop);
    }
    return true;
}

bool CScrollWidget::OnMouseWheel(const platform::POINT& point, int32_t delta, uint32_t modifiers, int pass)
{
    // Children get the wheel first. A positive delta lowers the value: 120 with a factor of 0.05
    // takes off 6. The event counts as handled even at the end of the range.
    if (!CWidget::OnMouseWheel(point, delta, modifiers, pass))
        MoveTo(m_value - static_cast<float>(delta) * m_wheelFactor);
    return true;
}

void CScrollWidget::BindParts(CBaseWidget* source)
{
    CWidget::BindParts(source);
    m_thumb = FindPart<CButtonWidget>(*this, zj::core::kScrollPartThumb);
    m_top = FindPart<CButtonWidget>(*this, zj::core::kScrollPartTop);
    m_bottom = FindPart<CButtonWidget>(*this, zj::core::kScrollPartBottom);
    m_back = FindPart<CImageWidget>(*this, zj::core::kScrollPartBack);
}

zj::core::Result CScrollWidget::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    const zj::core::CKeyString& none = zj::res::EmptyKey();
    for (CWidget* part : {static_cast<CWidget*>(m_thumb.get()), static_cast<CWidget*>(m_top.get()),
             static_cast<CWidget*>(m_bottom.get()), static_cast<CWidget*>(m_back.get())}) {
        // A failing part ends the call before the sounds and the base class are reached.
        if (part && part->GetDependencies(list, none) != zj::core::kResultOk)
            return zj::core::kErrorGeneral;
    }
    for (const zj::core::CKeyString* sound : {&m_soundOnDragAndDrop, &m_soundOnButtonPress, &m_soundOnSetValue}) {
        if (sound->GetLength() != 0)
            list->push_back(zj::res::MakeKey(zj::res::KeyText(*sound)));
    }
    return CWidget::GetDependencies(list, id);
}

} // namespace zj::gui
