#pragma once

#include "qe/actions/Action.h"
#include "qe/SceneObject.h"

namespace qe::actions {

// Turns a scene object from its angle at construction to a whole number of degrees.
class CRotateAction : public CAction {
public:
    CRotateAction(CSceneObject* object, int32_t degrees, uint32_t ms);

    // The base start: the angle is left as it is until the first update.
    void Update() override;
    // Angle = the target angle.
    void ApplyEnd() override;

private:
    CObjectHandle m_object;
    float m_start = 0;
    float m_target;
    // Radians per ms; 0 for an action of 0 ms.
    float m_rate = 0;
};

} // namespace qe::actions
