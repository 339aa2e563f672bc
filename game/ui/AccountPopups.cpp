/*
 * Turns button presses in the account windows into scene switches and calls to the game-services
 * plug-in. The two confirmations differ in what they hand to the logout scene: an empty value, or
 * flags for the profile and the social registration. The account window starts a login and learns
 * the outcome through its event receiver, which leads back to RefreshView and, on failure, to the
 * notice. Where a manager or the plug-in is null, the action is skipped.
 */
#include "game/ui/AccountPopups.h"

#include "engine/core/TextConversion.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/app/SceneManager.h"
#include "game/app/WindowsManager.h"
#include "game/app/api/CounterPlugin.h"
#include "game/ui/Button.h"
#include "game/ui/InfoPopups.h"
#include "game/ui/Label.h"
#include "game/ui/WidgetPath.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace game {

namespace {

using zj::res::MakeKey;

// Each dialog name is used twice, as the widget key and as the argument of Setup, so the two
// cannot drift apart.
constexpr const char* kLogoutName = "logout_confiramtion";
constexpr const char* kResetName = "reset_profile_confiramtion";
constexpr const char* kNoLoginName = "no_google_play_games_login";
constexpr const char* kAchievements = "achievements_button";

void SwitchToLogoutScene(const Value& params)
{
    if (CSceneManager* scenes = GetSceneManager())
        scenes->SwitchToScene(CSceneManager::kSceneLogout, params);
}

api::ICounterPlugin* GameServicesPlugin()
{
    CGameApplication* application = GetGameApplication();
    return application ? application->GetCounterPlugin() : nullptr;
}

// True when the confirmation's own handling closed it.
bool CloseOnNo(ui::CWindow& window, std::string_view pressed)
{
    if (pressed != "no" && pressed != "close_button")
        return false;
    window.OnBack();
    return true;
}

} // namespace

CLogoutConfirmationWindow::CLogoutConfirmationWindow() : ui::CCommonDialog(MakeKey(kLogoutName))
{
    Setup(kLogoutName);
}

void CLogoutConfirmationWindow::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    const std::string_view pressed = ui::PressedName(name, sender);
    // The empty value carries none of the flags that CRestartGameWindow sets. Other events end
    // here, as the base OnEvent is not called.
    if (!CloseOnNo(*this, pressed) && pressed == "yes")
        SwitchToLogoutScene(Value());
}

CRestartGameWindow::CRestartGameWindow() : ui::CCommonDialog(MakeKey(kResetName))
{
    Setup(kResetName);
}

void CRestartGameWindow::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    const std::string_view pressed = ui::PressedName(name, sender);
    if (CloseOnNo(*this, pressed) || pressed != "yes")
        return;
    Value params(Value::ValueTypeObject);
    params["remove_profile"] = Value(true);
    params["unregister_social"] = Value(true);
    SwitchToLogoutScene(params);
}

CNoGooglePlayGamesLoginWindow::CNoGooglePlayGamesLoginWindow() : ui::CCommonDialog(MakeKey(kNoLoginName))
{
    Setup(kNoLoginName);
}

void CNoGooglePlayGamesLoginWindow::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    if (ui::PressedName(name, sender) == "ok")
        OnBack();
    ui::CCommonDialog::OnEvent(name, sender);
}

CGooglePlayWindow::CGooglePlayWindow()
    : ui::CWindow(MakeKey("google_play_services_window")), m_receiver(std::make_unique<CEventReceiver>())
{
    // Takes the first match. Without one the pointer is null, and RefreshView and OnEvent skip the
    // account button.
    const std::vector<ui::CButton*> buttons = FindButtons("/account_panel/account_button", this);
    m_accountButton = buttons.empty() ? nullptr : buttons.front();
    RefreshView();
    // Both handlers capture this, so the receiver must not outlive the window.
    m_receiver->AddEventHandler(
        "gameplay_integration_login_result", [this](const Value& event) { OnLoginResult(event); }, false);
    m_receiver->AddEventCallback("gameplay_integration_logout_result", [this] { RefreshView(); }, false);
}

CGooglePlayWindow::~CGooglePlayWindow()
{
    m_receiver.reset();
}

void CGooglePlayWindow::RefreshView()
{
    api::ICounterPlugin* plugin = GameServicesPlugin();
    if (!plugin)
        return;
    const bool loggedIn = plugin->IsLoggedIn();
    if (m_accountButton) {
        // Picks the properties by state: logged in reads "on_image" and "on_text", logged out
        // "off_image" and "off_text".
        const std::string prefix = loggedIn ? "on_" : "off_";
        m_accountButton->SetBackground(MakeKey(m_accountButton->GetProperty(prefix + "image")));
        if (auto* text = dynamic_cast<ui::CLabel*>(m_accountButton->FindChild(MakeKey("text"), false).get())) {
            text->SetText(zj::core::AnsiToWide(m_accountButton->GetProperty(prefix + "text")));
            UpdateLayoutFlat();
        }
    }
    if (loggedIn) {
        ShowChildByPath(this, kAchievements, true);
        EnableChild(kAchievements);
    } else {
        HideChildByPath(this, kAchievements, true);
        DisableChild(kAchievements);
    }
}

void CGooglePlayWindow::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    ui::CWindow::OnEvent(name, sender);
    if (!name || std::strcmp(name, "pressed") != 0 || !sender)
        return;
    api::ICounterPlugin* plugin = GameServicesPlugin();
    if (!plugin)
        return;
    // Compared by address, so the account button's name does not matter here; the achievements
    // button goes by name.
    if (m_accountButton && sender == m_accountButton) {
        if (plugin->IsLoggedIn()) {
            plugin->Logout();
        } else {
            // Shown before Login, so OnLoginResult finds it as the modal window even if the result
            // arrives during the call. Logout shows none: its event only refreshes the view.
            ShowModal(zj::gui::CWindowPtr(new CWaitWindow()));
            plugin->Login();
        }
    } else if (ui::PressedName(name, sender) == kAchievements) {
        plugin->ShowAchievements();
    }
}

void CGooglePlayWindow::OnLoginResult(const Value& event)
{
    // With no modal window the cast gives null and nothing is closed.
    if (auto* wait = dynamic_cast<ui::CWindow*>(GetModalWindow().get()))
        wait->OnBack();
    // Runs for both outcomes, so it has to stay ahead of the early return on success.
    RefreshView();
    if (event["success"].AsBool())
        return;
    // The notice is created only when there is a manager to take it.
    if (CWindowsManager* windows = GetWindowsManager())
        windows->EnqueueWindow(new CNoGooglePlayGamesLoginWindow());
}

} // namespace game
