#pragma once

// The running tournament as the server's tournament answer gives it: its run id, start
// time, the player's scores and the roulette slots bought for the next game. Made anew at
// every answer that has a tournament; main thread only.
#include "game/tournament/TournamentSlot.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace game {
class Value;
}

namespace game::tournament {

class CTournamentInfo;

class CCurrentTournamentData {
public:
    // More slots than a roll fills; a longer "slots" array is not followed.
    static constexpr size_t kMaxSlots = 8;

    // Reads the "tournament" object of the tournament answer.
    void Load(const Value& element);
    void ResetSlots();
    // Raises the slot's level by one; false for an index outside the slots.
    bool UpgradeSlot(int32_t index);
    // The best before this game is kept, so that a checkpoint counts only once.
    void AddGameScore(int32_t score);
    // Three slots of different bonuses at level 1, drawn from the section's roulette table.
    void Roll();
    // The bonus value of the first slot of that type at its level; 0 when none.
    int32_t GetSlotValue(int32_t type) const;
    // The slots as log text.
    std::string DescribeSlots() const;

    bool IsNew() const { return m_isNew; }
    void SetNew(bool isNew) { m_isNew = isNew; }
    int32_t GetId() const { return m_id; }
    // The tournament's level id.
    int32_t GetType() const { return m_type; }
    const std::shared_ptr<const CTournamentInfo>& GetTournament() const { return m_tournament; }
    void SetTournament(std::shared_ptr<const CTournamentInfo> tournament) { m_tournament = std::move(tournament); }
    int32_t GetStartTime() const { return m_startTime; }
    int32_t GetPreviousBestScore() const { return m_previousBestScore; }
    int32_t GetBestScore() const { return m_bestScore; }
    int32_t GetTotalScore() const { return m_totalScore; }
    int32_t GetLastPlayTime() const { return m_lastPlayTime; }
    void SetLastPlayTime(int32_t time) { m_lastPlayTime = time; }
    const std::vector<TournamentSlot>& GetSlots() const { return m_slots; }

private:
    void LoadSlots(const Value& list);

    int32_t m_id = 0;
    std::shared_ptr<const CTournamentInfo> m_tournament;
    int32_t m_type = 0;
    int32_t m_startTime = 0;
    int32_t m_previousBestScore = 0;
    int32_t m_bestScore = 0;
    int32_t m_totalScore = 0;
    bool m_isNew = false;
    int32_t m_lastPlayTime = 0;
    std::vector<TournamentSlot> m_slots;
};

} // namespace game::tournament
