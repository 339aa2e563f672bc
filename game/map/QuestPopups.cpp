/*
 * Fills the quest dialogs and decides when they open. The two openers look the quest up by its
 * "id" in the quests section, test its state and the window's modal child, and hand a new popup to
 * ShowModal. The finish popup looks the quest up again for itself, in ShowReward, to find its icon
 * and count. CQuestTaskWidget stands apart from this flow and takes its images and picture names
 * from its layout.
 */
#include "game/map/QuestPopups.h"

#include "game/app/GameAccessors.h"
#include "game/profile/ClientQuests.h"
#include "game/ui/Image.h"
#include "game/ui/WidgetPath.h"
#include "game/ui/Window.h"

namespace game {

namespace {

using profile::CClientQuests;
using zj::res::MakeKey;

constexpr const char* kTaskStartDialog = "quest_complete_event";
constexpr const char* kRateAppFinishDialog = "quest_complete_event_rate_app";

// The goal type of reward goals, and the rewards they pay.
constexpr int32_t kRewardGoal = 3;
constexpr int32_t kRewardLives = 1;
constexpr int32_t kRewardCrystals = 2;
constexpr int32_t kRewardStars = 3;

ui::CImage* FirstImage(zj::gui::CBaseWidget& root, const std::string& path)
{
    // Null when nothing matches, so the image getters of the task widget can return null.
    const std::vector<ui::CImage*> found = FindImages(path, &root);
    return found.empty() ? nullptr : found.front();
}

zj::res::CAssetKey PropertyKey(const ui::CWidget& widget, const char* name)
{
    return MakeKey(widget.GetProperty(name));
}

bool ShowsModalChild(const ui::CWindow& window)
{
    return window.GetModalWindow() != nullptr;
}

// The kinds of task whose start is told by a popup.
bool HasStartPopup(int32_t kind)
{
    return kind == 1 || kind == 3 || kind == 4;
}

} // namespace

// ---- the task widget ----

CQuestTaskWidget::CQuestTaskWidget() : ui::CWidget(MakeKey(""), 0, 0)
{
    // In this body the members have their initial values and virtual calls reach this class's
    // Load; neither would hold inside the base constructor.
    LoadFromAsset(MakeKey("quest_task"));
}

void CQuestTaskWidget::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    // The children and properties read below come from the layout, so the base load has to run
    // first.
    ui::CWidget::Load(node, templates);
    m_back = FirstImage(*this, "back");
    m_taskBack = FirstImage(*this, "back/task_back");
    m_task = FirstImage(*this, "back/task_back/task");
    m_normalBack = PropertyKey(*this, "sub_task_normal_back");
    m_completedBack = PropertyKey(*this, "sub_task_completed_back");
    m_currentBack = PropertyKey(*this, "sub_task_current_back");
    m_normalGoalBack = PropertyKey(*this, "sub_task_normal_goal_back");
    m_completedGoalBack = PropertyKey(*this, "sub_task_completed_goal_back");
    m_currentGoalBack = PropertyKey(*this, "sub_task_current_goal_back");
    if (m_back)
        m_back->SetImage(m_normalBack);
}

// ---- the popups ----

CTaskStartPopup::CTaskStartPopup() : ui::CCommonDialog(MakeKey(kTaskStartDialog))
{
    Setup(kTaskStartDialog);
}

CRateAppTaskFinishPopup::CRateAppTaskFinishPopup(const Value& quest)
    : ui::CCommonDialog(MakeKey(kRateAppFinishDialog)), m_quest(quest)
{
    Setup(kRateAppFinishDialog);
    // Reads m_quest, which the initialiser list has set before this body runs.
    ShowReward();
}

void CRateAppTaskFinishPopup::ShowReward()
{
    const CClientQuests* quests = GetQuestsClient();
    if (!GetGameApplication() || !GetProfile() || !quests)
        return;
    const CClientQuests::QuestInfo* quest = quests->FindQuest(m_quest["id"].AsInt());
    if (!quest || quest->GetGoalTypeCount() == 0)
        return;
    const Value goal = quests->GetGoalType(quest->GetGoalType(0));
    // A goal type with the id 3 and a "type" of 2, for example, gives the icon
    // "billing_cristals_3".
    SetChildImage("icon", MakeKey(RewardIconFor(profile::GetGoalTypeId(goal), goal["type"].AsInt())));
    SetChildNumber("count", profile::GetGoalValue(goal));
}

const char* RewardIconFor(int32_t goalType, int32_t type)
{
    if (goalType != kRewardGoal)
        return "";
    switch (type) {
    case kRewardLives: return "hearts_3";
    case kRewardCrystals: return "billing_cristals_3";
    case kRewardStars: return "level_star_full";
    default: return "";
    }
}

// ---- the openers ----

bool TryShowTaskStartPopup(ui::CWindow& window, const Value& quest)
{
    const CClientQuests* quests = GetQuestsClient();
    const int32_t id = quest["id"].AsInt();
    const CClientQuests::QuestState* state = quests ? quests->FindQuestState(id) : nullptr;
    if (!state || state->IsCurrentTaskStartShown())
        return false;
    const CClientQuests::QuestInfo* info = quests->FindQuest(id);
    // A missing quest info gives kind 0, which has no popup, so the answer is true. The kind is
    // tested before the modal child: kind 2 answers true even under one, while kind 3 answers
    // false there and can get its popup on a later call.
    const int32_t kind = info ? info->GetTask(state->GetCurrentTaskIndex()) : 0;
    if (!HasStartPopup(kind))
        return true;
    if (ShowsModalChild(window))
        return false;
    window.ShowModal(zj::gui::CWindowPtr(new CTaskStartPopup()));
    return true;
}

bool TryShowRateAppFinishPopup(ui::CWindow& window, const Value& quest)
{
    const CClientQuests* quests = GetQuestsClient();
    // True from here means that the popup was shown, unlike in the start opener. The quest info is
    // not required: without it the popup opens with the dialog's own icon and count.
    if (!quests || !quests->FindQuestState(quest["id"].AsInt()) || ShowsModalChild(window))
        return false;
    window.ShowModal(zj::gui::CWindowPtr(new CRateAppTaskFinishPopup(quest)));
    return true;
}

} // namespace game
