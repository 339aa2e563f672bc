#pragma once

// The player's HUD shared by the windows that show it: the stickers' stars, the lives
// counter and the crystals, the purchase bonus's action button while the HUD sits on the
// root window, the buttons that open the lives and crystal windows (present in restricted
// mode only), and the spend-a-life effect that flies to a target.
#include "game/app/EventReceiver.h"
#include "game/map/LivesCounter.h"
#include "game/ui/Widget.h"
#include "qe/actions/ActionList.h"

#include <functional>

namespace game {

class CDynamicCounterWidget;

namespace ui {
class CButton;
class CLabel;
} // namespace ui

class CHudWidget : public ui::CWidget {
public:
    CHudWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    ~CHudWidget() override;

    zj::gui::CBaseWidget* Clone() override { return nullptr; }
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    // Each attachment starts the action button's checks 3000 ms later.
    void SetParent(zj::gui::CBaseWidget* parent) override;
    // Hides the action button and drops its checks; a running spend-life effect goes on.
    void ClearParent() override;
    void Update() override;
    // The buttons' presses open their windows; the rest goes to the parent.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;

    // The profile's stars, lives and crystals.
    void Refresh();
    // Nested: each false needs a true before the buttons are enabled again.
    void SetButtonsEnabled(bool enable);
    void SetStarsButtonEnabled(bool enable);
    // Flies the effect (the clip widget "/spend_live_effect") to the centre of target and
    // calls callback once when it ends; at once without the effect.
    void PlaySpendLiveEffect(zj::gui::CBaseWidget* target, std::function<void()> callback);

    CLivesCounter& GetLivesCounter() { return m_livesCounter; }
    ui::CButton* GetAddStarsButton() const { return m_addStarsButton; }
    ui::CButton* GetBuyLivesButton() const { return m_buyLivesButton; }
    ui::CButton* GetBillingButton() const { return m_billingButton; }

private:
    // A delay on list whose completion runs done.
    void StartDelay(qe::actions::CActionList& list, uint32_t ms, std::function<void()>& slot,
        std::function<void()> done);
    static void RunSlot(void* user, qe::actions::CAction* action);
    void UpdateActionButton();
    void FinishSpendLiveEffect();
    static void ChangeEnable(ui::CButton* button, int& count, bool enable);

    CDynamicCounterWidget* m_starsCounter = nullptr;
    CLivesCounter m_livesCounter;
    ui::CLabel* m_crystalLabel = nullptr;
    int m_addStarsDisabled = 0;
    int m_buyLivesDisabled = 0;
    int m_billingDisabled = 0;
    ui::CButton* m_addStarsButton = nullptr;
    ui::CButton* m_buyLivesButton = nullptr;
    ui::CButton* m_billingButton = nullptr;
    CEventReceiver m_receiver;
    std::function<void()> m_spendLiveCallback;
    // The action button's checks; a hand-over aborts them.
    qe::actions::CActionList m_actions;
    std::function<void()> m_actionDone;
    // The spend-life delay on a list of its own, which a hand-over leaves running.
    qe::actions::CActionList m_effectActions;
    std::function<void()> m_effectDone;
    zj::gui::CBaseWidget* m_actionWidget = nullptr;
    bool m_firstShow = true;
};

} // namespace game
