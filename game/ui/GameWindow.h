#pragma once

// The level screen's window: the layout "game_window" over a view of the level scene that
// it holds, through which scene and screen points are converted and Update, Render and
// taps reach the scene; it keeps the level values the HUD shows.
#include "engine/core/Geometry.h"
#include "game/app/BaseSceneView.h"
#include "game/level/GameScene.h"
#include "game/level/LevelGoal.h"
#include "game/ui/Window.h"
#include "platform/os/WinTypes.h"
#include "qe/actions/ActionList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace game {

class CLevelModel;

class CGameWindow : public ui::CWindow {
public:
    // The values last handed to the HUD.
    struct HudValues {
        int32_t levelTime = 0;
        int32_t balance = 0;
        int32_t score = 0;
        std::vector<LevelGoal> goals;
        int32_t goalRefreshes = 0;
        bool controlsEnabled = true;
    };

    // The scene first, its tutorials, then play unless the model shows the briefing.
    explicit CGameWindow(std::shared_ptr<CLevelModel> model);
    ~CGameWindow() override;

    void Update() override;
    // The scene, then the window's widgets over it.
    void Render(zj::graphics::CRenderer& renderer) override;
    // The window's own routing first; a tap it leaves goes to the scene while the
    // controls are enabled.
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    // Shown, then the glades.
    void Show() override;
    // Pauses the scene.
    void ShowModal(const zj::gui::CWindowPtr& window) override;
    // Resumes the scene with its countdown, unless the level is finishing.
    void CloseModal() override;
    // The model's pause window unless the scene is paused; always taken.
    bool OnBackKey() override;

    // The level model's finish: closing modal windows no longer resumes the scene.
    void OnLevelFinish();

    void SetLevelTime(int32_t ms) { m_hud.levelTime = ms; }
    void SetBalance(int32_t balance) { m_hud.balance = balance; }
    void SetScore(int32_t score) { m_hud.score = score; }
    void SetGoals(const std::vector<LevelGoal>& goals);
    void UpdateGoals() { ++m_hud.goalRefreshes; }
    void DisableControls() { m_hud.controlsEnabled = false; }
    void EnableControls() { m_hud.controlsEnabled = true; }
    const HudValues& GetHudValues() const { return m_hud; }
    bool IsFinishing() const { return m_finishing; }

    // Shows the named descendant clip from its start and runs done once when its frames
    // are over; a later call replaces done. Without such a child done runs in the next
    // update, so that the steps waiting for it never hang.
    void PlayClip(const std::string& name, std::function<void()> done);
    // The right end of "balance_label", half-way down, in scene coordinates; (0, 0)
    // without the label.
    zj::misc::CVector2 GetBalanceTargetPoint() const;
    // The well's refill price in "well_money_label"; the label and "well_money_icon" shown
    // or hidden together (found at any depth).
    void SetWellMoney(int32_t price) { SetChildNumber("well_money_label", price); }
    void SetWellMoneyVisible(bool visible);

    // Scene to screen and back through the view; the int form truncates.
    zj::misc::CVector2 ConvertPoint(const zj::misc::CVector2& scenePoint) const;
    zj::misc::CVector2 ConvertPointBack(const zj::misc::CVector2& screenPoint) const;
    platform::POINT ConvertPointBackInt(const platform::POINT& screenPoint) const;

    CGameScene* GetGameScene() { return &m_scene; }
    const std::shared_ptr<CLevelModel>& GetLevelModel() const { return m_model; }
    CBaseSceneView& GetSceneView() { return m_view; }

private:
    static void OnClipEnded(void* user, qe::actions::CAction* action);
    void RunClipDone();

    std::shared_ptr<CLevelModel> m_model;
    CGameScene m_scene;
    CBaseSceneView m_view;
    HudValues m_hud;
    bool m_finishing = false;
    // The window's own actions (the clip waits), advanced in Update.
    qe::actions::CActionList m_actions;
    qe::actions::CActionPtr m_clipWait;
    std::function<void()> m_clipDone;
    // Without a clip, done runs in the update of this number.
    uint64_t m_updates = 0;
    uint64_t m_clipDueUpdate = 0;
    bool m_clipDue = false;
};

} // namespace game
