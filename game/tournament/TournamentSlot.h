#pragma once

// One bonus slot of a tournament run: the roulette entry drawn into it and its level.
#include <cstdint>

namespace game::tournament {

struct TournamentSlot {
    int32_t type = 0; // the roulette id
    int32_t level = 0;
};

} // namespace game::tournament
