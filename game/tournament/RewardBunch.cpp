/*
 * Gathers the prizes of the reward descriptions a result has met and carries them to granting and
 * reporting. SetResult stores one value chosen by the condition kind, AddPrizeSet builds the prize
 * objects through the factory, and GrantAll and WriteResult walk the same sets in the order they
 * were added. The sets hold raw pointers into the descriptions, which stay valid only while the
 * tournament kept in m_owner lives.
 */
#include "game/tournament/RewardBunch.h"

#include "engine/core/Log.h"
#include "game/tournament/Conditions.h"
#include "game/tournament/CurrentTournamentData.h"
#include "game/tournament/RewardFactory.h"
#include "game/tournament/TournamentInfo.h"
#include "game/tournament/TournamentResult.h"

namespace game::tournament {

void CRewardBunch::SetResult(const TournamentResult& result)
{
    m_owner = result.tournament;
    switch (m_kind) {
    case CCheckpointCondition::kKind:
        m_data["score"] = result.current ? result.current->GetBestScore() : 0;
        break;
    case CFriendsBehindCondition::kKind:
        m_data["friends_left_behind"] = result.friendsLeftBehind;
        break;
    case CGlobalLeaderboardCondition::kKind:
        m_data["place"] = result.place;
        break;
    default:
        break;
    }
}

void CRewardBunch::AddPrizeSet(const RewardDescription& description)
{
    PrizeSet& set = m_sets.emplace_back();
    set.description = &description;
    for (const PrizeRecord& record : description.prizes) {
        std::shared_ptr<IPrize> prize = RewardFactory::GetInstance().CreatePrize(record);
        if (!prize) {
            zj::core::GetLog().Write("tournament", 2, "CRewardBunch::AddPrizeSet. Prize type %d has no class",
                                     record.type);
            continue;
        }
        // Points at the record inside the caller's description, not at a copy, so a temporary
        // description must not be passed.
        set.entries.emplace_back(&record, std::move(prize));
    }
}

void CRewardBunch::GrantAll() const
{
    for (const PrizeSet& set : m_sets) {
        for (const auto& entry : set.entries)
            entry.second->Grant();
    }
}

void CRewardBunch::WriteResult(Value& out) const
{
    for (const auto& [key, value] : m_data.AsMap())
        out[key] = value;
    for (const PrizeSet& set : m_sets) {
        for (const auto& entry : set.entries)
            entry.second->WriteResult(out);
    }
}

} // namespace game::tournament
