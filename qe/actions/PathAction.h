#pragma once

#include "qe/actions/Action.h"
#include "qe/actions/ActionTarget.h"

namespace qe::actions {

// The motion both move actions share: from S at start with velocity u and acceleration a
// per axis, position = S + u t + a t^2 / 2 after t ms, and E at the end. The derived
// actions work out u, a and the duration.
class CPathAction : public CAction {
public:
    // Position = S.
    void Start(uint32_t time) override;
    void Update() override;
    // Position = E.
    void ApplyEnd() override;

protected:
    // S is the target's position when from is null. The clock is the target's.
    CPathAction(CSceneObject* object, const zj::misc::CVector2* from, const zj::misc::CVector2& to);
    CPathAction(zj::gui::CBaseWidget* widget, const zj::misc::CVector2* from, const zj::misc::CVector2& to);

    // |E - S|.
    float GetDistance() const;
    // Whether there is no direction to move in (S equals E).
    bool IsStill() const { return m_start.x == m_end.x && m_start.y == m_end.y; }
    const zj::misc::CVector2& GetFrom() const { return m_start; }
    const zj::misc::CVector2& GetTo() const { return m_end; }
    void SetMotion(const zj::misc::CVector2& velocity, const zj::misc::CVector2& acceleration)
    {
        m_velocity = velocity;
        m_acceleration = acceleration;
    }
    // u = (E - S - a d^2 / 2) / d, so that the target arrives at E after the duration d;
    // 0 for a duration of 0.
    zj::misc::CVector2 ArrivingVelocity(const zj::misc::CVector2& acceleration) const;
    // u = (E - S) x speed / |E - S|: a start at speed along the line.
    zj::misc::CVector2 VelocityAlongLine(float speed) const;
    // The speed forms count their time from their construction.
    void StartTimeNow() { SetStartTime(GetClockTime()); }

private:
    CActionTarget m_target;
    zj::misc::CVector2 m_start;
    zj::misc::CVector2 m_end;
    zj::misc::CVector2 m_velocity{0, 0};
    zj::misc::CVector2 m_acceleration{0, 0};
};

} // namespace qe::actions
