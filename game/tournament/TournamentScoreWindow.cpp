/*
 * Shows a tournament run's leaderboard in a table and keeps its rows up to date while data is
 * still arriving. The window asks the store for the friends and global boards, copies the received
 * record of the current mode into m_entries, and the table's callback hands those entries to the
 * cells. A cell takes name and picture address from the social manager first, then from the
 * plug-in's record, and otherwise shows a text with the user id. Two things arrive later:
 * pictures, polled in the cell's Update, and users' records, requested by Fill and announced by an
 * event.
 */
#include "game/tournament/TournamentScoreWindow.h"

#include "engine/core/TextConversion.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/GameAccessors.h"
#include "game/app/TextHelpers.h"
#include "game/app/Value.h"
#include "game/app/api/Social.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/TournamentLeaderboards.h"
#include "game/social/AvatarCache.h"
#include "game/social/SocialManager.h"
#include "game/tournament/WindowParts.h"
#include "game/ui/Checkbox.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/TableInfiniteWidget.h"

#include <cstring>

namespace game {

namespace {

using tournament::FirstOf;
using tournament::SetChildShown;
using tournament::SetPartShown;
using zj::res::MakeKey;

// "Player %d": the name of an entry nobody knows.
constexpr const char16_t* kUnknownPlayerText = u"$1585";

// The plug-in's record of the user with that social id; an empty record without one.
CSocialManager::SocialInfo UsersRecord(const std::string& socialId)
{
    api::ISocial* social = GetSocial();
    if (!social || socialId.empty())
        return {};
    const Value& records = social->GetUsersInfo({socialId});
    return CSocialManager::SocialInfo(records[socialId], social->GetFriendsInfoFlag());
}

// The player's own user id, as leaderboard entries carry it; 0 without a profile.
int32_t OwnUserId()
{
    const profile::CClientInfo::UserProfileInfo* info = GetUserProfileInfo();
    return info ? info->userId : 0;
}

} // namespace

// ---- the cell ----

CTournamentLeaderboardCell::CTournamentLeaderboardCell() : ui::CWidget(zj::res::EmptyKey(), 0, 0)
{
    Setup(MakeKey("tournament_leaderboard_cell_template"));
    m_events.AddEventHandler("social_users_info_result", [this](const Value&) { OnUsersInfo(); }, false);
}

// The loaded picture, its size and the place text are read here, before an entry overwrites them,
// because SetEntry and SetEmptyPlace restore from these copies each time the cell is filled.
void CTournamentLeaderboardCell::Setup(const zj::core::CKeyString& templateName)
{
    LoadFromAsset(templateName);
    m_avatar = FirstOf(FindImages("/avatar", this));
    m_place = FirstOf(FindLabels("/place", this));
    m_name = FirstOf(FindLabels("/user_name", this));
    m_score = FirstOf(FindLabels("/user_score", this));
    m_content = FirstOf(FindGameWidgets("/content", this));
    if (m_avatar) {
        m_defaultAvatar = m_avatar->GetImage();
        m_defaultWidth = m_avatar->GetSize().x;
        m_defaultHeight = m_avatar->GetSize().y;
    }
    if (m_place)
        m_placeText = m_place->GetText();
}

void CTournamentLeaderboardCell::SetEntry(const Entry& entry)
{
    // Without the content part the whole entry is ignored: m_entry, the name and the picture stay
    // as they were.
    if (!m_content)
        return;
    m_entry = entry;
    m_hasEntry = true;
    CSocialManager* manager = GetSocialManager();
    CSocialManager::SocialInfoPtr record;
    const char* back = "normal_back";
    // The player's own entry is looked up with GetPlayerInfo rather than among the friends, and
    // gets "user_back" even when there is no social manager.
    if (entry.userId == OwnUserId()) {
        record = manager ? manager->GetPlayerInfo() : nullptr;
        back = "user_back";
    } else if (manager) {
        record = CSocialManager::FindInListByGameId(manager->GetFriendsWithSupportedDevice(), entry.userId);
    }
    // The image names come from the cell's properties; an empty property leaves the current
    // background in place.
    if (const std::string image = GetProperty(back); !image.empty())
        m_content->SetBackground(MakeKey(image));
    m_nameFromManager = record != nullptr;
    if (record) {
        m_avatarUrl = record->GetProfileImageUrl();
        ShowName(record->GetNickname());
    } else if (!ApplyUsersRecord()) {
        // The address may still be that of the entry the cell showed before, so it is dropped with
        // the name.
        m_avatarUrl.clear();
        ShowUnknownName();
    }
    // An empty address counts as loaded, which keeps Update from polling for a picture that cannot
    // come.
    m_avatarLoaded = m_avatarUrl.empty();
    // The default goes in first so that an earlier entry's picture does not stay under the new
    // name while the new one is on its way.
    SetAvatarImage(m_defaultAvatar);
    if (m_place)
        m_place->SetTextIfChanged(ReplaceNumber(m_placeText, u"%d", entry.position + 1, 0));
    if (m_score) {
        m_score->SetNumber(entry.score, 0);
        m_score->UpdateAutoScale();
    }
}

void CTournamentLeaderboardCell::SetEmptyPlace(int32_t place)
{
    // m_entry keeps its old value; this flag is what stops OnUsersInfo from naming an empty place
    // after it.
    m_hasEntry = false;
    m_nameFromManager = false;
    m_avatarUrl.clear();
    m_avatarLoaded = true;
    SetAvatarImage(m_defaultAvatar);
    ShowName("---");
    if (m_place)
        m_place->SetTextIfChanged(ReplaceNumber(m_placeText, u"%d", place, 0));
    if (m_score)
        m_score->SetTextIfChanged(u"--");
}

void CTournamentLeaderboardCell::SetAvatarImage(const zj::graphics::CImage& image)
{
    if (!m_avatar)
        return;
    // The size is set after the image, so a picture of other dimensions still fills the default
    // avatar's area.
    m_avatar->SetImageObject(image);
    m_avatar->SetSize(m_defaultWidth, m_defaultHeight);
}

void CTournamentLeaderboardCell::Update()
{
    ui::CWidget::Update();
    if (m_avatarLoaded)
        return;
    zj::graphics::CImage image;
    // False means not there yet, so the next update asks again. True ends the polling even when
    // the image has no texture, and the default picture then stays.
    if (!TakeAvatarImage(m_avatarUrl, image))
        return;
    m_avatarLoaded = true;
    if (image.GetTexture())
        SetAvatarImage(image);
}

// Runs for the arrival of any users' records, not just this entry's. An entry that already has an
// address is left alone; one with a name but no address is looked up again.
void CTournamentLeaderboardCell::OnUsersInfo()
{
    // An empty place has nobody to name; a name of the social manager stays.
    if (!m_hasEntry || m_nameFromManager || !m_avatarUrl.empty())
        return;
    if (!ApplyUsersRecord()) {
        m_avatarUrl.clear();
        SetAvatarImage(m_defaultAvatar);
        ShowUnknownName();
    }
}

// Returns false before changing any member, so the caller has to clear the address and show the
// fallback name itself.
bool CTournamentLeaderboardCell::ApplyUsersRecord()
{
    const CSocialManager::SocialInfo record = UsersRecord(m_entry.socialId);
    if (record.GetNickname().empty())
        return false;
    m_avatarUrl = record.GetProfileImageUrl();
    m_avatarLoaded = m_avatarUrl.empty();
    ShowName(record.GetNickname());
    return true;
}

void CTournamentLeaderboardCell::ShowUnknownName()
{
    if (!m_name)
        return;
    m_name->SetTextIfChanged(ReplaceNumberLocalized(kUnknownPlayerText, u"%d", m_entry.userId, 0));
    m_name->UpdateAutoScale();
}

void CTournamentLeaderboardCell::ShowName(const std::string& name)
{
    if (!m_name)
        return;
    // The network's names are shown as typed: never expanded as references.
    m_name->SetTextIfChanged(zj::core::Utf8ToWide(name));
    m_name->UpdateAutoScale();
}

// ---- the window ----

CTournamentScoreWindow::CTournamentScoreWindow(int32_t leaderboardId)
    : ui::CWindow(MakeKey("tournament_score_board")), m_leaderboardId(leaderboardId)
{
    m_table = FirstOf(FindWidgetsOfType<ui::CTableInfiniteWidget>("/table", this));
    m_modeSwitch = FirstOf(FindWidgetsOfType<ui::CCheckbox>("/mode_switch", this));
    // Both boards are requested at once, so the one behind the switch is already on its way when
    // the player changes mode.
    CTournamentLeaderboards& store = GetTournamentLeaderboards();
    store.Request(m_leaderboardId, kFriends);
    store.Request(m_leaderboardId, kGlobal);
    ClearTable();
    Fill();
}

void CTournamentScoreWindow::Update()
{
    ui::CWindow::Update();
    // Fills on every update until a received record is shown. Once shown, it is filled again only
    // if the store has lost the record, which brings "loading" back.
    if (!m_showing || !GetTournamentLeaderboards().Find(m_leaderboardId, m_mode))
        Fill();
}

void CTournamentScoreWindow::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    ui::CWindow::OnEvent(name, sender);
    if (!name || !sender || zj::res::KeyText(sender->GetName()) != "mode_switch")
        return;
    if (std::strcmp(name, "check_changed") != 0 && std::strcmp(name, "pressed") != 0)
        return;
    // The sender stands in when the layout search found no checkbox; if neither is one, the mode
    // is global.
    const auto* box = m_modeSwitch ? m_modeSwitch : dynamic_cast<const ui::CCheckbox*>(sender);
    m_mode = box && box->IsChecked() ? kFriends : kGlobal;
    ClearTable();
    Fill();
}

void CTournamentScoreWindow::Fill()
{
    const CTournamentLeaderboards::LeaderboardRecord* record =
        GetTournamentLeaderboards().Find(m_leaderboardId, m_mode);
    // A record that was requested but not answered counts as none. An answered one without entries
    // is shown as an empty table, not as "loading".
    if (record && !record->received)
        record = nullptr;
    m_entries.clear();
    if (record)
        m_entries.assign(record->entries.begin(), record->entries.end());
    m_count = static_cast<int32_t>(m_entries.size());
    m_showing = record != nullptr;
    if (!m_table)
        return;
    SetPartShown(m_table, m_showing);
    SetChildShown(this, "loading", !m_showing);
    if (m_showing) {
        // FillRow reads m_entries and m_count, so both are set above, before the table learns its
        // item count.
        m_table->SetSingleTypePool([] { return zj::gui::CWidgetPtr(new CTournamentLeaderboardCell()); },
            [this](const zj::gui::CWidgetPtr& cell, int index) { FillRow(cell, index); });
        m_table->SetItemCount(m_count, 0, false);
        RequestUsersInfo();
    }
    UpdateLayout(true);
}

void CTournamentScoreWindow::ClearTable()
{
    if (!m_table)
        return;
    // The rows go with their container.
    if (const zj::misc::CRefPtr<ui::CWidget> old = m_table->GetContainer())
        m_table->RemoveChild(old);
    m_table->ClearWidgetItemList();
}

// An index past the entries becomes an empty place: with 12 entries, index 12 shows place 13.
// SetEmptyPlace takes the place counted from 1, while an entry's position counts from 0.
void CTournamentScoreWindow::FillRow(const zj::gui::CWidgetPtr& cell, int index) const
{
    auto* row = dynamic_cast<CTournamentLeaderboardCell*>(cell.get());
    if (!row)
        return;
    if (index >= 0 && index < m_count)
        row->SetEntry(m_entries[static_cast<size_t>(index)]);
    else
        row->SetEmptyPlace(index + 1);
}

// Entries without a social id cannot be looked up and are skipped; if none has one, no request is
// made. The answer reaches the cells through "social_users_info_result".
void CTournamentScoreWindow::RequestUsersInfo() const
{
    std::vector<std::string> ids;
    for (const CTournamentLeaderboardCell::Entry& entry : m_entries) {
        if (!entry.socialId.empty())
            ids.push_back(entry.socialId);
    }
    api::ISocial* social = GetSocial();
    if (social && !ids.empty())
        social->RequestUsersInfo(ids);
}

} // namespace game
