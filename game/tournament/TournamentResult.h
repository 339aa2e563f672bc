#pragma once

// What the reward conditions are tested against: the running tournament after a game, or
// an earlier run with its leaderboards.
#include "game/profile/ClientTournament.h"

#include <cstdint>
#include <memory>

namespace game::tournament {

class CCurrentTournamentData;
class CTournamentInfo;

struct TournamentResult {
    // The running tournament; no leaderboard counts yet.
    explicit TournamentResult(const CCurrentTournamentData& data);
    // An earlier run: its tournament through the section, its places from the leaderboards
    // the store has received.
    explicit TournamentResult(const profile::CClientTournament::RewardRecord& record);

    const CCurrentTournamentData* current = nullptr;
    std::shared_ptr<const CTournamentInfo> tournament;
    const profile::CClientTournament::RewardRecord* history = nullptr;
    int32_t friendsLeftBehind = -1; // -1 when not known
    int32_t place = -1;             // 1 is the first; -1 when not known
};

} // namespace game::tournament
