#pragma once

// The leaderboard of a tournament run, global or friends: one cell per place, with the
// players' names and pictures from the social manager and the social plug-in.
#include "engine/graphics/Image.h"
#include "game/app/EventReceiver.h"
#include "game/profile/ClientStickers.h"
#include "game/ui/Widget.h"
#include "game/ui/Window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game {

namespace ui {
class CCheckbox;
class CImage;
class CLabel;
class CTableInfiniteWidget;
}

class CTournamentLeaderboardCell : public ui::CWidget {
public:
    using Entry = profile::CClientStickers::LeaderboardInfo;

    // Built from "tournament_leaderboard_cell_template"; listens for the users' records.
    CTournamentLeaderboardCell();
    zj::gui::CBaseWidget* Clone() override { return nullptr; }

    // Loads the template, takes the parts, and keeps the avatar and the place text as
    // loaded.
    void Setup(const zj::core::CKeyString& templateName);
    // A copy of the entry, its player's name, picture address, back, place and score.
    void SetEntry(const Entry& entry);
    // A place nobody holds: "---", "--".
    void SetEmptyPlace(int32_t place);
    // The picture at the default avatar's size.
    void SetAvatarImage(const zj::graphics::CImage& image);
    // Until it has come, the avatar picture of the address.
    void Update() override;
    // The plug-in's users' records arrived: a name and an address for an entry without one.
    void OnUsersInfo();

    const Entry& GetEntry() const { return m_entry; }
    const std::string& GetAvatarUrl() const { return m_avatarUrl; }
    bool IsAvatarLoaded() const { return m_avatarLoaded; }

private:
    // Text 1585 with the entry's user id.
    void ShowUnknownName();
    // The plug-in's record of the entry's social id: name and address when it has a name.
    bool ApplyUsersRecord();
    void ShowName(const std::string& name);

    ui::CImage* m_avatar = nullptr;
    ui::CLabel* m_place = nullptr;
    ui::CLabel* m_name = nullptr;
    ui::CLabel* m_score = nullptr;
    ui::CWidget* m_content = nullptr;
    std::u16string m_placeText;
    zj::graphics::CImage m_defaultAvatar;
    float m_defaultWidth = 0;
    float m_defaultHeight = 0;
    std::string m_avatarUrl;
    bool m_avatarLoaded = true;
    Entry m_entry;
    // False for an empty place.
    bool m_hasEntry = false;
    // The name is the social manager's: the plug-in's records do not replace it.
    bool m_nameFromManager = false;
    CEventReceiver m_events;
};

class CTournamentScoreWindow : public ui::CWindow {
public:
    static constexpr int32_t kFriends = 2;
    static constexpr int32_t kGlobal = 3;

    // Asks the store for both leaderboards of the run and shows the global one.
    explicit CTournamentScoreWindow(int32_t leaderboardId);

    // Fills again while nothing is shown, or when the shown record left the store.
    void Update() override;
    // The switch ("check_changed", or "pressed" from the box): friends when ticked.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;

    int32_t GetMode() const { return m_mode; }
    int32_t GetLeaderboardId() const { return m_leaderboardId; }
    bool IsShowingRecord() const { return m_showing; }
    const std::vector<CTournamentLeaderboardCell::Entry>& GetEntries() const { return m_entries; }

private:
    // The record of (id, mode) copied, the table or "loading" shown.
    void Fill();
    void ClearTable();
    void FillRow(const zj::gui::CWidgetPtr& cell, int index) const;
    void RequestUsersInfo() const;

    ui::CTableInfiniteWidget* m_table = nullptr;
    ui::CCheckbox* m_modeSwitch = nullptr;
    int32_t m_mode = kGlobal;
    // A copy: the store may drop its records (a new login, a profile reset) at any time.
    std::vector<CTournamentLeaderboardCell::Entry> m_entries;
    int32_t m_count = 0;
    int32_t m_leaderboardId;
    bool m_showing = false;
};

} // namespace game
