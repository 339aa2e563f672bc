#pragma once

// The profile's tournament section. It takes part in the protocol's updates, answers and
// resets, sends the tournament leaderboard request and hands its answer to the
// tournament leaderboard store, and holds the roulette table of the slot draw; its own
// data and commands come with its content.
#include "game/profile/ClientBase.h"

#include <cstdint>
#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace game::tournament {
class CTournamentInfo;
}

namespace game::profile {

class CClientTournament : public CClientBase {
public:
    static constexpr int kStateCommand = 7;
    static constexpr int kLeaderboardCommand = 8;
    // The reward type whose leaderboard carries the friends.
    static constexpr int32_t kFriendsRewardType = 2;

    // One level of a roulette bonus.
    struct RouletteLevel {
        int32_t level = 0;
        int32_t real = 0; // crystal price of reaching this level
        int32_t value = 0; // the effect at this level
    };
    // One bonus of the roulette: its weight in a draw and its levels in dictionary order.
    struct RouletteEntry {
        int32_t id = 0;
        int32_t chance = 0;
        std::vector<RouletteLevel> levels;
    };
    // The earlier run whose reward is still to be shown.
    struct RewardRecord {
        int32_t historyId = 0;
        int32_t tournamentType = 0;
    };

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

    // In the order the ids first appeared.
    const std::list<RouletteEntry>& GetRouletteTable() const { return m_rouletteTable; }
    // Null when the table has no such entry, or the entry no such level.
    const RouletteEntry* FindRouletteEntry(int32_t id) const;
    const RouletteLevel* FindRouletteLevel(int32_t id, int32_t level) const;
    void SetRouletteTableForTest(std::list<RouletteEntry> table) { m_rouletteTable = std::move(table); }

    const RewardRecord& GetPendingReward() const { return m_pendingReward; }

    // The tournament whose level id is id; empty while the section holds no tournament
    // dictionaries.
    std::shared_ptr<tournament::CTournamentInfo> FindTournament(int32_t id) const;

private:
    int32_t m_scoresCacheLifetime = 0;
    std::list<RouletteEntry> m_rouletteTable;
    RewardRecord m_pendingReward;
};

} // namespace game::profile
