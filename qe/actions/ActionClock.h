#pragma once

namespace zj::core {
class CClock;
}

namespace qe {
class CSceneObject;
}

namespace qe::actions {

// The clock "qe_actions" of the process's time manager, made under its root when it is
// missing: the clock of widget actions and of actions given no clock.
zj::core::CClock& GetActionsClock();
// The action clock of the object's level; "qe_actions" for no object or no level.
zj::core::CClock& GetObjectClock(const CSceneObject* object);

} // namespace qe::actions
