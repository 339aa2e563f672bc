#pragma once

// Makes prizes and reward conditions from the integer kinds of the server's dictionaries.
// Kinds only select among the known classes: a kind without a class, or outside the
// tables, makes nothing.
#include "game/tournament/Conditions.h"
#include "game/tournament/Prizes.h"

#include <array>
#include <cstdint>
#include <memory>

namespace game::tournament {

class RewardFactory {
public:
    // Made on first use and kept to the end of the process.
    static RewardFactory& GetInstance();

    // A prize of record.type, initialised from the record; null for a kind without a class.
    std::unique_ptr<IPrize> CreatePrize(const PrizeRecord& record) const;
    // A condition of that kind, not loaded; null for a kind without a class.
    std::unique_ptr<CRewardConditionBase> CreateCondition(int32_t kind) const;

private:
    using PrizeMaker = std::unique_ptr<IPrize> (*)();
    using ConditionMaker = std::unique_ptr<CRewardConditionBase> (*)();

    RewardFactory();

    std::array<PrizeMaker, 7> m_prizeMakers{};
    std::array<ConditionMaker, 4> m_conditionMakers{};
};

} // namespace game::tournament
