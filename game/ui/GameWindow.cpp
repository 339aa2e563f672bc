/*
 * Ties the level's widgets, scene and clip callbacks together. Each update runs the widgets, then
 * the window's own actions, then the view with the scene. Showing a modal window pauses the scene
 * and closing it resumes it, until OnLevelFinish raises a flag that stops the resuming. PlayClip
 * waits either on an action in the window's list or, when the clip is not found, on the update
 * counter; both ways end in RunClipDone.
 */
#include "game/ui/GameWindow.h"

#include "engine/gui/Widget.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ApplicationLink.h"
#include "game/level/WidgetAnimations.h"
#include "game/ui/WidgetPath.h"
#include "qe/actions/DelayAction.h"

#include <algorithm>
#include "game/level/LevelGoal.h"
#include "game/level/LevelModel.h"

namespace game {

namespace {

constexpr uint32_t kWidgetHidden = 1;
constexpr int kFitSafeRectangle = 1;

} // namespace

// The members are initialised in the order of their declaration: m_model copies the pointer before
// the scene's initialiser moves it away, and the view receives a scene that is already built. Keep
// that order in the header.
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
    // Without a model the level is not started here either.
    if (m_model && !m_model->ShowsBriefing())
        m_scene.StartLevel();
}

CGameWindow::~CGameWindow() = default;

void CGameWindow::Update()
{
    // Counted before anything else: a PlayClip that finds no clip during update 7 is due at 8, so
    // its callback waits for the next update even when a widget asked for it in this one.
    ++m_updates;
    ui::CWindow::Update();
    m_actions.Update();
    if (m_clipDue && m_updates >= m_clipDueUpdate)
        RunClipDone();
    m_view.Update();
}

void CGameWindow::PlayClip(const std::string& name, std::function<void()> done)
{
    m_clipDone = std::move(done);
    // The wait of an earlier clip may still be in the action list. Once it is forgotten here, its
    // end no longer matches m_clipWait and OnClipEnded ignores it.
    m_clipWait = nullptr;
    m_clipDue = false;
    const zj::gui::CWidgetPtr clip = FindChildWidget(zj::res::MakeKey(name), true);
    if (!clip) {
        DebugPrint("CGameWindow::PlayClip no clip %s", name.c_str());
        m_clipDue = true;
        m_clipDueUpdate = m_updates + 1;
        return;
    }
    ShowWidget(clip.get());
    // Rewound and playing: a stopped clip would stand on its first frame.
    RestartButtonAnimation(clip.get());
    const int32_t duration = GetButtonAnimDuration(clip.get());
    // A negative duration is raised to 0 before the unsigned conversion, which would turn -1 into
    // a wait of 4294967295.
    m_clipWait = new qe::actions::CDelayAction(static_cast<uint32_t>(std::max(duration, 0)));
    m_actions.Add(m_clipWait.get(), &CGameWindow::OnClipEnded, this, true);
}

void CGameWindow::RunClipDone()
{
    // The state is cleared and the callback moved to a local before the call, because done may
    // itself call PlayClip; clearing afterwards would wipe the new clip's wait and callback.
    m_clipWait = nullptr;
    m_clipDue = false;
    const std::function<void()> done = std::move(m_clipDone);
    m_clipDone = nullptr;
    if (done)
        done();
}

void CGameWindow::OnClipEnded(void* user, qe::actions::CAction* action)
{
    auto* window = static_cast<CGameWindow*>(user);
    // Only the latest clip's wait runs the callback; an earlier one was replaced.
    if (action == window->m_clipWait.get())
        window->RunClipDone();
}

zj::misc::CVector2 CGameWindow::GetBalanceTargetPoint() const
{
    const zj::gui::CWidgetPtr label = FindChildWidget(zj::res::MakeKey("balance_label"), true);
    if (!label)
        return {0.0f, 0.0f};
    const zj::misc::CVector2 position = label->GetPosition(true);
    const zj::misc::CVector2 size = label->GetSize();
    // A label at (100, 40) of size 60 by 20 gives the screen point (160, 50), which is then
    // converted to the scene.
    return ConvertPointBack({position.x + size.x, position.y + size.y * 0.5f});
}

void CGameWindow::SetWellMoneyVisible(bool visible)
{
    for (const char* name : {"well_money_icon", "well_money_label"}) {
        const zj::misc::CRefPtr<zj::gui::CBaseWidget> widget = FindChild(zj::res::MakeKey(name), true);
        if (!widget)
            continue;
        const uint32_t flags = widget->GetFlags();
        // Just the hidden bit changes; the widget's other flags are written back as they were
        // read.
        widget->SetFlags(visible ? flags & ~zj::gui::CBaseWidget::kHidden : flags | zj::gui::CBaseWidget::kHidden);
    }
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
    // Raised before ForceFinish, so a modal window closed in the course of that call already
    // leaves the scene as it is.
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
    // The cast cuts toward zero: -0.5 and 0.5 both become 0.
    return {static_cast<platform::LONG>(scene.x), static_cast<platform::LONG>(scene.y)};
}

} // namespace game
