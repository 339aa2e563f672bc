#pragma once

#include "engine/core/Geometry.h"
#include "engine/core/RefCountedObj.h"
#include "qe/SceneObject.h"

namespace zj::core {
class CClock;
}

namespace zj::gui {
class CBaseWidget;
}

namespace qe::actions {

// What a timed action moves or resizes: a scene object, held by a handle because the
// game may remove it while the action runs, or a widget, kept alive by a reference.
// Once a scene object is gone the reads give (0, 0) and the writes do nothing.
class CActionTarget {
public:
    explicit CActionTarget(CSceneObject* object);
    explicit CActionTarget(zj::gui::CBaseWidget* widget);
    ~CActionTarget();
    CActionTarget(const CActionTarget&) = delete;
    CActionTarget& operator=(const CActionTarget&) = delete;

    // The object's level clock, or "qe_actions" for a widget.
    zj::core::CClock& GetClock() const;
    CSceneObject* GetObject() const { return m_object.Get(); }
    zj::gui::CBaseWidget* GetWidget() const { return m_widget.get(); }

    // The object's position, or the widget's relative to its parent.
    zj::misc::CVector2 GetPosition() const;
    void SetPosition(const zj::misc::CVector2& position) const;
    zj::misc::CVector2 GetSize() const;
    void SetSize(const zj::misc::CVector2& size) const;

private:
    CObjectHandle m_object;
    zj::misc::CRefPtr<zj::gui::CBaseWidget> m_widget;
};

} // namespace qe::actions
