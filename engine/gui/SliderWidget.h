#pragma once

// A horizontal slider: a track image and a thumb image that the user drags or clicks
// along the track, giving a value between 0 and 1. The widget's left and right insets
// are the ends of the thumb's travel. "value_changed" goes to the parent.
#include "engine/core/KeyString.h"
#include "engine/graphics/Image.h"
#include "engine/gui/ImageWidget.h"
#include "engine/gui/Widget.h"

namespace zj::gui {

class CSliderWidget : public CWidget {
public:
    CSliderWidget(const zj::graphics::CImage& track, const zj::graphics::CImage& thumb,
        const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    // The value and the sound; no parts, not dragging.
    CSliderWidget(const CSliderWidget& source);

    // Keeps the width; the height is always the content height.
    void SetSize(float width, float height) override;
    CVector2 GetContentSize() override;
    bool OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass) override;
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    bool OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    CBaseWidget* Clone() override { return new CSliderWidget(*this); }
    void BindParts(CBaseWidget* source) override;
    // "value_changed" to the parent.
    virtual void OnAction();
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

    // Held to [0, 1].
    void SetValue(float value, bool notify);
    float GetValue() const { return m_value; }
    bool IsDragging() const { return m_dragging; }
    const zj::misc::CRefPtr<CImageWidget>& GetThumb() const { return m_thumb; }
    const zj::misc::CRefPtr<CImageWidget>& GetTrack() const { return m_track; }

private:
    // The parts' images, places, anchors and flags, then both added as children.
    void ArrangeParts();
    void PlaceThumb();
    // The thumb's travel: the width less both insets and the thumb.
    float TravelLength() const;
    void TakeValueAt(float x);

    float m_value = 0;
    zj::misc::CRefPtr<CImageWidget> m_thumb;
    zj::misc::CRefPtr<CImageWidget> m_track;
    bool m_dragging = false;
    zj::core::CKeyStringStorage<88> m_sound;
};

} // namespace zj::gui
