/*
 * Builds a common dialog from a single name and queues it through the windows manager, provided
 * the request, the application and its suppression setting all allow it.
 */
#include "game/ui/AntiCheatWindow.h"

#include "engine/res/KeyStringValue.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/app/WindowsManager.h"

namespace game {

namespace {
const char* const kName = "anti_cheat_window";
}

CAntiCheatWindow::CAntiCheatWindow() : ui::CCommonDialog(zj::res::MakeKey(kName))
{
    Setup(kName);
}

void OfferAntiCheatWindow(bool show)
{
    CGameApplication* application = GetGameApplication();
    if (!show || !application || application->IsAntiCheatDialogSuppressed())
        return;
    // The window is created only once there is a manager to take it.
    if (CWindowsManager* manager = GetWindowsManager())
        manager->EnqueueWindow(new CAntiCheatWindow());
}

} // namespace game
