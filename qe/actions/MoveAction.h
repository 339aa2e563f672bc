#pragma once

#include "qe/actions/PathAction.h"

namespace qe::actions {

// Moves a target from S to E with an acceleration per axis (px per ms^2). Durations are
// ms (uint32_t) and speeds px per ms (float), so a duration and a speed form differ by
// type; an int argument matches neither better and does not compile.
class CMoveAction : public CPathAction {
public:
    // Widgets start at u = (E - S) / d: the acceleration comes on top.
    CMoveAction(zj::gui::CBaseWidget* widget, const zj::misc::CVector2& from, const zj::misc::CVector2& to,
                uint32_t ms, float ax = 0, float ay = 0);
    CMoveAction(zj::gui::CBaseWidget* widget, const zj::misc::CVector2& to, uint32_t ms, float ax = 0, float ay = 0);
    // Scene objects arrive at E after the duration whatever the acceleration.
    CMoveAction(CSceneObject* object, const zj::misc::CVector2& from, const zj::misc::CVector2& to, uint32_t ms,
                float ax = 0, float ay = 0);
    CMoveAction(CSceneObject* object, const zj::misc::CVector2& to, uint32_t ms, float ax = 0, float ay = 0);
    // Uniform at speed along the line (the accelerations are not used); the duration is
    // |E - S| / speed, "forever" at speed 0, and the time counts from construction.
    CMoveAction(CSceneObject* object, const zj::misc::CVector2& from, const zj::misc::CVector2& to, float speed,
                float ax = 0, float ay = 0);
    CMoveAction(CSceneObject* object, const zj::misc::CVector2& to, float speed, float ax = 0, float ay = 0);

private:
    void InitTimed(uint32_t ms, float ax, float ay, bool arrive);
    void InitSpeed(float speed);
};

} // namespace qe::actions
