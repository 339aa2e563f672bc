/*
 * Sets up moves whose single acceleration acts along the line from start to end, and splits it
 * into its x and y parts. The timed forms solve the starting velocity for the given duration,
 * while the speed forms solve the duration for the given speed and then start the time at once.
 */
#include "qe/actions/MoveAction2.h"

#include <cmath>

namespace qe::actions {

namespace {

// Below this acceleration the move counts as uniform.
constexpr float kMinAcceleration = 1e-5f;

// The time to cover distance starting at speed with acceleration acc, or -1 when it is
// never covered.
float SolveDuration(float distance, float speed, float acc)
{
    // Dividing by a nearly zero acceleration is avoided here. A speed of 0 gives an infinite or
    // undefined time, which DurationFromMilliseconds turns into kForever.
    if (std::fabs(acc) < kMinAcceleration)
        return distance / speed;
    // Solves distance = speed * t + acc * t * t / 2. For 100 px from rest at 0.02, disc is 4 and
    // the times are 100 and -100, so 100 is returned.
    const float disc = 2 * acc * distance + speed * speed;
    // Braking can stop the move short: 100 px at speed 1 with -0.01 gives disc -1.
    if (disc < 0)
        return -1;
    const float root = std::sqrt(disc);
    return std::fmax((root - speed) / acc, (-speed - root) / acc);
}

} // namespace

CMoveAction2::CMoveAction2(zj::gui::CBaseWidget* widget, const zj::misc::CVector2& to, uint32_t ms, float acc)
    : CPathAction(widget, nullptr, to)
{
    InitTimed(ms, acc);
}

CMoveAction2::CMoveAction2(CSceneObject* object, const zj::misc::CVector2& from, const zj::misc::CVector2& to,
                           uint32_t ms, float acc)
    : CPathAction(object, &from, to)
{
    InitTimed(ms, acc);
}

CMoveAction2::CMoveAction2(CSceneObject* object, const zj::misc::CVector2& to, uint32_t ms, float acc)
    : CPathAction(object, nullptr, to)
{
    InitTimed(ms, acc);
}

CMoveAction2::CMoveAction2(CSceneObject* object, const zj::misc::CVector2& from, const zj::misc::CVector2& to,
                           float speed, float acc)
    : CPathAction(object, &from, to)
{
    InitSpeed(speed, acc);
}

CMoveAction2::CMoveAction2(CSceneObject* object, const zj::misc::CVector2& to, float speed, float acc)
    : CPathAction(object, nullptr, to)
{
    InitSpeed(speed, acc);
}

zj::misc::CVector2 CMoveAction2::Acceleration(float acc) const
{
    if (IsStill())
        return {0, 0};
    const float distance = GetDistance();
    // Towards an end 30 px right and 40 px down, the distance is 50, so 0.01 splits into (0.006,
    // 0.008).
    return {(GetTo().x - GetFrom().x) * acc / distance, (GetTo().y - GetFrom().y) * acc / distance};
}

void CMoveAction2::InitTimed(uint32_t ms, float acc)
{
    SetDuration(ms);
    const zj::misc::CVector2 acceleration = Acceleration(acc);
    SetMotion(ArrivingVelocity(acceleration), acceleration);
}

void CMoveAction2::InitSpeed(float speed, float acc)
{
    // The -1 of an unsolvable move becomes kForever in the conversion.
    SetDuration(DurationFromMilliseconds(SolveDuration(GetDistance(), speed, acc)));
    SetMotion(VelocityAlongLine(speed), Acceleration(acc));
    StartTimeNow();
}

} // namespace qe::actions
