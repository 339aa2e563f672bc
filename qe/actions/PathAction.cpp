/*
 * Places a target along a path computed from elapsed time rather than step by step, so uneven
 * updates add no drift. The constructors fix both end points and take over the target's clock;
 * velocity and acceleration stay 0 until SetMotion supplies them. ArrivingVelocity and
 * VelocityAlongLine compute velocities that fit such a motion.
 */
#include "qe/actions/PathAction.h"

#include <cmath>

namespace qe::actions {

// m_target has to stay declared before m_start: members are initialised in declaration order, and
// a null from reads the position through m_target.
CPathAction::CPathAction(CSceneObject* object, const zj::misc::CVector2* from, const zj::misc::CVector2& to)
    : m_target(object), m_start(from != nullptr ? *from : m_target.GetPosition()), m_end(to)
{
    SetClock(&m_target.GetClock());
}

CPathAction::CPathAction(zj::gui::CBaseWidget* widget, const zj::misc::CVector2* from, const zj::misc::CVector2& to)
    : m_target(widget), m_start(from != nullptr ? *from : m_target.GetPosition()), m_end(to)
{
    SetClock(&m_target.GetClock());
}

void CPathAction::Start(uint32_t time)
{
    CAction::Start(time);
    m_target.SetPosition(m_start);
}

void CPathAction::Update()
{
    uint32_t elapsed = 0;
    if (!UpdateTimed(&elapsed, true))
        return;
    // In float: the square of a long move's elapsed ms would overflow 32 bits.
    const auto t = static_cast<float>(elapsed);
    m_target.SetPosition({m_start.x + m_velocity.x * t + m_acceleration.x * t * t / 2,
                          m_start.y + m_velocity.y * t + m_acceleration.y * t * t / 2});
}

void CPathAction::ApplyEnd() { m_target.SetPosition(m_end); }

float CPathAction::GetDistance() const
{
    const float dx = m_end.x - m_start.x;
    const float dy = m_end.y - m_start.y;
    return std::sqrt(dx * dx + dy * dy);
}

zj::misc::CVector2 CPathAction::ArrivingVelocity(const zj::misc::CVector2& acceleration) const
{
    if (GetDuration() == 0)
        return {0, 0};
    // From 0 to 100 in 10 ms with acceleration 1: (100 - 1 x 10 x 10 / 2) / 10 = 5, and Update at
    // 10 ms gives 5 x 10 + 50 = 100.
    const auto d = static_cast<float>(GetDuration());
    return {(m_end.x - m_start.x - acceleration.x * d * d / 2) / d, (m_end.y - m_start.y - acceleration.y * d * d / 2) / d};
}

zj::misc::CVector2 CPathAction::VelocityAlongLine(float speed) const
{
    // Equal end points have distance 0, and the division below would give NaN.
    if (IsStill())
        return {0, 0};
    const float distance = GetDistance();
    return {(m_end.x - m_start.x) * speed / distance, (m_end.y - m_start.y) * speed / distance};
}

} // namespace qe::actions
