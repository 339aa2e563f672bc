/*
 * Runs a stored callback when a video ends with result 0, and finds such widgets in a tree by
 * handing the path and root to the generic typed search.
 */
#include "game/map/VideoOfferWidget.h"

#include "game/ui/WidgetPath.h"

namespace game {

CVideoOfferWidget::CVideoOfferWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : ui::CWidget(name, layer, eventMask)
{
}

void CVideoOfferWidget::OnEvent(const char*, zj::gui::CBaseWidget*) {}

void CVideoOfferWidget::OnVideoResult(int result)
{
    // Calling an empty std::function would throw, so it is tested first.
    if (result != 0 || !m_callback)
        return;
    // The callback may close the window holding this widget.
    const std::function<void()> callback = m_callback;
    callback();
}

std::vector<CVideoOfferWidget*> FindVideoOfferWidgets(const std::string& path, zj::gui::CBaseWidget* root)
{
    return FindWidgetsOfType<CVideoOfferWidget>(path, root);
}

} // namespace game
