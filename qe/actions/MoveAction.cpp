/*
 * Turns each constructor's arguments into a duration, a starting velocity and an acceleration for
 * the path base. The timed forms share InitTimed, whose last argument separates scene objects,
 * which get a velocity solved for arrival, from widgets, which get the plain average velocity. The
 * speed forms derive the duration from the distance instead.
 */
#include "qe/actions/MoveAction.h"

namespace qe::actions {

CMoveAction::CMoveAction(zj::gui::CBaseWidget* widget, const zj::misc::CVector2& from, const zj::misc::CVector2& to,
                         uint32_t ms, float ax, float ay)
    : CPathAction(widget, &from, to)
{
    InitTimed(ms, ax, ay, false);
}

CMoveAction::CMoveAction(zj::gui::CBaseWidget* widget, const zj::misc::CVector2& to, uint32_t ms, float ax, float ay)
    : CPathAction(widget, nullptr, to)
{
    InitTimed(ms, ax, ay, false);
}

CMoveAction::CMoveAction(CSceneObject* object, const zj::misc::CVector2& from, const zj::misc::CVector2& to,
                         uint32_t ms, float ax, float ay)
    : CPathAction(object, &from, to)
{
    InitTimed(ms, ax, ay, true);
}

CMoveAction::CMoveAction(CSceneObject* object, const zj::misc::CVector2& to, uint32_t ms, float ax, float ay)
    : CPathAction(object, nullptr, to)
{
    InitTimed(ms, ax, ay, true);
}

CMoveAction::CMoveAction(CSceneObject* object, const zj::misc::CVector2& from, const zj::misc::CVector2& to,
                         float speed, float, float)
    : CPathAction(object, &from, to)
{
    InitSpeed(speed);
}

CMoveAction::CMoveAction(CSceneObject* object, const zj::misc::CVector2& to, float speed, float, float)
    : CPathAction(object, nullptr, to)
{
    InitSpeed(speed);
}

void CMoveAction::InitTimed(uint32_t ms, float ax, float ay, bool arrive)
{
    // Set before the early return, so a move without a direction still lasts its full time.
    SetDuration(ms);
    // Without a direction the target stays where it is.
    if (IsStill())
        return;
    const zj::misc::CVector2 acceleration{ax, ay};
    if (arrive) {
        SetMotion(ArrivingVelocity(acceleration), acceleration);
    } else if (ms != 0) {
        const auto d = static_cast<float>(ms);
        // A widget moving 100 px along x in 500 ms starts at 0.2 px per ms.
        SetMotion({(GetTo().x - GetFrom().x) / d, (GetTo().y - GetFrom().y) / d}, acceleration);
    } else {
        // A duration of 0 would make the average velocity divide by zero.
        SetMotion({0, 0}, acceleration);
    }
}

void CMoveAction::InitSpeed(float speed)
{
    // 300 px at 0.5 px per ms takes 600 ms. A negative speed over a real distance gives a negative
    // time, which also becomes kForever.
    SetDuration(speed == 0 ? kForever : DurationFromMilliseconds(GetDistance() / speed));
    SetMotion(VelocityAlongLine(speed), {0, 0});
    StartTimeNow();
}

} // namespace qe::actions
