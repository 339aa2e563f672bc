/*
 * Lets the scene engine's move action drive an unseen widget from (0, 0) to the wanted distance
 * and passes on how far it went in each frame. MoveTo sets up the action, Update advances it and
 * reports the step, and OnMoveFinished ends the busy state and runs the completion.
 */
#include "game/map/MapMoveHandler.h"

#include "engine/gui/Widget.h"
#include "engine/res/KeyStringValue.h"
#include "qe/actions/MoveAction2.h"

namespace game {

CMapMoveHandler::CMapMoveHandler() : m_target(new zj::gui::CWidget(zj::res::MakeKey(""), 0, 0))
{
    m_target->AddFlags(zj::gui::CBaseWidget::kHidden);
}

CMapMoveHandler::~CMapMoveHandler()
{
    // The action's callback was given this handler as its user pointer, so no action may outlast
    // it.
    m_actions.Clear();
}

void CMapMoveHandler::MoveTo(const zj::misc::IntVector& delta, int32_t ms, std::function<void()> completion)
{
    if (m_busy)
        m_actions.Clear();
    m_completion = std::move(completion);
    m_busy = true;
    m_last = {0, 0};
    m_target->SetPosition({0.0f, 0.0f});
    const zj::misc::CVector2 to{static_cast<float>(delta.x), static_cast<float>(delta.y)};
    // A negative time counts as 0; cast to unsigned it would become a huge one.
    auto* action = new qe::actions::CMoveAction2(m_target.get(), to, static_cast<uint32_t>(ms < 0 ? 0 : ms),
                                                 kAcceleration);
    m_actions.Add(
        action, [](void* user, qe::actions::CAction*) { static_cast<CMapMoveHandler*>(user)->OnMoveFinished(); },
        this, true);
}

void CMapMoveHandler::Update()
{
    if (!m_busy)
        return;
    m_actions.Update();
    const zj::misc::CVector2 at = m_target->GetPosition(false);
    // Whole positions are subtracted, not fractional steps rounded, so no error builds up: at 3.7
    // and then 7.6 the steps are 3 and 4, together 7.
    const zj::misc::IntVector now{static_cast<int>(at.x), static_cast<int>(at.y)};
    if (m_move)
        m_move({now.x - m_last.x, now.y - m_last.y});
    m_last = now;
}

void CMapMoveHandler::OnMoveFinished()
{
    m_busy = false;
    if (!m_completion)
        return;
    // Emptied first: the completion may start the next move.
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    completion();
}

} // namespace game
