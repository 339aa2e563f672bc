#pragma once

// Windows about the player's accounts: the confirmations before logging out and before
// resetting the game, the platform's game-services account window, and the notice shown
// when the game-services login fails.
#include "game/app/EventReceiver.h"
#include "game/ui/CommonDialog.h"

namespace game {

namespace ui {
class CButton;
}

// "yes" goes to the logout scene; "no" and "close_button" close; nothing else is handled.
class CLogoutConfirmationWindow : public ui::CCommonDialog {
public:
    CLogoutConfirmationWindow();

    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
};

// "yes" goes to the logout scene, which removes the profile and the social registration;
// "no" and "close_button" close; nothing else is handled.
class CRestartGameWindow : public ui::CCommonDialog {
public:
    CRestartGameWindow();

    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
};

// The game-services login failed. "ok" closes, and the common handling follows.
class CNoGooglePlayGamesLoginWindow : public ui::CCommonDialog {
public:
    CNoGooglePlayGamesLoginWindow();

    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
};

// The platform's game-services account: log in or out, open the achievements. Without a
// game-services plug-in it keeps its layout and its buttons do nothing.
class CGooglePlayWindow : public ui::CWindow {
public:
    CGooglePlayWindow();
    ~CGooglePlayWindow() override;

    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    // The account button's look and the achievements button follow the login state.
    void RefreshView();
    // Closes the wait window and refreshes; a failed login queues the notice.
    void OnLoginResult(const Value& event);

private:
    ui::CButton* m_accountButton = nullptr;
    // Destroyed before the window's parts, so no event reaches a half-destroyed window.
    std::unique_ptr<CEventReceiver> m_receiver;
};

} // namespace game
