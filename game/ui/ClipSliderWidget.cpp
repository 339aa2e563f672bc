#include "game/ui/ClipSliderWidget.h"

#include "engine/core/SettingsGroup.h"

#include <cmath>

namespace game::ui {

CClipSliderWidget::CClipSliderWidget()
    : zj::gui::CSliderWidget(zj::graphics::CImage(), zj::graphics::CImage(), zj::core::CSettingsGroup::GetEmptyKey(),
          0, 0)
{
}

CClipSliderWidget::CClipSliderWidget(const CClipSliderWidget& source) : zj::gui::CSliderWidget(source) {}

CClipSliderWidget::~CClipSliderWidget() = default;

void CClipSliderWidget::OnAction()
{
    zj::gui::CSliderWidget::OnAction();
    // The parent may have replaced the indicator while it heard the event.
    const zj::misc::CRefPtr<zj::gui::CClipWidget> indicator = m_indicator;
    if (indicator)
        indicator->GetClip().SeekTime(static_cast<int32_t>(std::lround(GetValue() * 1000.0f)));
}

void CClipSliderWidget::SetIndicator(const zj::misc::CRefPtr<zj::gui::CClipWidget>& indicator)
{
    // Held before the old one goes, so that setting the same indicator keeps it alive.
    const zj::misc::CRefPtr<zj::gui::CClipWidget> held = indicator;
    m_indicator = held;
    if (held)
        held->GetClip().Resume();
    OnAction();
}

} // namespace game::ui
