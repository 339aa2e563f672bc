/*
 * Decides whether a tournament result earns a reward, and words the requirement for the player.
 * Load takes the bounds from a configuration element, IsSatisfied compares them with a
 * TournamentResult, and Describe turns them into text. The game's score must already be in the
 * current tournament when IsSatisfied runs, because the checkpoint test sets the best before the
 * game against the best after it.
 */
#include "game/tournament/Conditions.h"

#include "engine/core/TextConversion.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/app/TextHelpers.h"
#include "game/app/Value.h"
#include "game/tournament/CurrentTournamentData.h"
#include "game/tournament/TournamentResult.h"

namespace game::tournament {

std::u16string CRewardConditionBase::DescribeThreshold() const
{
    const CGameApplication* application = GetGameApplication();
    const char16_t separator = application ? application->GetThousandSeparator() : 0;
    return ReplaceNumberLocalized(u"$1337", u"%d", m_threshold, separator);
}

void CCheckpointCondition::Load(const Value& element)
{
    m_threshold = element["score"].AsInt();
}

bool CCheckpointCondition::IsSatisfied(const TournamentResult& result) const
{
    // Reached before this game: it was rewarded then.
    const int32_t previousBest = result.current ? result.current->GetPreviousBestScore() : 0;
    // With a threshold of 500, a best that rises from 400 to 600 passes, while one that rises from
    // 500 to 600 stops here.
    if (previousBest >= m_threshold)
        return false;
    const int32_t best = result.current ? result.current->GetBestScore() : 0;
    return best >= m_threshold;
}

void CFriendsBehindCondition::Load(const Value& element)
{
    m_threshold = element["friends_left_behind"].AsInt();
}

bool CFriendsBehindCondition::IsSatisfied(const TournamentResult& result) const
{
    return result.friendsLeftBehind >= m_threshold;
}

void CGlobalLeaderboardCondition::Load(const Value& element)
{
    m_threshold = element["position_from"].AsInt();
    m_lastPlace = element["position_to"].AsInt();
}

bool CGlobalLeaderboardCondition::IsSatisfied(const TournamentResult& result) const
{
    // An inverted range, such as 10 to 4, matches no place.
    return m_threshold <= result.place && result.place <= m_lastPlace;
}

std::u16string CGlobalLeaderboardCondition::Describe() const
{
    return zj::core::Utf8ToWide(std::to_string(m_threshold) + "-" + std::to_string(m_lastPlace));
}

} // namespace game::tournament
