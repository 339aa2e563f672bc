#include "game/profile/ClientTournament.h"

#include "game/app/GameAccessors.h"
#include "game/profile/TournamentLeaderboards.h"
#include "game/social/SocialManager.h"
#include "game/tournament/TournamentInfo.h"

namespace game::profile {

void CClientTournament::ProcessResponse(int command, const Value& requestData, const Value& answer)
{
    // The answer to 7 is the tournament state: it has no leaderboard to store.
    if (command == kLeaderboardCommand)
        GetTournamentLeaderboards().ApplyAnswer(answer, requestData["reward_type"].AsInt());
}

void CClientTournament::Reset()
{
    GetTournamentLeaderboards().Clear();
}

bool CClientTournament::IsScoresCacheExpired(int32_t storedAt) const
{
    return GetServerTime() > static_cast<int64_t>(storedAt) + m_scoresCacheLifetime;
}

bool CClientTournament::RequestLeaderboard(int32_t historyId, int32_t rewardType, int32_t type)
{
    Value data(Value::ValueTypeObject);
    data["id"] = historyId;
    data["type"] = type;
    data["reward_type"] = rewardType;
    data["user_id"] = GetUserId();
    if (rewardType == kFriendsRewardType) {
        Value friends(Value::ValueTypeArray);
        if (CSocialManager* manager = GetSocialManager()) {
            for (const auto& friendInfo : manager->GetFriendsWithSupportedDevice())
                friends[friends.Size()] = friendInfo->GetGameId();
        }
        data["friends"] = friends;
    }
    return SendCommand(kLeaderboardCommand, data);
}

const CClientTournament::RouletteEntry* CClientTournament::FindRouletteEntry(int32_t id) const
{
    for (const RouletteEntry& entry : m_rouletteTable) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

const CClientTournament::RouletteLevel* CClientTournament::FindRouletteLevel(int32_t id, int32_t level) const
{
    const RouletteEntry* entry = FindRouletteEntry(id);
    if (!entry)
        return nullptr;
    for (const RouletteLevel& record : entry->levels) {
        if (record.level == level)
            return &record;
    }
    return nullptr;
}

std::shared_ptr<tournament::CTournamentInfo> CClientTournament::FindTournament(int32_t) const
{
    // No tournament dictionaries are kept yet, so no id names one.
    return nullptr;
}

} // namespace game::profile
