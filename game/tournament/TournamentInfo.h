#pragma once

// One kind of tournament from the server's dictionaries: the level to play, the rewards
// it promises and the targets of the level. Held by a shared pointer: bunches and the
// running tournament keep it alive while they point into it.
#include "game/profile/LevelInfo.h"
#include "game/tournament/RewardDescription.h"

#include <cstdint>
#include <list>
#include <memory>

namespace game {
class Value;
}

namespace game::tournament {

class CTournamentInfo {
public:
    // The level description from one "tournaments" element.
    explicit CTournamentInfo(const Value& element);

    // One "tournaments_targets" element.
    void AddTarget(const Value& element);
    // One "tournaments_prizes" element; one whose condition has no class is not kept.
    void AddReward(const Value& element);

    // The level id.
    int32_t GetId() const { return m_level->missionId; }
    const std::list<RewardDescription>& GetRewards() const { return m_rewards; }
    const std::shared_ptr<profile::LevelInfo>& GetLevel() const { return m_level; }
    const std::list<profile::TournamentTarget>& GetTargets() const { return m_targets; }

private:
    std::list<RewardDescription> m_rewards;
    std::shared_ptr<profile::LevelInfo> m_level;
    std::list<profile::TournamentTarget> m_targets;
};

} // namespace game::tournament
