/*
 * Builds a tournament's level, targets and rewards from server elements, one element per call.
 */
#include "game/tournament/TournamentInfo.h"

#include "game/app/Value.h"

namespace game::tournament {

CTournamentInfo::CTournamentInfo(const Value& element) : m_level(std::make_shared<profile::LevelInfo>())
{
    profile::ReadTournamentLevelInfo(element, *m_level);
}

void CTournamentInfo::AddTarget(const Value& element)
{
    profile::ReadTournamentTarget(element, m_targets.emplace_back());
}

void CTournamentInfo::AddReward(const Value& element)
{
    // Loaded in place and removed again on failure, so every reward kept has a condition.
    if (!m_rewards.emplace_back().Load(element))
        m_rewards.pop_back();
}

} // namespace game::tournament
