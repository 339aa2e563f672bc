#pragma once

// The process-wide store of tournament leaderboards, kept per tournament id and reward
// type. The tournament section writes its leaderboard answers into it and sends the
// requests it decides on; the tournament windows read it. Main thread only.
#include "game/profile/ClientStickers.h"

#include <cstdint>
#include <list>
#include <map>

namespace game {

class Value;

class CTournamentLeaderboards {
public:
    struct LeaderboardRecord {
        std::list<profile::CClientStickers::LeaderboardInfo> entries;
        int32_t playerScore = 0;
        int32_t playerPosition = 0;
        // The answer's "player" held a position.
        bool hasPlayer = false;
        bool received = false;
        // The low 32 bits of the server time when the answer came.
        int32_t receivedTime = 0;

        // The entries placed after the player that scored: the friends left behind.
        int32_t CountPlayersBehind() const;
    };

    // Null when nothing was requested or answered for the pair.
    LeaderboardRecord* Find(int32_t tournamentId, int32_t rewardType);
    bool IsReceived(int32_t tournamentId, int32_t rewardType) const;
    void Invalidate(int32_t tournamentId, int32_t rewardType);
    // Invalidates every reward type of the run: its scores have changed.
    void MarkStale(int32_t tournamentId);
    // Sends the tournament section's leaderboard request unless the id is 0, a request is
    // pending or the stored one is fresh; true when it was sent.
    bool Request(int32_t tournamentId, int32_t rewardType);
    void ApplyAnswer(const Value& answer, int32_t rewardType);
    void Clear();

    // The pending tournament ids of a reward type, ascending.
    const std::list<int32_t>& GetPending(int32_t rewardType) { return m_pending[rewardType]; }

private:
    std::map<int32_t, std::map<int32_t, LeaderboardRecord>> m_leaderboards;
    std::map<int32_t, std::list<int32_t>> m_pending;
};

// Created on first use; kept to the end of the process.
CTournamentLeaderboards& GetTournamentLeaderboards();

} // namespace game
