#pragma once

// The goal widgets of the level screen: one goal's icon, value, tick or cross and
// progress, brought in line with the goal after each report, with a pulse of the icon
// when a report moved it.
#include "engine/core/Geometry.h"
#include "game/ui/Widget.h"
#include "qe/actions/ActionList.h"

#include <string>

namespace game {

namespace ui {
class CLabel;
class CProgressBar;
} // namespace ui

struct LevelGoal;

class CAim : public ui::CWidget {
public:
    CAim(const LevelGoal* goal, const zj::core::CKeyString& templateName, const std::string& backProperty);
    ~CAim() override;

    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    // Advances the pulse.
    void Update() override;
    virtual void SetValueText(int shown, int target);

    const LevelGoal* GetGoal() const { return m_goal; }
    void Refresh();
    void ShowMoreCompleted(const bool& show);
    // Nothing while a pulse still runs.
    void Pulse(float holdMs);

private:
    const LevelGoal* m_goal;
    qe::actions::CActionList m_actions;
    qe::actions::CActionPtr m_pulse;
    zj::gui::CBaseWidget* m_tick = nullptr;
    zj::gui::CBaseWidget* m_cross = nullptr;
    ui::CLabel* m_value = nullptr;
    zj::gui::CBaseWidget* m_goalCompleted = nullptr;
    zj::gui::CBaseWidget* m_goalCompletedAnimation = nullptr;
    ui::CProgressBar* m_progress = nullptr;
    // The icon's size when the widget was made: every pulse starts from it, so pulses
    // never grow the icon.
    zj::misc::CVector2 m_imageSize;
};

class CTournamentAim : public CAim {
public:
    CTournamentAim(const LevelGoal* goal, const std::string& backProperty);
    ~CTournamentAim() override;
};

// New goal widgets laid out (not deep) for the level screen.
CAim* CreateMissionAim(const LevelGoal* goal);
CAim* CreateTournamentAim(const LevelGoal* goal, const std::string& backProperty);

} // namespace game
