#pragma once

// The profile's tournament section. It takes part in the protocol's updates, answers and
// resets, sends the tournament leaderboard request and hands its answer to the
// tournament leaderboard store; its own data and commands come with its content.
#include "game/profile/ClientBase.h"

#include <cstdint>

namespace game::profile {

class CClientTournament : public CClientBase {
public:
    static constexpr int kStateCommand = 7;
    static constexpr int kLeaderboardCommand = 8;
    // The reward type whose leaderboard carries the friends.
    static constexpr int32_t kFriendsRewardType = 2;

    explicit CClientTournament(CProtocol* protocol) : CClientBase(protocol) {}

    void Update() override {}
    // The leaderboard answer goes to the store with the request's "reward_type".
    void ProcessResponse(int command, const Value& requestData, const Value& answer) override;
    // Empties the store.
    void Reset() override;

    // The server time lies past storedAt plus the scores cache lifetime.
    bool IsScoresCacheExpired(int32_t storedAt) const;
    // Command 8; false when it was not sent.
    bool RequestLeaderboard(int32_t historyId, int32_t rewardType, int32_t type);

    // "tournament_scores_cache_lifetime", seconds.
    int32_t GetScoresCacheLifetime() const { return m_scoresCacheLifetime; }

private:
    int32_t m_scoresCacheLifetime = 0;
};

} // namespace game::profile
