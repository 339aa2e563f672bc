#pragma once

// Small windows that tell the player something or ask one question: the rate request, the
// update notice, the coming-soon notice, the login offer for guests, the rules, the
// questions and answers, and the busy indicator.
#include "game/ui/CommonDialog.h"

#include <functional>

namespace game {

// Asks for a rating once per client version, until the player rates or declines for good.
class CRateAppDialog : public ui::CCommonDialog {
public:
    CRateAppDialog();

    // "rate_now", "never_ask" and "ask_later"; nothing else, not even "close_button".
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
};

// A newer client exists. It cannot be closed: its buttons run the action (the update).
class CUpdateVersionWindow : public ui::CCommonDialog {
public:
    explicit CUpdateVersionWindow(std::function<void()> action);

    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    // Consumed.
    bool OnBackKey() override { return true; }

private:
    std::function<void()> m_action;
};

class CComingSoonWindow : public ui::CCommonDialog {
public:
    CComingSoonWindow();

    // "yes" and "close_button" close; the rest is ignored.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
};

// Offers a player without social login the login and its present.
class CGuestNotificationPopup : public ui::CCommonDialog {
public:
    CGuestNotificationPopup();

    // The common handling, then "mossa_login" goes to the logout scene for a login.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
};

// The rules; a ticked "do_not_show" at the close keeps them from coming again.
class CRules20Window : public ui::CWindow {
public:
    CRules20Window();
};

class CFaqWindow : public ui::CWindow {
public:
    CFaqWindow();
};

// A busy indicator, closed by whoever opened it. Over the splash screens it stays hidden.
class CWaitWindow : public ui::CWindow {
public:
    CWaitWindow();

    // Consumed.
    bool OnBackKey() override { return true; }
};

// Every new client version asks again; the dialog is queued while the question is open.
void ShowRateAppIfNeeded();
// Unless the player asked not to see the rules again.
bool ShouldShowRules20();
// The first "%d" of the window's "present_for_login_text" becomes the login award.
void FillLoginPresentText(zj::gui::CBaseWidget* window);

} // namespace game
