/*
 * Gives timed actions one way to read and write a widget or a scene object. Each call tests the
 * widget first and otherwise resolves the object handle afresh, so the removal of an object is
 * noticed at the next access. The setters are const because they change the target and not this
 * holder.
 */
#include "qe/actions/ActionTarget.h"

#include "engine/gui/BaseWidget.h"
#include "qe/actions/ActionClock.h"

namespace qe::actions {

CActionTarget::CActionTarget(CSceneObject* object) : m_object(object) {}

CActionTarget::CActionTarget(zj::gui::CBaseWidget* widget) : m_widget(widget) {}

CActionTarget::~CActionTarget() = default;

zj::core::CClock& CActionTarget::GetClock() const
{
    // An object that no longer resolves gives a null pointer here, for which GetObjectClock falls
    // back to "qe_actions".
    return m_widget != nullptr ? GetActionsClock() : GetObjectClock(m_object.Get());
}

zj::misc::CVector2 CActionTarget::GetPosition() const
{
    if (m_widget != nullptr)
        return m_widget->GetPosition(false);
    // The pointer is used within this call only and is not stored, as the object may be gone by
    // the next one.
    const CSceneObject* object = m_object.Get();
    return object != nullptr ? object->GetPosition() : zj::misc::CVector2{0, 0};
}

void CActionTarget::SetPosition(const zj::misc::CVector2& position) const
{
    if (m_widget != nullptr)
        m_widget->SetPositionXY(position.x, position.y);
    else if (CSceneObject* object = m_object.Get())
        object->SetPosition(position.x, position.y);
}

zj::misc::CVector2 CActionTarget::GetSize() const
{
    if (m_widget != nullptr)
        return m_widget->GetSize();
    const CSceneObject* object = m_object.Get();
    return object != nullptr ? object->GetSize() : zj::misc::CVector2{0, 0};
}

void CActionTarget::SetSize(const zj::misc::CVector2& size) const
{
    if (m_widget != nullptr)
        m_widget->SetSize(size.x, size.y);
    else if (CSceneObject* object = m_object.Get())
        object->SetSize(size.x, size.y);
}

} // namespace qe::actions
