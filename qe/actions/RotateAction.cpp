/*
 * Turns a scene object at a constant rate computed once at construction, then sets the exact
 * target angle at the end.
 */
#include "qe/actions/RotateAction.h"

#include "qe/actions/ActionClock.h"

namespace qe::actions {

CRotateAction::CRotateAction(CSceneObject* object, int32_t degrees, uint32_t ms)
    : m_object(object), m_target(static_cast<float>(degrees) * 3.1415927f / 180.0f)
{
    SetDuration(ms);
    SetClock(&GetObjectClock(object));
    if (object != nullptr)
        m_start = object->GetAngle();
    // The difference is not wrapped: a start of 350 degrees and a target of 10 turn back through
    // 340. The test also avoids dividing by 0.
    if (ms != 0)
        m_rate = (m_target - m_start) / static_cast<float>(ms);
}

void CRotateAction::Update()
{
    uint32_t elapsed = 0;
    if (!UpdateTimed(&elapsed, true))
        return;
    if (CSceneObject* object = m_object.Get())
        object->SetAngle(m_start + m_rate * static_cast<float>(elapsed));
}

void CRotateAction::ApplyEnd()
{
    if (CSceneObject* object = m_object.Get())
        object->SetAngle(m_target);
}

} // namespace qe::actions
