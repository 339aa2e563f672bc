#include "qe/actions/ActionClock.h"

#include "engine/core/TimeManager.h"
#include "qe/Level.h"
#include "qe/Scene.h"
#include "qe/SceneObject.h"

namespace qe::actions {

namespace {

const zj::core::CKeyStringStorage<16> kActionsClock("qe_actions");

} // namespace

zj::core::CClock& GetActionsClock()
{
    // Looked up every time: tests install time managers of their own, and each one owns
    // its clocks.
    zj::core::CTimeManager& time = zj::core::GetTimeManager();
    zj::core::CClock* clock = time.FindClock(kActionsClock);
    if (clock == nullptr)
        clock = time.CreateClock(kActionsClock, &time.GetRootClock());
    return *clock;
}

zj::core::CClock& GetObjectClock(const CSceneObject* object)
{
    const CLevel* level = object != nullptr ? object->GetScene().GetLevel() : nullptr;
    if (level == nullptr || level->GetActionClock() == nullptr)
        return GetActionsClock();
    return *level->GetActionClock();
}

} // namespace qe::actions
