#pragma once

// One promise of a tournament: a condition and the prizes it earns, from one element of
// the server dictionary "tournaments_prizes". Owned by its tournament.
#include "game/tournament/Conditions.h"
#include "game/tournament/Prizes.h"

#include <cstdint>
#include <list>
#include <memory>

namespace game {
class Value;
}

namespace game::tournament {

struct RewardDescription {
    int32_t kind = 0; // the condition kind
    std::shared_ptr<CRewardConditionBase> condition;
    std::list<PrizeRecord> prizes;

    // False, with a warning, when the condition kind has no class: nothing could test it.
    bool Load(const Value& element);
};

// By condition kind, then by the conditions' first thresholds.
bool DescriptionBefore(const RewardDescription& a, const RewardDescription& b);

} // namespace game::tournament
