/*
 * Turns presses and drags along a track into a value from 0 to 1 and shows that value as the
 * thumb's place. The place is derived: PlaceThumb computes it from m_value, TravelLength and the
 * left inset, so it must run again after the value or the width changes. TakeValueAt does the
 * reverse for the mouse handlers and then reports through OnAction. The constructor and Load
 * create both parts and let ArrangeParts add them, while a clone starts without parts and looks
 * them up in BindParts.
 */
#include "engine/gui/SliderWidget.h"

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
using CImagePtr = zj::misc::CRefPtr<CImageWidget>;

// Added to the caller's mask in the constructor, because a drag is followed through moves and
// ended by a release.
constexpr uint32_t kOwnEvents = CBaseWidget::kEventMouseMove | CBaseWidget::kEventMouseUp;
constexpr uint32_t kAllAnchors =
    CWidget::kAnchorLeft | CWidget::kAnchorRight | CWidget::kAnchorTop | CWidget::kAnchorBottom;

CImagePtr MakePart(const CImage& image, const zj::core::CKeyString& name)
{
    CImagePtr part(new CImageWidget(image, name, 0, 0));
    part->SetNameFromLayout(false);
    return part;
}

float PixelWidth(const CImageWidget* part) { return part ? static_cast<float>(part->GetImage().GetSize().width) : 0; }
float PixelHeight(const CImageWidget* part)
{
    return part ? static_cast<float>(part->GetImage().GetSize().height) : 0;
}

} // namespace

CSliderWidget::CSliderWidget(
    const CImage& track, const CImage& thumb, const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask | kOwnEvents)
    , m_thumb(MakePart(thumb, zj::core::kSliderPartThumb))
    , m_track(MakePart(track, zj::core::kSliderPartSlider))
{
    m_track->SetAnchorFlags(kAllAnchors);
    // The base call skips PlaceThumb, which ArrangeParts runs once the parts are set up.
    CWidget::SetSize(PixelWidth(m_track.get()), GetContentSize().y);
    ArrangeParts();
}

CSliderWidget::CSliderWidget(const CSliderWidget& source)
    : CWidget(source), m_value(source.m_value), m_sound(source.m_sound)
{
}

// Needs both parts and the final height, since the parts are centred in it: a thumb 12 high in a
// height of 20 goes to y = 4. The image flags are added to those already set.
void CSliderWidget::ArrangeParts()
{
    const float height = GetSize().y;
    m_thumb->SetPositionXY(0, (height - m_thumb->GetSize().y) / 2);
    m_thumb->SetAnchorFlags(kAnchorLeft | kAnchorTop);
    CImage& thumbImage = m_thumb->GetImage();
    thumbImage.SetFlags(thumbImage.GetFlags() | CImage::kFlagWholePixels);
    CImage& trackImage = m_track->GetImage();
    trackImage.SetFlags(trackImage.GetFlags() | CImage::kFlagNineSlice | CImage::kFlagWholePixels);
    m_track->SetPositionXY(0, (height - m_track->GetSize().y) / 2);
    AddChild(CWidgetPtr(m_track.get()));
    AddChild(CWidgetPtr(m_thumb.get()));
    PlaceThumb();
}

void CSliderWidget::Load(const CSettingsGroup& node, const CSettingsGroup& templates)
{
    const CSettingsGroup& sliderTemplate = FindWidgetTemplate(node, templates, "slider_template");
    m_sound = AttributeKey(sliderTemplate, "sound");
    SetInsetValues(ReadInsets(sliderTemplate, "insets"));

    // A reload replaces the parts; the old ones must not stay drawn under the new ones.
    for (CImageWidget* part : {m_track.get(), m_thumb.get()}) {
        if (part)
            RemoveChildRaw(part);
    }
    PurgeRemovedChildren();
    m_track = MakePart(CImage(AttributeKey(sliderTemplate, "slider_image")), zj::core::kSliderPartSlider);
    m_track->SetAnchorFlags(kAllAnchors);
    m_thumb = MakePart(CImage(AttributeKey(sliderTemplate, "thumb_image")), zj::core::kSliderPartThumb);
    // Must follow the creation of both parts, because the height comes from the taller image.
    SetSize(PixelWidth(m_track.get()), PixelHeight(m_track.get()));
    ArrangeParts();

    float value = 0;
    ReadAttributeFloat(node, "value", value);
    // NaN is caught first, as std::clamp would pass it through: its comparisons with NaN are
    // false.
    m_value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    PlaceThumb();
    // A parent that is already set hears of the loaded value here, before the base class reads the
    // node.
    OnAction();
    PlaceThumb();
    CWidget::Load(node, templates);
}

void CSliderWidget::SetSize(float width, float /*height*/)
{
    CWidget::SetSize(width, GetContentSize().y);
    PlaceThumb();
}

// Measured from the images, not the widgets, so a stretched track does not change it. A part that
// is not bound counts as 0.
CVector2 CSliderWidget::GetContentSize()
{
    return {PixelWidth(m_track.get()), std::max(PixelHeight(m_track.get()), PixelHeight(m_thumb.get()))};
}

// With a width of 200, insets of 10 and a thumb of 20 this is 160. It is negative when the insets
// and thumb exceed the width.
float CSliderWidget::TravelLength() const
{
    const CInsets insets = GetInsets();
    return GetSize().x - insets.left - insets.right - (m_thumb ? m_thumb->GetSize().x : 0);
}

void CSliderWidget::PlaceThumb()
{
    if (!m_thumb)
        return;
    // In the same example a value of 0.25 gives x = 160 * 0.25 + 10 = 50.
    m_thumb->SetPositionXY(TravelLength() * m_value + GetInsets().left, m_thumb->GetPosition(false).y);
}

void CSliderWidget::SetValue(float value, bool notify)
{
    m_value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    PlaceThumb();
    if (notify)
        OnAction();
}

void CSliderWidget::TakeValueAt(float x)
{
    const float length = TravelLength();
    const float thumbWidth = m_thumb ? m_thumb->GetSize().x : 0;
    // Half the thumb is taken off so that its middle lands under the pointer: x = 100 gives 100 -
    // 10 - 10 = 80, and 80 / 160 = 0.5. The min and max keep the bounds in order for a negative
    // length, as std::clamp requires.
    const float t = std::clamp(x - GetInsets().left - thumbWidth / 2, std::min(0.0f, length), std::max(0.0f, length));
    m_value = length == 0 ? 0.0f : std::clamp(t / length, 0.0f, 1.0f);
    PlaceThumb();
    OnAction();
}

void CSliderWidget::OnAction()
{
    if (CBaseWidget* parent = GetParent())
        parent->OnEvent("value_changed", this);
}

bool CSliderWidget::OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    CWidget::OnMouseDown(point, button, modifiers, pass);
    const float x = static_cast<float>(point.x);
    const float y = static_cast<float>(point.y);
    // The thumb is tested before the track it overlaps. A press on it starts a drag and leaves the
    // value alone; a press on the track sets the value but starts no drag.
    if (m_thumb) {
        const CVector2 at = m_thumb->GetPosition(false);
        const CVector2 size = m_thumb->GetSize();
        if (x >= at.x && x < at.x + size.x && y >= at.y && y < at.y + size.y) {
            m_dragging = true;
            PlayWidgetSound(m_sound);
            return true;
        }
    }
    if (m_track && x >= 0 && x < GetSize().x) {
        const float top = m_track->GetPosition(false).y;
        if (y >= top && y < top + m_track->GetSize().y) {
            TakeValueAt(x);
            PlayWidgetSound(m_sound);
            return true;
        }
    }
    return false;
}

bool CSliderWidget::OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass)
{
    CWidget::OnMouseMove(point, modifiers, pass);
    if (!m_dragging)
        return false;
    // There is no hit test, so a drag goes on when the pointer leaves the track.
    TakeValueAt(static_cast<float>(point.x));
    return true;
}

bool CSliderWidget::OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    CWidget::OnMouseUp(point, button, modifiers, pass);
    if (!m_dragging)
        return false;
    TakeValueAt(static_cast<float>(point.x));
    PlayWidgetSound(m_sound);
    // Cleared last, so IsDragging is still true while the parent handles the final
    // "value_changed".
    m_dragging = false;
    return true;
}

void CSliderWidget::BindParts(CBaseWidget* source)
{
    CWidget::BindParts(source);
    // The names are those MakePart was given; they are the only link from a clone to its parts.
    m_thumb = FindPart<CImageWidget>(*this, zj::core::kSliderPartThumb);
    m_track = FindPart<CImageWidget>(*this, zj::core::kSliderPartSlider);
}

zj::core::Result CSliderWidget::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    const zj::core::CKeyString& none = zj::res::EmptyKey();
    for (CImageWidget* part : {m_thumb.get(), m_track.get()}) {
        if (part && part->GetDependencies(list, none) != zj::core::kResultOk)
            return zj::core::kErrorGeneral;
    }
    if (m_sound.GetLength() != 0)
        list->push_back(m_sound);
    return CWidget::GetDependencies(list, id);
}

} // namespace zj::gui
