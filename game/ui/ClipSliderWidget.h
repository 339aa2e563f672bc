#pragma once

// The engine slider whose position is also shown by an animation clip: the indicator, a
// clip widget elsewhere in the window, stands at value x 1000 ms of its clip.
#include "engine/gui/ClipWidget.h"
#include "engine/gui/SliderWidget.h"

namespace game::ui {

class CClipSliderWidget : public zj::gui::CSliderWidget {
public:
    // Empty pictures and name; no indicator.
    CClipSliderWidget();
    // The engine slider's copy; the copy has no indicator until one is set.
    CClipSliderWidget(const CClipSliderWidget& source);
    ~CClipSliderWidget() override;

    zj::gui::CBaseWidget* Clone() override { return new CClipSliderWidget(*this); }
    // "value_changed" to the parent, then the indicator's clip seeks to the value.
    void OnAction() override;

    // Holds the new indicator (none clears it) and releases the old; the new clip plays,
    // then the parent hears "value_changed" and the clip shows the current value.
    void SetIndicator(const zj::misc::CRefPtr<zj::gui::CClipWidget>& indicator);
    const zj::misc::CRefPtr<zj::gui::CClipWidget>& GetIndicator() const { return m_indicator; }

private:
    zj::misc::CRefPtr<zj::gui::CClipWidget> m_indicator;
};

} // namespace game::ui
