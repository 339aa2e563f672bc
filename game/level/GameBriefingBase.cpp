/*
 * Fills the parts that the level windows have in common, looking each one up by name or path at
 * the moment of the call. The derived window must therefore have loaded its template first; a
 * slot, cell or button row that is not found is skipped without an error. Panels and buttons are
 * added to the layout and then arranged, while goals are written into cells the layout already
 * holds. The free functions at the end give the typed cell searches and the config switch for the
 * friends panel.
 */
#include "game/level/GameBriefingBase.h"

#include "engine/core/BaseAudioManager.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/level/FriendsLevelPanel.h"
#include "game/level/LevelCells.h"
#include "game/level/LevelGoal.h"
#include "game/ui/Button.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/Label.h"
#include "game/ui/WidgetPath.h"

namespace game {

namespace {

using zj::res::MakeKey;

constexpr char kGoalCellsPath[] = "/level_info/goal";

// The panel joins the slot of that name and its layout, when both are there.
void PlacePanel(ui::CWindow& window, const char* slotName, const zj::gui::CWidgetPtr& panel)
{
    if (!panel)
        return;
    if (const zj::gui::CWidgetPtr slot = window.FindChildWidget(MakeKey(slotName), true))
        ui::AddChildToLayout(*slot, panel);
}

} // namespace

CGameBriefingBase::CGameBriefingBase() : ui::CWindow(zj::res::EmptyKey()) {}

void CGameBriefingBase::SetPanels(zj::gui::CWidgetPtr& panel1, zj::gui::CWidgetPtr& panel2,
    zj::gui::CWidget* extra)
{
    if (extra)
        ui::AddChildToLayout(*this, zj::gui::CWidgetPtr(extra));
    PlacePanel(*this, "panel_1", panel1);
    PlacePanel(*this, "panel_2", panel2);
    // One pass after all the additions, so that the extra widget and both panels are measured
    // together.
    UpdateLayout(true);
    ArrangeLayout(true);
}

// With 2 pairs and 4 cells, cells 0 and 1 are set and cells 2 and 3 cleared. Pairs beyond the last
// cell are dropped.
void CGameBriefingBase::ShowGoalTargets(const std::vector<std::pair<int32_t, int32_t>>& goals)
{
    const std::vector<CGoalCell*> cells = FindGoalCells(kGoalCellsPath, this);
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i < goals.size())
            cells[i]->SetGoal(goals[i].first, goals[i].second);
        else
            cells[i]->Clear();
    }
}

// Stricter than ShowGoalTargets: 3 goals for 2 cells change nothing at all, so the cells keep what
// they showed before.
void CGameBriefingBase::ShowLevelGoals(const std::vector<LevelGoal>& goals, const char* text)
{
    const std::vector<CGoalCell*> cells = FindGoalCells(kGoalCellsPath, this);
    if (cells.empty() || cells.size() < goals.size())
        return;
    const char* shown = text ? text : "";
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i]->SetLevelGoal(i < goals.size() ? &goals[i] : nullptr, shown);
}

ui::CButton* CGameBriefingBase::AddButton(const std::u16string& text, const zj::core::CKeyString& name,
    const std::string& backProperty, int32_t highlighted)
{
    const zj::gui::CWidgetPtr buttons = FindChildWidget(MakeKey("buttons"), true);
    if (!buttons)
        return nullptr;
    // The gap goes in front of a button, so three buttons get two gaps and none at either end.
    if (m_buttonCount > 0) {
        if (const std::string gap = GetProperty("buttons_gap"); !gap.empty())
            ui::AddLayoutSpacer(*buttons, gap);
    }
    zj::misc::CRefPtr<ui::CButton> button(new ui::CButton(name, 0, 0));
    button->SetNameFromLayout(false);
    button->LoadFromAsset(MakeKey("briefing_common_button"));
    // The argument names a property of the button's own asset, and the value of that property is
    // the image id. If either is empty, the asset's own back stays.
    if (const std::string back = button->GetProperty(backProperty); !backProperty.empty() && !back.empty())
        button->SetChildImage("back", MakeKey(back), true);
    if (highlighted == 0)
        HideAndDisableChildByPath(button.get(), "fx", false);
    if (const std::vector<ui::CLabel*> labels = FindLabels("label", button.get()); !labels.empty())
        labels.front()->SetText(text);
    ui::AddChildToLayout(*buttons, button);
    buttons->UpdateLayout(true);
    buttons->ArrangeLayout(true);
    // Counted only after the button has joined the row, so a call that found no row does not cause
    // a gap later.
    ++m_buttonCount;
    // The local reference ends here and the row keeps the button alive; the caller gets a plain
    // pointer and must not delete it.
    return button.get();
}

void CGameBriefingBase::PlayButtonSound()
{
    // Read once for the run: the sound configuration does not change while the game runs.
    static const zj::res::CAssetKey soundId =
        MakeKey(CConfigManager::GetInstance()->GetSoundSettings()["play_button_sound"].AsString());
    using zj::sound::CBaseAudioManager;
    if (CBaseAudioManager* audio = zj::sound::GetAudioManager()) {
        constexpr int32_t kKeep = CBaseAudioManager::kKeepTypeValue;
        audio->Play(soundId, kKeep, kKeep, kKeep, kKeep, kKeep);
    }
}

CGameTargetStarsBlock::CGameTargetStarsBlock() : ui::CWidget(zj::res::EmptyKey(), 0, 0)
{
    SetNameFromLayout(false);
    LoadFromAsset(MakeKey("level_stars_target"));
}

CGameBoosterButtonsBlock::CGameBoosterButtonsBlock() : ui::CWidget(MakeKey("booster_buttons"), 0, 0)
{
    SetNameFromLayout(false);
    LoadFromAsset(MakeKey("booster_buttons"));
}

// Callers use the index in the result as the goal's index, so the order of the search decides
// which cell shows which goal.
std::vector<CGoalCell*> FindGoalCells(const std::string& path, zj::gui::CBaseWidget* root)
{
    return FindWidgetsOfType<CGoalCell>(path, root);
}

std::vector<CBriefingPlayerCell*> FindBriefingPlayerCells(const std::string& path, zj::gui::CBaseWidget* root)
{
    return FindWidgetsOfType<CBriefingPlayerCell>(path, root);
}

std::vector<CBoosterPetCell*> FindBoosterPetCells(const std::string& path, zj::gui::CBaseWidget* root)
{
    return FindWidgetsOfType<CBoosterPetCell>(path, root);
}

bool IsFriendsPanelOnBriefingShown()
{
    // Read through a const view: the writing lookup would add the missing members.
    const Value& config = GetProjectConfig("misc.config");
    const Value& entry = config["config"]["friens_panel_on_briefing_window"];
    const std::string network = GetSocialNetworkName();
    // The choice is made for the whole entry: a network entry that lacks "show" does not fall back
    // to the default one.
    const Value& chosen = !network.empty() && entry.HasKey(network) ? entry[network] : entry["default"];
    return chosen["show"].AsBool();
}

} // namespace game
