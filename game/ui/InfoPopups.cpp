/*
 * Builds the small notice windows and turns their button presses into actions. The dialogs pass
 * their name to Setup when built and get the pressed button's name from PressedName. Answers
 * outlive the windows through the profile: the rate dialog sets the flag that ShowRateAppIfNeeded
 * tests, and the rules window stores the value that ShouldShowRules20 reads. Pointers to the
 * application, the profile and the managers are tested before use, and a missing one leaves its
 * step out.
 */
#include "game/ui/InfoPopups.h"

#include "engine/core/Format.h"
#include "engine/core/TextConversion.h"
#include "engine/gui/CheckboxWidget.h"
#include "engine/gui/DragBoxWidget.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/Constants.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/app/SceneManager.h"
#include "game/app/TextHelpers.h"
#include "game/app/WindowsManager.h"
#include "game/app/api/Social.h"
#include "game/profile/ClientSocial.h"
#include "game/profile/Profile.h"
#include "game/ui/Label.h"
#include "game/ui/WidgetPath.h"

#include <cstring>
#include <string_view>
#include <utility>

namespace game {

namespace {

using zj::res::MakeKey;

constexpr const char* kRateName = "rate_app_widget";
constexpr const char* kUpdateName = "new_update";
// The coming-soon dialog gives this string to its base and kComingSoonName to Setup; the other
// dialogs here use one string for both.
constexpr const char* kComingSoonContent = "comming_soon_window";
constexpr const char* kComingSoonName = "coming_soon";
constexpr const char* kGuestName = "guest_notification";

void SetRateAppCompleted()
{
    if (CProfile* profile = GetProfile())
        profile->SetRateAppCompleted(true);
}

} // namespace

CRateAppDialog::CRateAppDialog() : ui::CCommonDialog(MakeKey(kRateName))
{
    Setup(kRateName);
}

// "rate_now" and "never_ask" both set the completed flag, which stops the question until the
// client version changes; "ask_later" leaves it unset, so the next ShowRateAppIfNeeded asks again.
void CRateAppDialog::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    const std::string_view pressed = ui::PressedName(name, sender);
    if (pressed == "rate_now") {
        SetRateAppCompleted();
        if (CGameApplication* application = GetGameApplication())
            application->RateApp();
        OnBack();
    } else if (pressed == "never_ask") {
        SetRateAppCompleted();
        OnBack();
    } else if (pressed == "ask_later") {
        OnBack();
    }
}

CUpdateVersionWindow::CUpdateVersionWindow(std::function<void()> action)
    : ui::CCommonDialog(MakeKey(kUpdateName)), m_action(std::move(action))
{
    Setup(kUpdateName);
    HideChildByPath(this, "close_button", true);
}

void CUpdateVersionWindow::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    const std::string_view pressed = ui::PressedName(name, sender);
    // Neither button closes the window here, so a second press runs the action again. The test of
    // m_action matters because calling an empty std::function throws.
    if ((pressed == "ok" || pressed == "close_button") && m_action)
        m_action();
}

CComingSoonWindow::CComingSoonWindow() : ui::CCommonDialog(MakeKey(kComingSoonContent))
{
    Setup(kComingSoonName);
}

void CComingSoonWindow::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    const std::string_view pressed = ui::PressedName(name, sender);
    if (pressed == "yes" || pressed == "close_button")
        OnBack();
}

CGuestNotificationPopup::CGuestNotificationPopup() : ui::CCommonDialog(MakeKey(kGuestName))
{
    Setup(kGuestName);
    // Without a social plug-in nobody can log in, so there is nothing to offer.
    const api::ISocial* social = GetSocial();
    if (social && !social->IsLoggedIn()) {
        ShowAndEnableChildByPath(this, "mossa_login", true);
        FillLoginPresentText(this);
    }
}

void CGuestNotificationPopup::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    ui::CCommonDialog::OnEvent(name, sender);
    if (ui::PressedName(name, sender) != "mossa_login")
        return;
    if (CSceneManager* scenes = GetSceneManager())
        scenes->SwitchToScene(CSceneManager::kSceneLogout, Value("login"));
}

CRules20Window::CRules20Window() : ui::CWindow(MakeKey("rules_20_window"))
{
    AddCloseCallback([](const ui::CWindow* window) {
        // The box is looked up at the close, so the last state of the tick counts. An unticked or
        // missing box returns without writing, and a value stored earlier stays.
        const auto* box =
            dynamic_cast<const zj::gui::CCheckboxWidget*>(window->FindChild(MakeKey("do_not_show"), false).get());
        if (!box || !box->IsChecked())
            return;
        if (CProfile* profile = GetProfile())
            profile->SetUserData(g_rules_do_not_show_key, Value(true));
    });
}

CFaqWindow::CFaqWindow() : ui::CWindow(MakeKey("faq_window"))
{
    const std::vector<zj::gui::CDragBoxWidget*> boxes = FindDragBoxWidgets("content/items", this);
    if (boxes.empty())
        return;
    const auto children = boxes.front()->GetChildIterator();
    // An empty box has no first child, and dereferencing begin() would then be undefined.
    if (children.begin() == children.end())
        return;
    zj::gui::CBaseWidget& first = **children.begin();
    first.UpdateLayout(true);
    first.ArrangeLayout(true);
}

CWaitWindow::CWaitWindow() : ui::CWindow(MakeKey("wait_window"))
{
    SetDimOwner(false);
    // As the waiting handler does: nothing busy shows over the splash screens.
    if (!g_splash_shown_flag)
        AddFlags(kHidden);
    UpdateLayout(true);
    ArrangeLayout(true);
}

void ShowRateAppIfNeeded()
{
    CGameApplication* application = GetGameApplication();
    CProfile* profile = GetProfile();
    if (!application || !profile)
        return;
    std::string version;
    application->GetClientVersion().ToString(version);
    // Any difference counts, older or newer. With "1.2" stored and "1.3" running, "1.3" is saved
    // and the flag cleared, so the dialog is queued; after "never_ask" the next call finds equal
    // versions and the flag set, and returns.
    if (version != profile->GetLastVersion()) {
        profile->SetLastVersion(version);
        profile->SetRateAppCompleted(false);
    }
    if (profile->GetRateAppCompleted())
        return;
    if (CWindowsManager* windows = GetWindowsManager())
        windows->EnqueueWindow(new CRateAppDialog());
}

bool ShouldShowRules20()
{
    const CProfile* profile = GetProfile();
    // Without a profile there is no stored choice, so the rules are shown.
    return !profile || !profile->GetUserData(g_rules_do_not_show_key).AsBool();
}

void FillLoginPresentText(zj::gui::CBaseWidget* window)
{
    if (!window)
        return;
    auto* label = dynamic_cast<ui::CLabel*>(window->FindChild(MakeKey("present_for_login_text"), true).get());
    if (!label)
        return;
    const profile::CClientSocial* social = GetSocialClient();
    // Without the social client the amount is 0. The label's own text is the template, so once its
    // "%d" is replaced a later call cannot update that number.
    const int32_t amount = social ? social->GetInviteRewardAmount(profile::CClientSocial::kAwardLogin) : 0;
    label->SetText(ReplaceText(label->GetText(), u"%d", zj::core::Utf8ToWide(zj::core::IntToString(amount))));
}

} // namespace game
