/*
 * Fills the HUD's counters from the player's profile, turns button presses into windows, and times
 * two clips: the purchase bonus's action button and the spend-a-life flight. Load finds the child
 * widgets and must run before the rest is of use, since the widget pointers stay null until then,
 * and the code treats a null one as absent. Profile events lead back to Refresh, which rereads the
 * values rather than taking them from the event. Both clips are timed by delays on two separate
 * action lists that advance only while Update is called, so detaching the HUD can cancel one and
 * spare the other.
 */
#include "game/level/HudWidget.h"

#include "engine/app/Application.h"
#include "engine/gui/ClipWidget.h"
#include "engine/gui/LayoutBox.h"
#include "engine/misc/anim/Clip.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/app/GameHooks.h"
#include "game/app/WindowsManager.h"
#include "game/level/WidgetAnimations.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientStickers.h"
#include "game/profile/PurchaseBonus.h"
#include "game/ui/AntiCheatWindow.h"
#include "game/ui/Button.h"
#include "game/ui/DynamicCounterWidget.h"
#include "game/ui/Label.h"
#include "game/ui/WidgetPath.h"
#include "qe/actions/DelayAction.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace game {

namespace {
// Single bits, so they combine: hidden with disabled is 3, and masking with ~3 clears both while
// the other flags stay.
constexpr uint32_t kHiddenFlag = 1;
constexpr uint32_t kDisabledFlag = 2;
constexpr uint32_t kRemovedFlag = 8;
constexpr uint32_t kFirstCheckMs = 3000;

// The result is null both when no child has the name and when the child is of another type. It is
// a plain pointer that keeps nothing alive.
template <class T>
T* FindNamed(zj::gui::CBaseWidget* root, const char* name)
{
    return dynamic_cast<T*>(root->FindChild(zj::res::MakeKey(name), true).get());
}

ui::CButton* FirstButton(zj::gui::CBaseWidget* root, const char* path)
{
    const std::vector<ui::CButton*> found = FindButtons(path, root);
    return found.empty() ? nullptr : found.front();
}

void SetParentAnchor(ui::CButton* button, float x, float y)
{
    if (!button || !button->GetLayoutBox())
        return;
    const zj::misc::CVector2 anchor{x, y};
    button->GetLayoutBox()->SetParentAnchor(&anchor);
}

// A null hook makes no window. Without a manager to take the new window, the temporary reference
// pointer releases it at once, so it does not leak.
void QueueMade(const std::function<ui::CWindow*()>& make)
{
    CWindowsManager* manager = GetWindowsManager();
    ui::CWindow* window = make ? make() : nullptr;
    if (manager)
        manager->EnqueueWindow(window);
    else if (window)
        zj::misc::CRefPtr<ui::CWindow> drop(window);
}

// The action captures nothing, so it does not depend on this HUD still existing when the
// application runs it.
void RequestAntiCheatCheck()
{
    if (CGameApplication* application = GetGameApplication())
        application->RequestPlatformAction([] { OfferAntiCheatWindow(true); });
}
} // namespace

CHudWidget::CHudWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : ui::CWidget(name, layer, eventMask)
{
}

CHudWidget::~CHudWidget() = default;

void CHudWidget::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    ui::CWidget::Load(node, templates);
    m_starsCounter = FindNamed<CDynamicCounterWidget>(this, "stars_count");
    m_livesCounter.SetWidget(FindChild(zj::res::MakeKey("lives_counter"), true).get());
    m_crystalLabel = FindNamed<ui::CLabel>(this, "billing_window_label");
    for (const char* name : {"change_stars_count", "update_sticker_points", "change_diamonds_count"})
        m_receiver.AddEventCallback(name, [this] { Refresh(); }, false);
    // Runs once the counters and the label are found, so they show the profile's values without
    // waiting for the first event.
    Refresh();
    m_actionWidget = FindChild(zj::res::MakeKey("action"), true).get();
    if (m_actionWidget)
        m_actionWidget->AddFlags(kHiddenFlag | kDisabledFlag);
    // Outside restricted mode the three button pointers stay null, and the enabling methods then
    // do nothing.
    CGameApplication* application = GetGameApplication();
    if (!application || !application->IsRestrictedMode())
        return;
    m_addStarsButton = FirstButton(this, "/add_stars");
    m_buyLivesButton = FirstButton(this, "/buy_lives_window");
    m_billingButton = FirstButton(this, "/billing_window");
    SetParentAnchor(m_buyLivesButton, 0.34f, 0.f);
    SetParentAnchor(m_billingButton, 0.84f, 0.f);
    if (m_addStarsButton) {
        m_addStarsButton->AddFlags(kHiddenFlag | kRemovedFlag);
        // Forgetting the pointer keeps later enable calls away from the removed button.
        m_addStarsButton = nullptr;
    }
}

void CHudWidget::Refresh()
{
    if (m_starsCounter) {
        const profile::CClientStickers* stickers = GetStickersClient();
        // Without sticker data the counter shows 0, whereas without a profile the lives and
        // crystals below keep their last values.
        m_starsCounter->SetValue(stickers ? stickers->GetTotalScore() : 0, true);
    }
    const profile::CClientInfo* info = GetInfoClient();
    if (!info)
        return;
    const profile::CClientInfo::UserProfileInfo& user = info->GetUserProfileInfo();
    m_livesCounter.SetMaxLives(user.maxLives);
    m_livesCounter.SetLives(user.lives);
    if (m_crystalLabel)
        m_crystalLabel->SetNumber(user.diamonds, 0);
}

void CHudWidget::SetParent(zj::gui::CBaseWidget* parent)
{
    ui::CWidget::SetParent(parent);
    // Makes the action button's clip start from its beginning the first time it is shown after
    // this attachment.
    m_firstShow = true;
    StartDelay(m_actions, kFirstCheckMs, m_actionDone, [this] { UpdateActionButton(); });
}

void CHudWidget::ClearParent()
{
    ui::CWidget::ClearParent();
    if (m_actionWidget)
        m_actionWidget->AddFlags(kHiddenFlag | kDisabledFlag);
    m_actions.CancelAll();
}

void CHudWidget::Update()
{
    ui::CWidget::Update();
    m_actions.Update();
    m_effectActions.Update();
}

// The action keeps the address of slot, not the function, so slot has to outlive the delay; the
// callers pass members. Starting a second delay on the same slot replaces what the first would
// run.
void CHudWidget::StartDelay(qe::actions::CActionList& list, uint32_t ms, std::function<void()>& slot,
                            std::function<void()> done)
{
    slot = std::move(done);
    list.Add(new qe::actions::CDelayAction(ms), &CHudWidget::RunSlot, &slot, true);
}

void CHudWidget::RunSlot(void* user, qe::actions::CAction*)
{
    // A copy: the function may start the next delay into the same slot.
    const std::function<void()> done = *static_cast<std::function<void()>*>(user);
    if (done)
        done();
}

void CHudWidget::UpdateActionButton()
{
    if (!m_actionWidget)
        return;
    zj::core::CApplication* application = zj::core::GetApplication();
    const bool onRoot = application && GetParent() && GetParent() == application->GetRootWidget().get();
    // No new delay is started here, so the checks end until the next SetParent starts them again.
    if (!HasPurchaseBonus() || !onRoot) {
        m_actionWidget->AddFlags(kHiddenFlag | kDisabledFlag);
        return;
    }
    if (m_firstShow) {
        m_firstShow = false;
        RestartButtonAnimation(m_actionWidget);
    }
    // The clip's length does not change during a run.
    static const int32_t duration = GetButtonAnimDuration(m_actionWidget);
    m_actionWidget->SetFlags(m_actionWidget->GetFlags() & ~(kHiddenFlag | kDisabledFlag));
    // The check repeats once per clip length: with a clip of 1200 ms the conditions are tested
    // again every 1200 ms. A negative length counts as 0.
    StartDelay(m_actions, static_cast<uint32_t>(duration > 0 ? duration : 0), m_actionDone,
        [this] { UpdateActionButton(); });
}

void CHudWidget::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    if (!name || std::strcmp(name, "pressed") != 0 || !sender) {
        ui::CWidget::OnEvent(name, sender);
        return;
    }
    const char* senderName = sender->GetName().GetText();
    const CGameHooks& hooks = GetGameHooks();
    if (std::strcmp(senderName, "add_stars") == 0) {
        QueueMade(hooks.makeNoMoreStarsWindow);
    } else if (std::strcmp(senderName, "buy_lives_window") == 0) {
        RequestAntiCheatCheck();
        const profile::CClientInfo* info = GetInfoClient();
        // With 3 lives of 5 the regeneration popup opens; with 5 of 5, or without a profile, the
        // choice is between asking a friend and buying.
        const bool belowMaximum = info && info->GetUserProfileInfo().lives < info->GetUserProfileInfo().maxLives;
        if (belowMaximum)
            QueueMade(hooks.makeMoreLivesRegenerationPopup);
        else if (CanAskLivesFromFriend())
            QueueMade(hooks.makeMoreLivesPopup);
        else
            QueueMade(hooks.makeBuyLivesWindow);
    } else if (std::strcmp(senderName, "buy_lives_window_pqm") == 0) {
        RequestAntiCheatCheck();
        QueueMade(hooks.makeBuyLivesWindow);
    } else if (std::strcmp(senderName, "billing_window") == 0) {
        RequestAntiCheatCheck();
        zj::core::CApplication* application = zj::core::GetApplication();
        const zj::gui::CWindowPtr window(hooks.makeBillingWindow ? hooks.makeBillingWindow() : nullptr);
        // Shown modally over the topmost window instead of going through the windows manager's
        // queue.
        if (const zj::gui::CWindowPtr top = application ? application->GetTopmostWindow() : nullptr; top && window)
            top->ShowModal(window);
    } else {
        ui::CWidget::OnEvent(name, sender);
    }
}

// The count holds the outstanding disables, and only the steps 0 to 1 and 1 to 0 touch the button.
// Two false calls and two true calls give 1, 2, 1, 0, so the last one enables it. A surplus true
// at 0 is ignored, which keeps the count from going negative.
void CHudWidget::ChangeEnable(ui::CButton* button, int& count, bool enable)
{
    if (!button)
        return;
    if (!enable) {
        if (count++ == 0)
            DisableWidget(button);
    } else if (count > 0 && --count == 0) {
        EnableWidget(button);
    }
}

void CHudWidget::SetStarsButtonEnabled(bool enable)
{
    CGameApplication* application = GetGameApplication();
    if (!m_addStarsButton || (application && application->IsRestrictedMode()))
        return;
    ChangeEnable(m_addStarsButton, m_addStarsDisabled, enable);
}

void CHudWidget::SetButtonsEnabled(bool enable)
{
    SetStarsButtonEnabled(enable);
    ChangeEnable(m_buyLivesButton, m_buyLivesDisabled, enable);
    ChangeEnable(m_billingButton, m_billingDisabled, enable);
}

void CHudWidget::PlaySpendLiveEffect(zj::gui::CBaseWidget* target, std::function<void()> callback)
{
    // The effect's animation is a clip: the first clip widget of the path.
    const std::vector<zj::gui::CClipWidget*> effects = FindClipWidgets("/spend_live_effect", this);
    zj::gui::CClipWidget* button = effects.empty() ? nullptr : effects.front();
    if (!button) {
        // Without the effect the caller would wait for ever with a life spent.
        if (callback)
            callback();
        return;
    }
    m_spendLiveCallback = std::move(callback);
    // The end is judged by the clip's length, not reported by the clip. This list is not cancelled
    // in ClearParent, so the callback survives a detachment as long as Update still runs.
    StartDelay(m_effectActions, static_cast<uint32_t>(std::max(0, GetButtonAnimDuration(button))), m_effectDone,
        [this] { FinishSpendLiveEffect(); });
    // The end point is relative to the button: the target's centre less its position.
    const zj::misc::CVector2 from = button->GetScreenPosition(true);
    // Without a target the end is the screen's origin, expressed relative to the button.
    zj::misc::CVector2 end{-from.x, -from.y};
    if (target) {
        const zj::misc::CVector2 at = target->GetScreenPosition(true);
        const bool removed = (target->GetFlags() & kRemovedFlag) != 0;
        const zj::misc::CVector2 size = removed ? zj::misc::CVector2{0, 0} : target->GetSize();
        // A button at (300, 40) and an 80 by 60 target at (100, 500) give (-160, 490). A removed
        // target counts as having no size, so the flight ends at its position.
        end = zj::misc::CVector2{at.x + size.x * 0.5f - from.x, at.y + size.y * 0.5f - from.y};
    }
    if (zj::misc::anim::CClip* clip = GetWidgetClip(button)) {
        static const zj::core::CKeyStringStorage<16> kPath("path");
        if (zj::misc::anim::CClipObject* object = clip->FindObject(kPath); object && object->GetKeypointCount() > 1) {
            // Keypoint 1 is the flight's end, hence the need for at least two. Changing a copy
            // keeps the keypoint's other fields.
            zj::misc::anim::ClipKeypoint point = object->GetKeypoints()[1];
            point.x = end.x;
            point.y = end.y;
            SetAnimPathPoint(*clip, 1, point, kPath);
        }
    }
    // Restarted after the path is changed, so the clip plays from its start towards the new end
    // point.
    RestartButtonAnimation(button);
}

void CHudWidget::FinishSpendLiveEffect()
{
    // The member is emptied before the call, so a callback that starts another effect can store
    // its own callback there without losing it.
    std::function<void()> callback = std::move(m_spendLiveCallback);
    m_spendLiveCallback = nullptr;
    if (callback)
        callback();
}

} // namespace game
