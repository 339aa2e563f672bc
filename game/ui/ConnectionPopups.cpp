/*
 * Decides when a network dialog is due and ties its closing to the profile, which holds both the
 * error and the player's choice about the notice. ShowConnectionErrorIfNeeded reads the error and
 * opens a dialog; closing that dialog clears the error, so the next call finds nothing to show.
 */
#include "game/ui/ConnectionPopups.h"

#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/profile/Profile.h"
#include "game/ui/Checkbox.h"

#include <cstring>
#include <optional>

namespace game {

namespace {

using zj::res::MakeKey;

constexpr const char* kWifiName = "wifi_template";
constexpr const char* kNoConnectionName = "no_internet";
constexpr const char* kBusyName = "server_busy_window";

// Error codes of a server that answered but cannot serve now.
constexpr int kBusyCode = 6;
constexpr int kOverloadedCode = 8;

// Follows the object's life, not its visibility: a closed dialog that is still referenced counts
// as alive.
bool g_noConnectionAlive = false;

bool IsCloseButton(const char* name, zj::gui::CBaseWidget* sender)
{
    const std::string_view id = ui::PressedName(name, sender);
    return id == "ok" || id == "close_button";
}

// The map's answer to the back key, which these dialogs share.
bool MapBackKey()
{
    if (CGameApplication* application = GetGameApplication())
        application->OnMapBackKey();
    return true;
}

std::optional<bool>& CheckConnectionSetting()
{
    // Empty means not read yet, which a plain bool could not tell from a setting read as false.
    static std::optional<bool> value;
    return value;
}

} // namespace

CWifiConnectionPopup::CWifiConnectionPopup() : ui::CCommonDialog(MakeKey(kWifiName))
{
    // Null when the layout has no such child or it is of another type; the buttons then just close
    // the dialog.
    m_wifi = dynamic_cast<ui::CCheckbox*>(FindChild(MakeKey("wifi"), true).get());
    Setup(kWifiName);
}

void CWifiConnectionPopup::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    // The base handling is not called, so a handler given to SetEventHandler is not asked here.
    if (!IsCloseButton(name, sender))
        return;
    if (m_wifi && m_wifi->IsChecked()) {
        if (CProfile* profile = GetProfile()) {
            profile->DisableWifiWindow();
            profile->SetModified();
        }
    }
    OnBack();
}

CNoConnectionWindow::CNoConnectionWindow() : ui::CCommonDialog(MakeKey(kNoConnectionName))
{
    g_noConnectionAlive = true;
    Setup(kNoConnectionName);
}

CNoConnectionWindow::~CNoConnectionWindow()
{
    g_noConnectionAlive = false;
}

void CNoConnectionWindow::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    if (!IsCloseButton(name, sender))
        return;
    // Cleared before closing, or the error would open a new dialog once this one is gone.
    if (CProfile* profile = GetProfile())
        profile->ClearError();
    OnBack();
}

bool CNoConnectionWindow::OnBackKey()
{
    return MapBackKey();
}

bool CNoConnectionWindow::IsAlive()
{
    return g_noConnectionAlive;
}

CServerIsBusyWindow::CServerIsBusyWindow() : ui::CCommonDialog(MakeKey(kBusyName))
{
    // Looks the profile up when the dialog closes instead of capturing it now, since it may have
    // changed by then.
    AddCloseCallback([](const ui::CWindow*) {
        if (CProfile* profile = GetProfile())
            profile->ClearError();
    });
    Setup(kBusyName);
}

bool CServerIsBusyWindow::OnBackKey()
{
    return MapBackKey();
}

bool ShouldShowWifiWarning()
{
    // A reference, so the value read below stays stored for later calls.
    std::optional<bool>& check = CheckConnectionSetting();
    if (!check) {
        const Value& config = GetProjectConfig("misc.config");
        check = config["config"]["wifi_settings"]["check_connection"].AsBool();
    }
    if (!*check)
        return false;
    const CProfile* profile = GetProfile();
    if (!profile || profile->GetDisableWifiWindow())
        return false;
    CGameApplication* application = GetGameApplication();
    if (!application)
        return false;
    const int kind = application->GetConnectionType();
    return kind == 4 || kind == 5;
}

void ResetWifiWarningSetting()
{
    CheckConnectionSetting().reset();
}

bool ShowConnectionErrorIfNeeded(zj::gui::CBaseWindow* window)
{
    CProfile* profile = GetProfile();
    // A living no-connection dialog blocks a new one over any window. The busy dialog has no such
    // flag; only the modal test, on this window alone, keeps it from being doubled.
    if (!window || !profile || !profile->HasError() || g_noConnectionAlive || window->GetModalWindow())
        return false;
    const int code = profile->GetLastErrorCode();
    zj::gui::CWindowPtr dialog;
    // Codes 6 and 8 give the busy dialog; any other, such as 3, gives the no-connection one.
    if (code == kBusyCode || code == kOverloadedCode)
        dialog = zj::gui::CWindowPtr(new CServerIsBusyWindow());
    else
        dialog = zj::gui::CWindowPtr(new CNoConnectionWindow());
    window->ShowModal(dialog);
    return true;
}

} // namespace game
