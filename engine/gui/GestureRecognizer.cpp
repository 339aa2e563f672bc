/*
 * Passes a recogniser's tap, pan and swipe reports straight on to the manager given by SetManager;
 * without one a report is dropped and the recogniser's state stays as it was.
 */
#include "engine/gui/GestureRecognizer.h"

#include "engine/gui/WidgetManager.h"

namespace zj::gui::gestures {

void CBaseGestureRecognizer::ReportTap(const platform::POINT& point)
{
    if (m_manager != nullptr)
        m_manager->OnTap(point);
}

void CBaseGestureRecognizer::ReportPan(const platform::POINT& point, float velocity, int32_t panState)
{
    if (m_manager != nullptr)
        m_manager->OnPan(point, velocity, panState);
}

void CBaseGestureRecognizer::ReportSwipe(const platform::POINT& point, int32_t direction)
{
    if (m_manager != nullptr)
        m_manager->OnSwipe(point, direction);
}

} // namespace zj::gui::gestures
