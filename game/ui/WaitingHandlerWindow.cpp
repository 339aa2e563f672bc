/*
 * Builds the waiting window from its fixed layout key, adding no behaviour.
 */
#include "game/ui/WaitingHandlerWindow.h"

namespace game {

namespace {
const zj::core::CKeyStringStorage<88> kLayout("activity_window");
} // namespace

CWaitingHandlerWindow::CWaitingHandlerWindow() : ui::CWindow(kLayout)
{
}

} // namespace game
