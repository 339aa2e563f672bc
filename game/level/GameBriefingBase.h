#pragma once

// What the level's briefing, pause and result windows share: two panel slots ("panel_1",
// "panel_2"), the row of goal cells at "/level_info/goal", a row of buttons in "buttons"
// built from the level model's button list, and the play button sound. The derived window
// loads its own template; this base loads none. Also the two plain blocks those windows
// put into their panels and the typed searches of the cells.
#include "engine/core/KeyString.h"
#include "game/ui/Widget.h"
#include "game/ui/Window.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace game {

struct LevelGoal;
class CBoosterPetCell;
class CBriefingPlayerCell;
class CGoalCell;

namespace ui {
class CButton;
}

class CGameBriefingBase : public ui::CWindow {
public:
    CGameBriefingBase();

    // The extra widget joins the window and its layout; panel1 goes into "panel_1" and
    // panel2 into "panel_2" when the window has them; then the window is laid out.
    virtual void SetPanels(zj::gui::CWidgetPtr& panel1, zj::gui::CWidgetPtr& panel2, zj::gui::CWidget* extra);
    // The window's title, each window its own.
    virtual void UpdateCaption() = 0;
    // The goal cells in order get (goal type, target) while pairs remain; the rest are cleared.
    virtual void ShowGoalTargets(const std::vector<std::pair<int32_t, int32_t>>& goals);
    // With at least one cell and no fewer cells than goals: cell i shows goal i, the others
    // no goal. A null text reads as empty.
    virtual void ShowLevelGoals(const std::vector<LevelGoal>& goals, const char* text);

    // A button from the asset "briefing_common_button" added to "buttons", after the
    // window's "buttons_gap" from the second on; its "back" shows the button's property of
    // that name, and its "fx" goes when not highlighted. Null without "buttons".
    ui::CButton* AddButton(const std::u16string& text, const zj::core::CKeyString& name,
        const std::string& backProperty, int32_t highlighted);
    // The sound "play_button_sound" of sound.config, its id read once per process.
    void PlayButtonSound();

    const zj::core::CKeyString& GetCaptionLabel() const { return m_captionLabel; }
    int32_t GetButtonCount() const { return m_buttonCount; }

private:
    zj::core::CKeyStringStorage<88> m_captionLabel{"caption_label"};
    int32_t m_buttonCount = 0;
};

// The target stars of a level, built from "level_stars_target".
class CGameTargetStarsBlock : public ui::CWidget {
public:
    CGameTargetStarsBlock();
};

// The briefing's row of booster cells, named "booster_buttons", built from "booster_buttons".
class CGameBoosterButtonsBlock : public ui::CWidget {
public:
    CGameBoosterButtonsBlock();
};

std::vector<CGoalCell*> FindGoalCells(const std::string& path, zj::gui::CBaseWidget* root);
std::vector<CBriefingPlayerCell*> FindBriefingPlayerCells(const std::string& path, zj::gui::CBaseWidget* root);
std::vector<CBoosterPetCell*> FindBoosterPetCells(const std::string& path, zj::gui::CBaseWidget* root);

// misc.config's "friens_panel_on_briefing_window": the current network's "show", else the
// "default" one's; false when neither is there.
bool IsFriendsPanelOnBriefingShown();

} // namespace game
