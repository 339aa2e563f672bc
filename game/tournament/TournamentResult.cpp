/*
 * Gathers what reward conditions need, either from the running tournament or from a past record.
 * Both sources are kept as plain pointers, so they must outlive the result.
 */
#include "game/tournament/TournamentResult.h"

#include "game/app/GameAccessors.h"
#include "game/profile/TournamentLeaderboards.h"
#include "game/tournament/CurrentTournamentData.h"
#include "game/tournament/TournamentInfo.h"

namespace game::tournament {

namespace {

constexpr int32_t kFriendsLeaderboard = 2;
constexpr int32_t kGlobalLeaderboard = 3;

} // namespace

TournamentResult::TournamentResult(const CCurrentTournamentData& data)
    : current(&data), tournament(data.GetTournament())
{
}

TournamentResult::TournamentResult(const profile::CClientTournament::RewardRecord& record) : history(&record)
{
    if (const profile::CClientTournament* section = GetTournamentClient())
        tournament = section->FindTournament(record.tournamentType);
    // A record made by a request that has no answer yet knows no place.
    CTournamentLeaderboards& store = GetTournamentLeaderboards();
    // Find's result is used without a null test, so IsReceived has to be asked first.
    if (store.IsReceived(record.historyId, kFriendsLeaderboard))
        friendsLeftBehind = store.Find(record.historyId, kFriendsLeaderboard)->CountPlayersBehind();
    // Positions count from 0, so position 0 becomes place 1; the saturated sum keeps the largest
    // position from overflowing.
    if (store.IsReceived(record.historyId, kGlobalLeaderboard))
        place = profile::SaturatedSum(store.Find(record.historyId, kGlobalLeaderboard)->playerPosition, 1);
}

} // namespace game::tournament
