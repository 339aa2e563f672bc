#pragma once

// The small pieces of the quest presentation: the kit's task row, whose state backs are
// named by its properties; the popup that tells a quest task has started; the popup that
// shows the reward of a finished rate-the-app quest; and the openers that put the popups
// over a window for the quests manager's handlers.
#include "engine/res/KeyStringValue.h"
#include "game/app/Value.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/Widget.h"

#include <cstdint>

namespace game {

namespace ui {
class CImage;
class CWindow;
}

class CQuestTaskWidget : public ui::CWidget {
public:
    // Unnamed, built from the GUI asset "quest_task".
    CQuestTaskWidget();

    // The game widget's load, then the three images, the six back names and the back set
    // to the normal one; the owner switches to the others.
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;

    ui::CImage* GetBack() const { return m_back; }
    ui::CImage* GetTaskBack() const { return m_taskBack; }
    ui::CImage* GetTask() const { return m_task; }
    const zj::res::CAssetKey& GetNormalBack() const { return m_normalBack; }
    const zj::res::CAssetKey& GetCompletedBack() const { return m_completedBack; }
    const zj::res::CAssetKey& GetCurrentBack() const { return m_currentBack; }
    const zj::res::CAssetKey& GetNormalGoalBack() const { return m_normalGoalBack; }
    const zj::res::CAssetKey& GetCompletedGoalBack() const { return m_completedGoalBack; }
    const zj::res::CAssetKey& GetCurrentGoalBack() const { return m_currentGoalBack; }

private:
    // Not owned: children.
    ui::CImage* m_back = nullptr;
    ui::CImage* m_taskBack = nullptr;
    ui::CImage* m_task = nullptr;
    zj::res::CAssetKey m_normalBack;
    zj::res::CAssetKey m_completedBack;
    zj::res::CAssetKey m_currentBack;
    zj::res::CAssetKey m_normalGoalBack;
    zj::res::CAssetKey m_completedGoalBack;
    zj::res::CAssetKey m_currentGoalBack;
};

// The dialog "quest_complete_event".
class CTaskStartPopup : public ui::CCommonDialog {
public:
    CTaskStartPopup();
};

// The dialog "quest_complete_event_rate_app" with the quest's reward.
class CRateAppTaskFinishPopup : public ui::CCommonDialog {
public:
    explicit CRateAppTaskFinishPopup(const Value& quest);

    // The icon and count of the quest's first goal type; the dialog's own without one.
    void ShowReward();

private:
    Value m_quest;
};

// The reward picture of a goal type: a reward goal (3) pays lives, crystals or stars.
const char* RewardIconFor(int32_t goalType, int32_t type);

// Whether the start of the quest's current task counts as shown: false without a state or
// for a start already marked; true otherwise, with the popup shown for the task kinds 1, 3
// and 4. A popup is never put over a modal child the window already shows (showing it
// would drop that child): such a start answers false, so the manager offers it again.
bool TryShowTaskStartPopup(ui::CWindow& window, const Value& quest);
// The finish popup for a quest with a state, unless the window shows a modal child.
bool TryShowRateAppFinishPopup(ui::CWindow& window, const Value& quest);

} // namespace game
