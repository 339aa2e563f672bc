#pragma once

// The friends' results of one level on the briefing and result windows: a panel of player
// cells filled from the social manager's leaderboard of the level once it has arrived,
// best first, the last cell kept for the player when the player is not among the best.
#include "game/ui/Widget.h"

#include <cstdint>
#include <memory>
#include <string>

namespace game {

struct LeaderboardListener;

namespace ui {
class CImage;
class CLabel;
} // namespace ui

// One row: avatar, name, time, place and back. Waiting until the data comes, then filled
// or empty. The avatar picture is asked for on each update until it is there.
class CBriefingPlayerCell : public ui::CWidget {
public:
    CBriefingPlayerCell(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);

    // The base load, then the parts; with all six there, the layout's "medal", "place" and
    // "back" attributes apply, and the place text at load becomes the place template.
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    void Update() override;

    // The name is shown as given, never expanded; the place fills the template's first "%d".
    void Set(const std::u16string& name, int32_t timeMs, const std::string& avatarUrl, const std::string& backImage,
        const int& place);
    void SetWaiting();
    void SetEmpty();

    bool IsAvatarLoaded() const { return m_avatarLoaded; }

private:
    void SetBack(const char* imageId);

    ui::CImage* m_avatar = nullptr;
    ui::CLabel* m_userName = nullptr;
    ui::CLabel* m_userTime = nullptr;
    ui::CImage* m_back = nullptr;
    ui::CLabel* m_place = nullptr;
    float m_avatarWidth = 0;
    float m_avatarHeight = 0;
    bool m_avatarLoaded = true;
    std::string m_avatarUrl;
    // Taken at load: the label's own text would hold the first place after one fill.
    std::u16string m_placeTemplate;
};

class CFriendsLevelPanel : public ui::CWidget {
public:
    // Loaded from "friends_panel"; listens for the level leaderboards while it lives, its
    // cells waiting until then.
    explicit CFriendsLevelPanel(const int& missionId);
    ~CFriendsLevelPanel() override;

    // False while there is nothing to show; true once the cells were filled.
    bool OnLeaderboard(const bool& received, const unsigned& level);

    int32_t GetMissionId() const { return m_missionId; }

private:
    std::shared_ptr<LeaderboardListener> m_listener;
    int32_t m_missionId;
};

} // namespace game
