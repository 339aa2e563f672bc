#pragma once

#include "qe/actions/Action.h"
#include "qe/actions/ActionTarget.h"

namespace qe::actions {

// Animates a size pair from start factor x C to end factor x C, where C is the target's
// size when the action is made: the drawn size of images and videos, the scale pair of
// clips, a widget's size.
class CScaleAction : public CAction {
public:
    // From C.
    CScaleAction(CSceneObject* object, float endFactor, uint32_t ms);
    CScaleAction(CSceneObject* object, float startFactor, float endFactor, uint32_t ms);
    CScaleAction(zj::gui::CBaseWidget* widget, float startFactor, float endFactor, uint32_t ms);

    // Size = the start pair.
    void Start(uint32_t time) override;
    // Unless the clock reads 0: size = start - rate x elapsed.
    void Update() override;
    void ApplyEnd() override;

private:
    void Init(float startFactor, float endFactor);

    CActionTarget m_target;
    zj::misc::CVector2 m_start{0, 0};
    zj::misc::CVector2 m_end{0, 0};
    // Per ms, from the start pair towards the end pair (0 for an action of 0 ms).
    zj::misc::CVector2 m_rate{0, 0};
};

} // namespace qe::actions
