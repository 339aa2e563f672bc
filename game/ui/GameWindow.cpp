#include "game/ui/GameWindow.h"

#include "engine/res/KeyStringValue.h"
#include "game/level/LevelGoal.h"
#include "game/level/LevelModel.h"

namespace game {

namespace {

constexpr uint32_t kWidgetHidden = 1;
constexpr int kFitSafeRectangle = 1;

} // namespace

CGameWindow::CGameWindow(std::shared_ptr<CLevelModel> model)
    : ui::CWindow(zj::res::MakeKey("game_window")), m_model(model), m_scene(this, std::move(model)), m_view(&m_scene)
{
    const zj::misc::CVector2 size = GetSize();
    if ((GetFlags() & kWidgetHidden) != 0)
        m_view.SetTargetSize(0, 0);
    else
        m_view.SetTargetSize(static_cast<int>(size.x), static_cast<int>(size.y));
    m_view.SetFitMode(kFitSafeRectangle);
    m_scene.StartTutorials();
    if (m_model && !m_model->ShowsBriefing())
        m_scene.StartLevel();
}

CGameWindow::~CGameWindow() = default;

void CGameWindow::Update()
{
    ui::CWindow::Update();
    m_view.Update();
}

void CGameWindow::Render(zj::graphics::CRenderer& renderer)
{
    m_view.Render(renderer);
    ui::CWindow::Render(renderer);
}

bool CGameWindow::OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    if (ui::CWindow::OnMouseDown(point, button, modifiers, pass))
        return true;
    if (!m_hud.controlsEnabled)
        return false;
    return m_view.Input({static_cast<float>(point.x), static_cast<float>(point.y)});
}

void CGameWindow::Show()
{
    ui::CWindow::Show();
    m_scene.ShowGlades();
}

void CGameWindow::ShowModal(const zj::gui::CWindowPtr& window)
{
    ui::CWindow::ShowModal(window);
    m_scene.SetPaused(true, false);
}

void CGameWindow::CloseModal()
{
    ui::CWindow::CloseModal();
    if (!m_finishing)
        m_scene.SetPaused(false, false);
}

bool CGameWindow::OnBackKey()
{
    if (!m_scene.IsPaused() && m_model)
        m_model->Pause(this);
    return true;
}

void CGameWindow::OnLevelFinish()
{
    m_finishing = true;
    m_scene.ForceFinish();
}

void CGameWindow::SetGoals(const std::vector<LevelGoal>& goals) { m_hud.goals = goals; }

zj::misc::CVector2 CGameWindow::ConvertPoint(const zj::misc::CVector2& scenePoint) const
{
    return m_view.SceneToScreen(scenePoint);
}

zj::misc::CVector2 CGameWindow::ConvertPointBack(const zj::misc::CVector2& screenPoint) const
{
    return m_view.ScreenToScene(screenPoint);
}

platform::POINT CGameWindow::ConvertPointBackInt(const platform::POINT& screenPoint) const
{
    const zj::misc::CVector2 scene =
        ConvertPointBack({static_cast<float>(screenPoint.x), static_cast<float>(screenPoint.y)});
    return {static_cast<platform::LONG>(scene.x), static_cast<platform::LONG>(scene.y)};
}

} // namespace game
