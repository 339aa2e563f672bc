#pragma once

// A scroll bar: a track image with a draggable thumb between two arrow buttons,
// horizontal or vertical, holding a value in [0, maximum - page]. It sends
// "value_changed" to its parent whenever its value is set; its buttons' own events pass
// up through it.
#include "engine/core/KeyString.h"
#include "engine/graphics/Image.h"
#include "engine/gui/ButtonWidget.h"
#include "engine/gui/ImageWidget.h"
#include "engine/gui/Widget.h"

namespace zj::gui {

class CScrollWidget : public CWidget {
public:
    // Each button image is a strip of the four button states.
    CScrollWidget(const zj::graphics::CImage& back, const zj::graphics::CImage& thumb,
        const zj::graphics::CImage& top, const zj::graphics::CImage& bottom, bool vertical,
        const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    // The values, orientation and sounds; no parts.
    CScrollWidget(const CScrollWidget& source);

    // The size across the axis stays once it is not 0.
    void SetSize(float width, float height) override;
    CVector2 GetContentSize() override;
    bool OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass) override;
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    bool OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    bool OnMouseWheel(const platform::POINT& point, int32_t delta, uint32_t modifiers, int pass) override;
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    CBaseWidget* Clone() override { return new CScrollWidget(*this); }
    void BindParts(CBaseWidget* source) override;
    // "value_changed" to the parent.
    virtual void OnAction();
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

    // Held to [0, maximum - page]; sends the event even when the value stays.
    void SetValue(float value);
    // At least 1; the value keeps its relative place. No event.
    void SetMaxValue(float maximum);
    // In [1, maximum]. No event.
    void SetPageSize(float page);
    float GetValue() const { return m_value; }
    float GetMaxValue() const { return m_maximum; }
    float GetPageSize() const { return m_page; }
    float GetButtonStep() const { return m_buttonStep; }
    void SetButtonStep(float step) { m_buttonStep = step; }
    float GetWheelFactor() const { return m_wheelFactor; }
    void SetWheelFactor(float factor) { m_wheelFactor = factor; }
    bool IsVertical() const { return m_vertical; }
    const zj::misc::CRefPtr<CButtonWidget>& GetThumb() const { return m_thumb; }
    const zj::misc::CRefPtr<CButtonWidget>& GetTop() const { return m_top; }
    const zj::misc::CRefPtr<CButtonWidget>& GetBottom() const { return m_bottom; }
    const zj::misc::CRefPtr<CImageWidget>& GetBack() const { return m_back; }

private:
    // The thumb's length from the page, then its place.
    void UpdateThumb();
    // The thumb's start from the value.
    void PlaceThumb();
    float Clamped(float value) const;
    // Sets the value held, places the thumb and sends the event.
    void MoveTo(float value);
    // The parts placed and anchored for the size, then added as children.
    void Arrange(float width, float height);
    // Along the axis.
    float Along(const CVector2& vector) const { return m_vertical ? vector.y : vector.x; }
    float Across(const CVector2& vector) const { return m_vertical ? vector.x : vector.y; }
    bool HasParts() const { return m_thumb && m_top && m_bottom && m_back; }

    zj::misc::CRefPtr<CButtonWidget> m_thumb;
    zj::misc::CRefPtr<CButtonWidget> m_top;
    zj::misc::CRefPtr<CButtonWidget> m_bottom;
    zj::misc::CRefPtr<CImageWidget> m_back;
    float m_dragOffset = 0;
    float m_value = 0;
    float m_maximum = 1;
    float m_page = 1;
    float m_buttonStep = 1;
    float m_wheelFactor = 1;
    bool m_vertical;
    zj::core::CKeyStringStorage<88> m_soundOnDragAndDrop;
    zj::core::CKeyStringStorage<88> m_soundOnButtonPress;
    zj::core::CKeyStringStorage<88> m_soundOnSetValue;
};

using CScrollWidgetPtr = zj::misc::CRefPtr<CScrollWidget>;

} // namespace zj::gui
