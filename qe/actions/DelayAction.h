#pragma once

#include "qe/actions/Action.h"

namespace qe::actions {

// Waits for its duration.
class CDelayAction : public CAction {
public:
    // No clock: "qe_actions".
    explicit CDelayAction(uint32_t ms, zj::core::CClock* clock = nullptr);

    // Finishes once over; the base update is not run.
    void Update() override;
    void ApplyEnd() override {}
};

} // namespace qe::actions
