#pragma once

#include "qe/actions/PathAction.h"

namespace qe::actions {

// Moves a target along the line from S to E with one acceleration `acc` along the line
// (px per ms^2), split per axis by the line's direction. As for CMoveAction, durations
// are uint32_t ms and speeds float px per ms.
class CMoveAction2 : public CPathAction {
public:
    // Arrives at E after the duration.
    CMoveAction2(zj::gui::CBaseWidget* widget, const zj::misc::CVector2& to, uint32_t ms, float acc);
    CMoveAction2(CSceneObject* object, const zj::misc::CVector2& from, const zj::misc::CVector2& to, uint32_t ms,
                 float acc);
    CMoveAction2(CSceneObject* object, const zj::misc::CVector2& to, uint32_t ms, float acc);
    // Starts at speed; the duration solves |E - S| = speed t + acc t^2 / 2 ("forever"
    // when nothing solves it), and the time counts from construction.
    CMoveAction2(CSceneObject* object, const zj::misc::CVector2& from, const zj::misc::CVector2& to, float speed,
                 float acc);
    CMoveAction2(CSceneObject* object, const zj::misc::CVector2& to, float speed, float acc);

private:
    // a = (E - S) x acc / |E - S|; 0 without a direction.
    zj::misc::CVector2 Acceleration(float acc) const;
    void InitTimed(uint32_t ms, float acc);
    void InitSpeed(float speed, float acc);
};

} // namespace qe::actions
