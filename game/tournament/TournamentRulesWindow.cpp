/*
 * Shows a tournament's rewards in two lists, global and friends, together with the player's rank
 * in the running tournament. The constructor sorts the rewards into groups, and SelectMode
 * switches buttons, texts, rank and rows to one of them. The rank may have to be requested; Update
 * then asks the store again until the answer is in. Rows are pooled widgets which the table fills
 * through CTournamentRewardRow::Set.
 */
#include "game/tournament/TournamentRulesWindow.h"

#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/TextHelpers.h"
#include "game/app/WindowsManager.h"
#include "game/profile/ClientTournament.h"
#include "game/profile/TournamentLeaderboards.h"
#include "game/social/FitImage.h"
#include "game/tournament/CurrentTournamentData.h"
#include "game/tournament/RewardDescription.h"
#include "game/tournament/TournamentInfo.h"
#include "game/tournament/WindowParts.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/TableInfiniteWidget.h"

#include <cstring>
#include <utility>

namespace game {

namespace {

using tournament::FirstOf;
using tournament::SetChildShown;
using tournament::SetPartShown;
using zj::res::MakeKey;

// The run whose leaderboards rank the player; 0 without one.
int32_t CurrentRunId()
{
    profile::CClientTournament* section = GetTournamentClient();
    const auto current = section ? section->GetCurrentTournament() : nullptr;
    return current ? current->GetId() : 0;
}

void SetButtonActive(zj::gui::CBaseWidget* root, const std::string& name, bool active)
{
    if (active)
        ShowAndEnableChildByPath(root, name, true);
    else
        HideAndDisableChildByPath(root, name, true);
}

} // namespace

// ---- the row ----

CTournamentRewardRow::CTournamentRewardRow() : ui::CWidget(zj::res::EmptyKey(), 0, 0)
{
    LoadFromAsset(MakeKey("tournament_reward_row"));
    for (ui::CImage* icon : FindImages("/rewards//icon", this))
        m_icons.emplace_back(icon);
    for (ui::CLabel* count : FindLabels("/rewards//count", this)) {
        m_counts.emplace_back(count);
        // The loaded text is kept as a pattern, because ShowCount overwrites the label and needs
        // the "%d" again for the next reward.
        m_countTexts.push_back(count->GetText());
    }
    m_condition = FirstOf(FindLabels("/condition", this));
}

// Walks icons and prizes side by side. With two prizes and four icons, cells 0 and 1 are filled,
// and 2 and 3 are hidden and marked removed. Prizes beyond the last icon are not shown. Since rows
// are reused, every cell has to be set or cleared on each call.
void CTournamentRewardRow::Set(const tournament::RewardDescription& description)
{
    if (m_condition && description.condition) {
        m_condition->SetTextIfChanged(description.condition->Describe());
        m_condition->UpdateAutoScale();
    }
    auto prize = description.prizes.begin();
    for (size_t i = 0; i < m_icons.size(); ++i) {
        ui::CImage& icon = *m_icons[i];
        zj::gui::CBaseWidget* cell = icon.GetParent();
        if (prize != description.prizes.end()) {
            // A row shown again for a longer reward takes back a cell not yet dropped.
            if (cell)
                cell->SetFlags(cell->GetFlags() & ~zj::gui::CBaseWidget::kRemoved);
            ShowWidget(&icon);
            FitImage(icon, GetPrizeIconName(prize->type, prize->data));
            ShowCount(i, prize->val);
            ++prize;
            continue;
        }
        HideWidget(&icon);
        ShowCount(i, 0);
        if (cell)
            cell->AddFlags(zj::gui::CBaseWidget::kRemoved);
    }
    UpdateLayout(true);
}

// A value of 0 hides the label, which also serves cells without a prize. A pattern "x%d" with 5
// shows "x5". An index without a label is ignored, as a row may have fewer counts than icons.
void CTournamentRewardRow::ShowCount(size_t index, int32_t value)
{
    if (index >= m_counts.size())
        return;
    ui::CLabel& count = *m_counts[index];
    if (value == 0) {
        HideWidget(&count);
        return;
    }
    count.SetTextIfChanged(ReplaceNumber(m_countTexts[index], u"%d", value, count.GetDefaultSeparator()));
    ShowWidget(&count);
}

// ---- the window ----

CTournamentRulesWindow::CTournamentRulesWindow(std::shared_ptr<const tournament::CTournamentInfo> tournament)
    : ui::CWindow(MakeKey("tournament_rules_window")), m_tournament(std::move(tournament))
{
    m_table = FirstOf(FindWidgetsOfType<ui::CTableInfiniteWidget>("/rewards_list", this));
    for (const int32_t kind : {kGlobal, kFriends}) {
        Group group{kind, {}};
        if (m_tournament) {
            for (const tournament::RewardDescription& reward : m_tournament->GetRewards()) {
                // Points into the tournament's own list, which m_tournament keeps alive as long as
                // the window.
                if (reward.kind == kind)
                    group.rewards.push_back(&reward);
            }
        }
        m_groups.push_back(std::move(group));
    }
    // Called only when both groups are in place: m_shown points into m_groups, and a later
    // push_back could move them.
    SelectMode(kGlobal);
}

// Unknown modes are refused before anything changes, so m_mode stays a valid index for
// m_requested.
void CTournamentRulesWindow::SelectMode(int32_t mode)
{
    if (mode != kFriends && mode != kGlobal)
        return;
    m_mode = mode;
    ShowButtons(mode);
    SetChildTextByPath(this, "rank_column", mode == kFriends ? u"$1610" : u"$1532", true);
    SetChildTextByPath(this, "player_rank_text", mode == kFriends ? u"$1536" : u"$1531", true);
    ShowRank(mode);
    m_shown = nullptr;
    for (const Group& group : m_groups) {
        if (group.kind == mode)
            m_shown = &group;
    }
    if (m_shown)
        ShowRows();
}

// The chosen mode's button gives way to its "selected" picture and the other one can be pressed:
// in friends mode, "total_button" is active and "friends_button_selected" is shown.
void CTournamentRulesWindow::ShowButtons(int32_t mode)
{
    const bool friends = mode == kFriends;
    SetButtonActive(this, "total_button", friends);
    SetButtonActive(this, "friends_button", !friends);
    SetChildShown(this, "friends_button_selected", friends);
    SetChildShown(this, "total_button_selected", !friends);
}

void CTournamentRulesWindow::ShowRows()
{
    m_shownSize = m_shown->rewards.size();
    if (!m_table)
        return;
    // The old container and its items go before the new pool is set, so no row of the previous
    // mode stays behind.
    if (const zj::misc::CRefPtr<ui::CWidget> old = m_table->GetContainer())
        m_table->RemoveChild(old);
    m_table->ClearWidgetItemList();
    // The callback captures this group and not the window, so it doesn't depend on later changes
    // of m_shown.
    const Group* group = m_shown;
    m_table->SetSingleTypePool([] { return zj::gui::CWidgetPtr(new CTournamentRewardRow()); },
        [group](const zj::gui::CWidgetPtr& cell, int index) {
            auto* row = dynamic_cast<CTournamentRewardRow*>(cell.get());
            if (row && index >= 0 && static_cast<size_t>(index) < group->rewards.size())
                row->Set(*group->rewards[static_cast<size_t>(index)]);
        });
    m_table->SetItemCount(static_cast<int>(m_shownSize), 0, false);
    UpdateLayout(true);
}

// Shows the rank if the store has the leaderboard; otherwise starts the waiting animation and
// sends one request. m_requested marks the open request and is cleared on arrival, which also ends
// the repeated calls from Update.
void CTournamentRulesWindow::ShowRank(int32_t mode)
{
    if (mode != kFriends && mode != kGlobal)
        return;
    const int32_t id = CurrentRunId();
    CTournamentLeaderboards& store = GetTournamentLeaderboards();
    if (store.IsReceived(id, mode)) {
        m_requested[mode] = false;
        SetChildShown(this, "waiting_data_rank_animation", false);
        SetChildShown(this, "player_rank", true);
        const CTournamentLeaderboards::LeaderboardRecord* record = store.Find(id, mode);
        if (!record || !record->hasPlayer) {
            // The leaderboard has arrived but doesn't contain the player.
            SetRankText(u"-");
            return;
        }
        // The friends mode shows how many players are behind; the global one shows the place, so
        // position 4 reads as 5.
        const int32_t rank = mode == kFriends ? record->CountPlayersBehind() : record->playerPosition + 1;
        SetRankText(ReplaceNumber(u"%d", u"%d", rank, 0));
        return;
    }
    // Update comes back here while the answer is pending, and without this return each call would
    // send another request.
    if (m_requested[mode])
        return;
    SetChildShown(this, "waiting_data_rank_animation", true);
    SetChildShown(this, "player_rank", false);
    store.Request(id, mode);
    m_requested[mode] = true;
}

void CTournamentRulesWindow::SetRankText(const std::u16string& text)
{
    ui::CLabel* rank = FirstOf(FindLabels("/player_rank", this));
    if (!rank)
        return;
    // Measured anew from the text.
    rank->SetSize(0, rank->GetSize().y);
    rank->SetTextIfChanged(text);
    rank->UpdateLayout(true);
}

void CTournamentRulesWindow::Update()
{
    ui::CWindow::Update();
    // Only the mode on view is polled; an open request of the other mode is looked at when that
    // mode is selected.
    if (m_requested[m_mode])
        ShowRank(m_mode);
}

void CTournamentRulesWindow::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    ui::CWindow::OnEvent(name, sender);
    if (!name || std::strcmp(name, "pressed") != 0 || !sender)
        return;
    // The sender's name decides the action, so these strings must match the widget names in the
    // window's asset.
    const std::string_view from = zj::res::KeyText(sender->GetName());
    if (from == "friends_button") {
        SelectMode(kFriends);
    } else if (from == "total_button") {
        SelectMode(kGlobal);
    } else if (from == "show_faq") {
        if (CWindowsManager* windows = GetWindowsManager())
            windows->EnqueueWindow(new ui::CWindow(MakeKey("tournament_faq")));
    }
}

} // namespace game
