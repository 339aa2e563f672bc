#pragma once

// The place and friends rewards of a tournament, one row per reward, with the player's
// current rank in the chosen leaderboard.
#include "game/ui/Widget.h"
#include "game/ui/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace game {

namespace ui {
class CImage;
class CLabel;
class CTableInfiniteWidget;
}
namespace tournament {
class CTournamentInfo;
struct RewardDescription;
}

class CTournamentRewardRow : public ui::CWidget {
public:
    // Built from "tournament_reward_row"; the counts' texts are kept as loaded.
    CTournamentRewardRow();
    zj::gui::CBaseWidget* Clone() override { return nullptr; }

    // The condition's text, an icon and a count per prize; the cells beyond the prizes
    // leave the layout.
    void Set(const tournament::RewardDescription& description);

private:
    void ShowCount(size_t index, int32_t value);

    // Held: a cell taken out of the layout is dropped by its parent.
    std::vector<zj::misc::CRefPtr<ui::CImage>> m_icons;
    std::vector<zj::misc::CRefPtr<ui::CLabel>> m_counts;
    std::vector<std::u16string> m_countTexts;
    ui::CLabel* m_condition = nullptr;
};

class CTournamentRulesWindow : public ui::CWindow {
public:
    static constexpr int32_t kFriends = 2;
    static constexpr int32_t kGlobal = 3;

    explicit CTournamentRulesWindow(std::shared_ptr<const tournament::CTournamentInfo> tournament);

    // The buttons, the column texts, the rank and the rows of the mode (2 or 3 only).
    void SelectMode(int32_t mode);
    // The player's rank in the run's leaderboard of the mode, asked for once when the
    // store lacks it.
    void ShowRank(int32_t mode);
    // While a rank is asked for, shown as soon as it is there.
    void Update() override;
    // "friends_button", "total_button" and "show_faq".
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;

    int32_t GetMode() const { return m_mode; }
    size_t GetShownSize() const { return m_shownSize; }

private:
    struct Group {
        int32_t kind;
        std::vector<const tournament::RewardDescription*> rewards;
    };
    void ShowButtons(int32_t mode);
    void ShowRows();
    void SetRankText(const std::u16string& text);

    ui::CTableInfiniteWidget* m_table = nullptr;
    std::shared_ptr<const tournament::CTournamentInfo> m_tournament;
    std::vector<Group> m_groups;
    const Group* m_shown = nullptr;
    size_t m_shownSize = 0;
    bool m_requested[4] = {false, false, false, false};
    int32_t m_mode = kGlobal;
};

} // namespace game
