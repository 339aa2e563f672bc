#pragma once

#include "engine/core/Clock.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qe {

// The action clocks that gone levels left behind, by level id. A clock stays with its
// time manager when its level goes: timed actions hold their clock without owning it
// and may outlive the level, and the manager frees clocks only with itself. So a level
// played again takes back a clock that a level of its id left, and playing one level
// any number of times leaves the manager's clock count where the first play put it.
// Main thread only.
class CLevelClockPool {
public:
    // A clock taken for a level, with the pool's generation at the time.
    struct CTaken {
        zj::core::CClock* clock = nullptr;
        uint32_t generation = 0;
    };

    // Made on first use, kept to the end of the process.
    static CLevelClockPool& Get();

    // A clock for a level of id in the process's time manager: one that a level of that
    // id left, set back to a new clock's state (total 0, not paused, speed 1), or else a
    // new unnamed clock under the root.
    CTaken Take(const zj::core::CKeyString& id);
    // The clock of a level of id that goes; a clock of an earlier generation (its time
    // manager was replaced since) is dropped unseen.
    void Give(const zj::core::CKeyString& id, const CTaken& taken);

private:
    CLevelClockPool() = default;

    // Checks that the kept clocks belong to the process's time manager, which tests
    // replace: each manager gets a marker clock of the pool's own name, and a manager
    // whose marker is not the one the pool made last starts a new generation without
    // the clocks kept so far (never read again: their manager may be gone).
    void FollowTimeManager();

    zj::core::CClock* m_marker = nullptr;
    uint32_t m_generation = 0;
    std::map<std::string, std::vector<zj::core::CClock*>> m_free;
};

} // namespace qe
