/*
 * Keeps leaderboard records in a map by tournament id and then reward type, beside a list per
 * reward type of the ids still awaiting an answer. Request puts an id on that list and ApplyAnswer
 * fills the record and takes the id off, so both must be given the same reward type. Lowering a
 * record's received flag makes it due for another request but leaves its old rows readable until
 * the next answer replaces them or Clear drops them.
 */
#include "game/profile/TournamentLeaderboards.h"

#include "game/app/GameAccessors.h"
#include "game/app/Value.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientTournament.h"

#include <algorithm>

namespace game {
namespace {

// The kind of leaderboard request the store sends.
constexpr int32_t kStoreRequestType = 3;

} // namespace

// Rows without a score are left out even when placed lower: with the player at 3, rows at 2, 4 and
// 5 scoring 50, 20 and 0 give 1.
int32_t CTournamentLeaderboards::LeaderboardRecord::CountPlayersBehind() const
{
    int32_t count = 0;
    for (const profile::CClientStickers::LeaderboardInfo& entry : entries) {
        if (entry.position > playerPosition && entry.score > 0)
            ++count;
    }
    return count;
}

namespace {

// The record of the pair in leaderboards (const or not), or null.
template <typename Leaderboards>
auto FindRecord(Leaderboards& leaderboards, int32_t tournamentId, int32_t rewardType)
    -> decltype(&leaderboards.begin()->second.begin()->second)
{
    // Looked up with find, since operator[] would add an empty record for each pair merely asked
    // about.
    const auto tournament = leaderboards.find(tournamentId);
    if (tournament == leaderboards.end())
        return nullptr;
    const auto record = tournament->second.find(rewardType);
    return record == tournament->second.end() ? nullptr : &record->second;
}

} // namespace

// The pointer survives later insertions, as map nodes do not move, but not Clear.
CTournamentLeaderboards::LeaderboardRecord* CTournamentLeaderboards::Find(int32_t tournamentId, int32_t rewardType)
{
    return FindRecord(m_leaderboards, tournamentId, rewardType);
}

bool CTournamentLeaderboards::IsReceived(int32_t tournamentId, int32_t rewardType) const
{
    const LeaderboardRecord* record = FindRecord(m_leaderboards, tournamentId, rewardType);
    return record && record->received;
}

void CTournamentLeaderboards::Invalidate(int32_t tournamentId, int32_t rewardType)
{
    if (LeaderboardRecord* record = Find(tournamentId, rewardType))
        record->received = false;
}

void CTournamentLeaderboards::MarkStale(int32_t tournamentId)
{
    const auto tournament = m_leaderboards.find(tournamentId);
    if (tournament == m_leaderboards.end())
        return;
    for (auto& [rewardType, record] : tournament->second)
        record.received = false;
}

bool CTournamentLeaderboards::Request(int32_t tournamentId, int32_t rewardType)
{
    if (tournamentId == 0)
        return false;
    std::list<int32_t>& pending = m_pending[rewardType];
    if (std::find(pending.begin(), pending.end(), tournamentId) != pending.end())
        return false;
    profile::CClientTournament* tournament = GetTournamentClient();
    // Creates the record when the pair is new, so after a refused request Find returns one that is
    // not received rather than null.
    LeaderboardRecord& record = m_leaderboards[tournamentId][rewardType];
    if (record.received && tournament && !tournament->IsScoresCacheExpired(record.receivedTime))
        return false;
    record.received = false;
    // A refused request is not pending: it may be sent again once the server takes it.
    if (!tournament || !tournament->RequestLeaderboard(tournamentId, rewardType, kStoreRequestType))
        return false;
    pending.push_back(tournamentId);
    // GetPending hands this list out as ascending, so the order is restored after each append.
    pending.sort();
    return true;
}

void CTournamentLeaderboards::ApplyAnswer(const Value& answer, int32_t rewardType)
{
    const int32_t tournamentId = answer["id"].AsInt();
    LeaderboardRecord& record = m_leaderboards[tournamentId][rewardType];
    record.playerPosition = answer["player"]["position"].AsInt();
    record.playerScore = answer["player"]["score"].AsInt();
    record.hasPlayer = answer["player"].HasKey("position");
    // A repeated answer replaces the rows instead of adding to them.
    record.entries.clear();
    for (const Value& entry : answer["list"].AsList())
        record.entries.push_back(profile::ReadStickerLeaderboard(entry));
    record.received = true;
    const profile::CClientInfo::UserProfileInfo* info = GetUserProfileInfo();
    // Without profile info the time is 0, which the expiry check in Request then gets as the time
    // of receipt.
    record.receivedTime = info ? static_cast<int32_t>(static_cast<uint32_t>(info->serverTime)) : 0;
    m_pending[rewardType].remove(tournamentId);
}

void CTournamentLeaderboards::Clear()
{
    m_leaderboards.clear();
    m_pending.clear();
}

CTournamentLeaderboards& GetTournamentLeaderboards()
{
    // Never deleted, so references stay valid even while other statics are destroyed at exit.
    static CTournamentLeaderboards* store = new CTournamentLeaderboards();
    return *store;
}

} // namespace game
