#pragma once

// The game's slider: a game widget that takes its default look, orientation and range from
// the GUI asset "slider" and moves its child "thumb" along its width or height. A press
// takes the value under the pointer and starts a drag; moves over the slider follow it
// until a release ends it. It sends no event: owners read the value.
#include "game/ui/Widget.h"

namespace game::ui {

class CSlider : public CWidget {
public:
    // Asks for every release in the second input pass, so that a release anywhere ends a
    // drag; then loads the asset "slider" as its own layout.
    CSlider();
    // The range, value and orientation; the thumb is found again by BindParts.
    CSlider(const CSlider& source);

    zj::gui::CBaseWidget* Clone() override { return new CSlider(*this); }
    void BindParts(zj::gui::CBaseWidget* source) override;
    void SetSizeEx(float width, float height, bool deep) override;
    void SetSize(float width, float height) override;
    bool OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass) override;
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    bool OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    // The game widget's load, then "min", "max", "value" and "vertical"; the thumb is
    // disabled so that input reaches the slider.
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;

    float GetValue() const { return m_value; }
    float GetMinimum() const { return m_minimum; }
    float GetMaximum() const { return m_maximum; }
    bool IsHorizontal() const { return m_horizontal; }
    bool IsDragging() const { return m_dragging; }
    float GetTrackLength() const { return m_trackLength; }
    zj::gui::CBaseWidget* GetThumb() const { return m_thumb.get(); }

private:
    // The thumb at the value's share of the track; an empty track is stored as 1 and
    // leaves the thumb where it is.
    void PlaceThumb();
    // The value under a point of the slider, held to the range; then the thumb follows.
    void TakeValueAt(const platform::POINT& point);
    float ThumbExtent() const;

    bool m_horizontal = false;
    // Held so that a thumb removed from the tree is never reached freed.
    zj::misc::CRefPtr<zj::gui::CBaseWidget> m_thumb;
    float m_maximum = 100;
    float m_minimum = 0;
    float m_value = 0;
    bool m_dragging = false;
    float m_trackLength = 1;
};

} // namespace game::ui
