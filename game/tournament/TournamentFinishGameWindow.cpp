/*
 * Plays the score count at the end of a game as a small state machine. The constructor fills the
 * checkpoint slots, looks for the friends' leaderboard and queues the prize sets, then NextReward
 * aims the counter at the first one. Update notices the counter's arrival, pauses and calls
 * ShowReward, whose close callback calls NextReward again until the queue is empty and the counter
 * runs to the final score. The windows here show prizes but do not grant them. The queued pointers
 * lead into m_result, which this window shares to keep them valid.
 */
#include "game/tournament/TournamentFinishGameWindow.h"

#include "engine/core/SettingsGroup.h"
#include "engine/gui/ClipWidget.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/FrameTime.h"
#include "game/app/GameAccessors.h"
#include "game/app/SceneManager.h"
#include "game/app/TextHelpers.h"
#include "game/app/Value.h"
#include "game/level/WidgetAnimations.h"
#include "game/profile/ClientTournament.h"
#include "game/profile/TournamentLeaderboards.h"
#include "game/tournament/Conditions.h"
#include "game/tournament/CurrentTournamentData.h"
#include "game/tournament/RewardBunch.h"
#include "game/tournament/TournamentInfo.h"
#include "game/tournament/TournamentRulesWindow.h"
#include "game/tournament/TournamentScoreWindow.h"
#include "game/tournament/WindowParts.h"
#include "game/ui/DynamicCounterWidget.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace game {

namespace {

using tournament::FirstOf;
using tournament::SetChildShown;
using zj::res::MakeKey;

constexpr int32_t kMapScene = 4;
constexpr int32_t kFriendsLeaderboard = 2;
// In seconds; Update takes off each frame's milliseconds times 0.001.
constexpr float kRewardPause = 0.6f;

// The checkpoint score of a description; 0 for a description of another kind.
int32_t CheckpointScore(const tournament::RewardDescription* description)
{
    // A description without a condition also ends as 0, because dynamic_cast of a null pointer
    // gives null.
    const auto* checkpoint = description
        ? dynamic_cast<const tournament::CCheckpointCondition*>(description->condition.get())
        : nullptr;
    return checkpoint ? checkpoint->GetScore() : 0;
}

std::shared_ptr<tournament::CCurrentTournamentData> CurrentTournament()
{
    profile::CClientTournament* section = GetTournamentClient();
    return section ? section->GetCurrentTournament() : nullptr;
}

std::string_view SenderName(const zj::gui::CBaseWidget* sender)
{
    // A null sender gives an empty name, which matches none of the button names compared below.
    return sender ? zj::res::KeyText(sender->GetName()) : std::string_view();
}

} // namespace

// ---- the checkpoint slot ----

CTournamentCheckpointSlot::CTournamentCheckpointSlot(const zj::core::CKeyString& name, int32_t layer,
    uint32_t eventMask)
    : ui::CWidget(name, layer, eventMask)
{
    SetTemplateSource("tournament", "tournament_checkpoint_slot", "widget");
}

void CTournamentCheckpointSlot::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    ui::CWidget::Load(node, templates);
    if (node.GetAttribute(MakeKey("no_arrow")) == "true")
        SetChildShown(this, "arrow", false);
    // Each key is replaced only by a non-empty property, so an absent one leaves the member as it
    // was.
    if (const std::string open = GetProperty("open_back"); !open.empty())
        m_openBack = MakeKey(open);
    if (const std::string completed = GetProperty("completed_back"); !completed.empty())
        m_completedBack = MakeKey(completed);
    if (const std::string icon = GetProperty("icon"); !icon.empty())
        m_icon = MakeKey(icon);
    m_back = FirstOf(FindImages("/back", this));
    if (node.HasAttribute(MakeKey("icon"))) {
        if (ui::CImage* icon = FirstOf(FindImages("/icon", this)))
            icon->SetImage(MakeKey(node.GetAttribute(MakeKey("icon"))));
    }
}

void CTournamentCheckpointSlot::SetScore(int32_t score, bool completed)
{
    // Kept as well as shown: the finish window compares this number with the counter to find the
    // slot to complete.
    m_score = score;
    if (ui::CLabel* label = FirstOf(FindLabels("/score", this)))
        label->SetNumber(score, 0);
    if (completed) {
        MarkCompleted();
    } else {
        if (m_back)
            m_back->SetImage(m_openBack);
        SetChildShown(this, "icon", true);
        SetChildShown(this, "completed_mark", false);
    }
    ArrangeLayout(true);
}

// Changes only the look, not the score, so Update can call it on its own when the counter arrives.
void CTournamentCheckpointSlot::MarkCompleted()
{
    if (m_back)
        m_back->SetImage(m_completedBack);
    SetChildShown(this, "icon", false);
    SetChildShown(this, "completed_mark", true);
}

// ---- the reward window of one checkpoint ----

CTournamentScoreRewardWindow::CTournamentScoreRewardWindow(const tournament::PrizeSet& set)
    : ui::CWindow(MakeKey("tournament_reward_window"))
{
    m_itemAnimation = FirstOf(FindClipWidgets("/item_animation", this));
    // The icons of all prizes join one queue in record order, so a prize with two icons takes two
    // turns in the window.
    for (const auto& [record, prize] : set.entries) {
        if (!prize)
            continue;
        for (const tournament::PrizeIcon& icon : prize->GetIcons())
            m_items.push_back(icon);
    }
    // The text is saved before ShowNext writes a number over its %d; otherwise later items would
    // have no placeholder left to replace.
    if (ui::CLabel* count = FirstOf(FindLabels("count", this)))
        m_countText = count->GetText();
    ShowNext();
}

void CTournamentScoreRewardWindow::ShowNext()
{
    if (m_items.empty())
        return;
    // Copied, because pop_front destroys the element a reference would point to.
    const tournament::PrizeIcon item = m_items.front();
    m_items.pop_front();
    const zj::res::CAssetKey key = item.icon.GetLength() == 0 ? MakeKey("gift_icon") : item.icon;
    if (ui::CLabel* count = FirstOf(FindLabels("count", this))) {
        if (item.count > 0) {
            count->SetTextIfChanged(ReplaceNumber(m_countText, u"%d", item.count, count->GetDefaultSeparator()));
            ShowWidget(count);
        } else {
            HideWidget(count);
        }
    }
    if (m_itemAnimation) {
        if (zj::misc::anim::CClip* clip = GetWidgetClip(m_itemAnimation))
            SetAnimObjectImage(*clip, key, MakeKey("object"), true);
        RestartButtonAnimation(m_itemAnimation);
    }
}

void CTournamentScoreRewardWindow::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    ui::CWindow::OnEvent(name, sender);
    if (!name || std::strcmp(name, "pressed") != 0 || SenderName(sender) != "get_button")
        return;
    // The queue holds only what is still to come. With three icons, the first shows on opening,
    // two presses show the others and the third press closes. With no icons the first press
    // closes.
    if (m_items.empty())
        OnBack();
    else
        ShowNext();
}

// ---- the finish-game window ----

CTournamentFinishGameWindow::CTournamentFinishGameWindow(int32_t score,
    std::shared_ptr<tournament::CRewardBunch> result)
    : ui::CWindow(MakeKey("tournament_finish_game")), m_score(score), m_result(std::move(result))
{
    m_counter = FirstOf(FindWidgetsOfType<CDynamicCounterWidget>("/score_value", this));
    m_checkpoints = FindWidgetsOfType<CTournamentCheckpointSlot>("/checkpoint", this);
    // Needs the slots found above, and must run before WaitFriends, which does nothing until
    // m_runId is set here.
    SetupCheckpoints();
    WaitFriends();
    QueueSets();
    // Without queued sets the state stays idle and the counter goes straight to the score.
    if (!m_pendingSets.empty())
        NextReward();
    else if (m_counter)
        m_counter->SetValue(m_score, false);
    UpdateLayout(true);
}

CTournamentFinishGameWindow::~CTournamentFinishGameWindow()
{
    m_alive.reset();
}

void CTournamentFinishGameWindow::SetupCheckpoints()
{
    const auto current = CurrentTournament();
    // The ids then keep their defaults, -1 and 0, which turn off the friends' request, the score
    // table and the rules.
    if (!current)
        return;
    SetChildNumberByPath(this, "best_score", current->GetBestScore(), true);
    m_runId = current->GetId();
    m_levelId = current->GetType();
    const std::shared_ptr<const tournament::CTournamentInfo>& info = current->GetTournament();
    if (!info)
        return;
    std::vector<const tournament::RewardDescription*> checkpoints;
    for (const tournament::RewardDescription& reward : info->GetRewards()) {
        if (reward.kind == tournament::CCheckpointCondition::kKind)
            checkpoints.push_back(&reward);
    }
    std::stable_sort(checkpoints.begin(), checkpoints.end(),
        [](const auto* a, const auto* b) { return tournament::DescriptionBefore(*a, *b); });
    // Thresholds and slots are paired by position; whichever side has more keeps its surplus
    // unused.
    const size_t count = std::min(checkpoints.size(), m_checkpoints.size());
    for (size_t i = 0; i < count; ++i) {
        const int32_t threshold = CheckpointScore(checkpoints[i]);
        // Judged by the previous best score, not the new one. With a previous best of 500, the
        // slots for 300 and 500 start completed, while 800 starts open until the counter gets
        // there.
        m_checkpoints[i]->SetScore(threshold, current->GetPreviousBestScore() >= threshold);
    }
}

void CTournamentFinishGameWindow::QueueSets()
{
    if (!m_result)
        return;
    // A vector, because std::stable_sort needs random access and the bunch keeps its sets in a
    // list.
    std::vector<const tournament::PrizeSet*> sets;
    for (const tournament::PrizeSet& set : m_result->GetPrizeSets())
        sets.push_back(&set);
    // Checkpoints in ascending order, as the slots show them: the counter only counts up,
    // whatever order the server listed the rewards in.
    std::stable_sort(sets.begin(), sets.end(), [](const auto* a, const auto* b) {
        return a->description && b->description && tournament::DescriptionBefore(*a->description, *b->description);
    });
    m_pendingSets.assign(sets.begin(), sets.end());
}

void CTournamentFinishGameWindow::NextReward()
{
    // Each call handles one target. With sets for 300 and 800 and a score of 950, three calls aim
    // the counter at 300, then 800, then 950.
    if (!m_pendingSets.empty()) {
        m_state = kCounting;
        m_currentSet = m_pendingSets.front();
        m_pendingSets.pop_front();
        if (m_counter)
            m_counter->SetValue(CheckpointScore(m_currentSet->description), false);
        return;
    }
    // Skipped when the last checkpoint equals the score, as the counter already shows it.
    if (m_counter && m_counter->GetShown() != m_score)
        m_counter->SetValue(m_score, false);
}

void CTournamentFinishGameWindow::Update()
{
    ui::CWindow::Update();
    // With no counter the count is taken as finished at once, so the prizes are still shown.
    if (m_state == kCounting && (!m_counter || m_counter->GetShown() == m_counter->GetTarget())) {
        m_state = kPausing;
        RestartChildAnimation(this, MakeKey("score_clip"));
        m_pause = kRewardPause;
        const int32_t reached = m_counter ? m_counter->GetShown() : 0;
        // An exact match is enough, since NextReward aims the counter at the threshold itself.
        for (CTournamentCheckpointSlot* checkpoint : m_checkpoints) {
            if (checkpoint->GetScore() == reached)
                checkpoint->MarkCompleted();
        }
    } else if (m_state == kPausing) {
        int32_t frameMs = 0;
        helpers::GetFrameTime(&frameMs);
        // The first deduction falls on the frame after the arrival. At 16 ms a frame, 0.6 seconds
        // run out on the 38th deduction.
        m_pause -= static_cast<float>(frameMs) * 0.001f;
        if (m_pause <= 0)
            ShowReward();
    }
    if (m_waitingFriends)
        WaitFriends();
}

void CTournamentFinishGameWindow::ShowReward()
{
    m_pause = 0;
    // Idle before the window opens, so the next Update does not open a second one; from here only
    // the close callback moves the sequence on.
    m_state = kIdle;
    if (!m_currentSet)
        return;
    auto* window = new CTournamentScoreRewardWindow(*m_currentSet);
    const std::weak_ptr<int> alive = m_alive;
    // The callback holds a raw this, so it must test the weak pointer before it uses any member.
    window->AddCloseCallback([this, alive](const ui::CWindow*) {
        if (alive.expired())
            return;
        // Cleared before NextReward, which stores the following set here. In the other order that
        // set would be lost and ShowReward would return without a window, ending the sequence.
        m_currentSet = nullptr;
        NextReward();
    });
    ShowModal(zj::gui::CWindowPtr(window));
}

void CTournamentFinishGameWindow::WaitFriends()
{
    if (m_runId == -1)
        return;
    CTournamentLeaderboards& store = GetTournamentLeaderboards();
    // Tested before any request, so a leaderboard already stored is shown at once. After a
    // request, Update calls this method every frame until the data arrives.
    if (store.IsReceived(m_runId, kFriendsLeaderboard)) {
        m_waitingFriends = false;
        SetChildShown(this, "waiting_data_animation", false);
        const CTournamentLeaderboards::LeaderboardRecord* record = store.Find(m_runId, kFriendsLeaderboard);
        SetChildShown(this, "friends_left_behind", true);
        // A received leaderboard without a record is shown as 0 friends.
        SetChildNumberByPath(this, "friends_left_behind", record ? record->CountPlayersBehind() : 0, true);
        return;
    }
    if (m_waitingFriends)
        return;
    // A refused request is not tried again.
    store.Request(m_runId, kFriendsLeaderboard);
    m_waitingFriends = true;
}

void CTournamentFinishGameWindow::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    // Presses of the buttons named below are handled here and not passed to the base window; every
    // other event is.
    if (!name || std::strcmp(name, "pressed") != 0) {
        ui::CWindow::OnEvent(name, sender);
        return;
    }
    const std::string_view from = SenderName(sender);
    if (from == "close_button" || from == "finish") {
        LeaveToMap();
    } else if (from == "open_score_table") {
        if (m_runId != -1)
            ShowModal(zj::gui::CWindowPtr(new CTournamentScoreWindow(m_runId)));
    } else if (from == "show_rules") {
        profile::CClientTournament* section = GetTournamentClient();
        if (m_levelId != 0 && section)
            ShowModal(zj::gui::CWindowPtr(new CTournamentRulesWindow(section->FindTournament(m_levelId))));
    } else {
        ui::CWindow::OnEvent(name, sender);
    }
}

bool CTournamentFinishGameWindow::OnBackKey()
{
    LeaveToMap();
    return true;
}

void CTournamentFinishGameWindow::LeaveToMap()
{
    // The window is flagged as removed even when there is no scene manager to make the switch.
    AddFlags(kRemoved);
    if (CSceneManager* scenes = GetSceneManager())
        scenes->SwitchToScene(kMapScene, Value());
}

} // namespace game
