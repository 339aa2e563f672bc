#pragma once

// The profile's tournament section: the tournament dictionaries (the cycle's constants,
// the roulette table, the tournament descriptions with their targets and prizes, the
// level-time offers), the running tournament as a shared handle, the unclaimed reward of
// an earlier run, and the player's tournament actions with their commands. Main thread
// only.
#include "game/profile/ClientBase.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace game {
class CLevelModel;
namespace api {
class IStatistics;
}
} // namespace game

namespace game::tournament {
class CCurrentTournamentData;
class CRewardBunch;
class CTournamentInfo;
} // namespace game::tournament

namespace game::profile {

class CClientTournament : public CClientBase {
public:
    static constexpr int kStateCommand = 7;
    static constexpr int kLeaderboardCommand = 8;
    static constexpr int kScoreCommand = 17;
    static constexpr int kUpgradeSlotCommand = 128;
    static constexpr int kRollCommand = 129;
    static constexpr int kPlayNowCommand = 131;
    static constexpr int kSeenCommand = 133;
    static constexpr int kPromoSeenCommand = 134;
    static constexpr int kRewardCommand = 143;
    static constexpr int kStartLevelCommand = 159;
    static constexpr int kBuyTimeCommand = 161;
    // The reward types: a score checkpoint, friends left behind, a global place.
    static constexpr int32_t kCheckpointRewardType = 1;
    static constexpr int32_t kFriendsRewardType = 2;
    static constexpr int32_t kPlaceRewardType = 3;
    // The state is asked for at most this often while no tournament runs, seconds.
    static constexpr int64_t kStatePollInterval = 300;
    // Added to "tournament_delay": the next tournament comes that much later.
    static constexpr int32_t kDelayMargin = 10;
    // SendTournamentSeen's kinds.
    static constexpr int kSeenTournament = 1;
    static constexpr int kSeenPromo = 2;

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
    // One offer of tournament level time.
    struct TimeSlot {
        int32_t id = 0;
        int32_t keys = 0; // crystal price
        int32_t time = 0; // seconds of level time
    };

    explicit CClientTournament(CProtocol* protocol);
    ~CClientTournament() override;

    // Loads the dictionaries while they are pending; requests the leaderboards of an
    // arrived reward once the friends are known.
    void Update() override;
    // The profile (2), the tournament state (7) and a leaderboard (8).
    void ProcessResponse(int command, const Value& requestData, const Value& answer) override;
    // Forgets everything but the pending reward, and empties the leaderboard store.
    void Reset() override;

    // ---- queries ----
    bool HasTournament() const { return m_haveTournament; }
    // The running tournament; a later tournament answer or Reset gives the section a new
    // one while a holder keeps its own.
    std::shared_ptr<tournament::CCurrentTournamentData> GetCurrentTournament() const { return m_current; }
    // The tournament whose level id is id, or empty.
    std::shared_ptr<tournament::CTournamentInfo> FindTournament(int32_t id) const;
    // The player is logged in to the social network and has come far enough.
    bool IsAvailable() const;
    bool IsPromoShown() const { return m_promoShown; }
    bool HasUnclaimedRewards() const { return m_hasUnclaimed; }
    // A tournament runs and its start delay since the last play has passed.
    bool CanPlay() const;
    // Seconds, never below 0; 0 without a tournament.
    int64_t GetTimeLeft() const;
    int64_t GetStartDelayLeft() const;
    int64_t GetTimeToNextTournament() const;
    // The offer for the level-time purchase at index (offer id index + 1), else the last
    // offer; null without offers.
    const TimeSlot* GetSlot(int32_t index) const;
    // In the order the ids first appeared.
    const std::list<RouletteEntry>& GetRouletteTable() const { return m_roulette; }
    // Null when the table has no such entry, or the entry no such level.
    const RouletteEntry* FindRouletteEntry(int32_t id) const;
    const RouletteLevel* FindRouletteLevel(int32_t id, int32_t level) const;
    void SetRouletteTableForTest(std::list<RouletteEntry> table) { m_roulette = std::move(table); }
    const RewardRecord& GetPendingReward() const { return m_reward; }
    const std::list<int32_t>& GetUnclaimedTypes() const { return m_unclaimed; }
    // "tournament_scores_cache_lifetime", seconds.
    int32_t GetScoresCacheLifetime() const { return m_scoresCacheLifetime; }
    // The server time lies past storedAt plus the scores cache lifetime.
    bool IsScoresCacheExpired(int32_t storedAt) const;

    // ---- state and rewards ----
    // Command 7; false when it was not sent.
    bool RequestState();
    // Drops an expired tournament and asks again at once; without one, asks at most every
    // kStatePollInterval seconds.
    void CheckState();
    // Command 8; false when it was not sent.
    bool RequestLeaderboard(int32_t historyId, int32_t rewardType, int32_t type);
    // The first unclaimed type with its leaderboard in that earned something; types that
    // earned nothing are dismissed on the way. Empty when none, or while the reward's
    // tournament is not known.
    std::shared_ptr<tournament::CRewardBunch> TakeNextReward();
    // Grants a taken reward and reports it; a reward whose type is no longer unclaimed is
    // not granted again.
    void ClaimReward(const std::shared_ptr<tournament::CRewardBunch>& bunch);
    // Reads the server's dictionaries; false, still pending, while it has none.
    bool LoadDictionaries();
    // Replaces the dictionary data by that of dictionaries, and finds the running
    // tournament's description in it.
    void ReadDictionaries(const Value& dictionaries);

    // ---- actions ----
    // Records a game's score, grants a newly reached checkpoint's prizes and reports both
    // (17); the checkpoint reward, or empty.
    std::shared_ptr<tournament::CRewardBunch> SubmitScore(int32_t score, int32_t duration);
    // Draws the three slots (129): free over empty slots, else for crystals.
    bool RollRoulette();
    // Raises a slot one level for crystals (128).
    bool UpgradeSlot(int32_t index);
    // Lets the level be played again at once for crystals (131); true without cost when it
    // was never played.
    bool PlayNow();
    // The tournament level starts (159).
    bool StartLevel(const CLevelModel& level);
    // Buys level time for crystals (161).
    bool BuyLevelTime(const TimeSlot& slot);
    // kSeenTournament (133) or kSeenPromo (134); other kinds do nothing.
    void SendTournamentSeen(int kind);

private:
    using StatisticsReport = std::function<void(api::IStatistics&, int32_t bought, int32_t game)>;

    // A tournament answer: the running tournament and the pending reward.
    void ReadTournament(const Value& tournament);
    // A reward is offered once every unclaimed type has its leaderboard.
    void UpdateUnclaimedState();
    // Forgets the dictionary data only: the running tournament and its flags stay.
    void ClearDictionaries();
    void LoadRoulette(const Value& rows);
    void LoadConstants(const Value& rows);
    void LoadTournaments(const Value& dictionaries);
    void LoadTimeSlots(const Value& rows);
    // A tournament runs and its record exists.
    bool HasRun() const { return m_haveTournament && m_current; }
    // Some roulette entry can be drawn.
    bool HasRouletteChance() const;
    // Reports the split of price (when the balances cover it), then spends it with the
    // shortage announced.
    bool PayCrystals(int32_t price, const StatisticsReport& report) const;
    // Start + time + the stored delay, in 64 bits.
    int64_t GetNextTournamentTime() const;

    // The seven constants.
    int32_t m_rouletteReal = 0;
    int32_t m_tournamentTime = 0;
    // "tournament_delay" + kDelayMargin, stored once.
    int32_t m_delayPlusTen = 0;
    int32_t m_startDelay = 0;
    int32_t m_startReal = 0;
    int32_t m_scoresCacheLifetime = 0;
    int32_t m_startLevel = 0;

    std::list<RouletteEntry> m_roulette;
    std::list<TimeSlot> m_timeSlots;
    std::map<int32_t, std::shared_ptr<tournament::CTournamentInfo>> m_tournaments;

    bool m_haveTournament = false;
    std::shared_ptr<tournament::CCurrentTournamentData> m_current;
    bool m_promoShown = false;

    RewardRecord m_reward;
    std::list<int32_t> m_unclaimed;
    bool m_rewardArrived = false;
    bool m_hasUnclaimed = false;

    int64_t m_lastStateRequest = 0;
    bool m_dictionariesPending = true;
};

// The "statistics_id" of the tournament.config bonus of that roulette id; "" when none.
std::string GetRouletteStatisticsId(int32_t rouletteId);

} // namespace game::profile
