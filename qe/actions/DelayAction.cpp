/*
 * Finishes at the first update after its duration has passed, leaving the last update time and
 * delta untouched.
 */
#include "qe/actions/DelayAction.h"

#include "qe/actions/ActionClock.h"

namespace qe::actions {

CDelayAction::CDelayAction(uint32_t ms, zj::core::CClock* clock)
{
    SetDuration(ms);
    SetClock(clock != nullptr ? clock : &GetActionsClock());
}

void CDelayAction::Update()
{
    if (!IsFinished() && IsOver())
        Finish();
}

} // namespace qe::actions
