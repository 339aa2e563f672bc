#pragma once

// The profile's section of the world map's levels: the level descriptions of the server
// dictionary "missions" with the player's stars and best times, which levels are open,
// the four friend-key blockers of the map, the ranges of levels closed by a stars
// requirement, and a few level-play constants. Changes reach the server as deferred
// commands. Main thread only.
#include "game/profile/ClientBase.h"
#include "game/profile/LevelInfo.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace game {
class CMissionLevelModel;
}

namespace game::profile {

class CClientLevels : public CClientBase {
public:
    static constexpr int kMissionResultCommand = 110;
    static constexpr int kStartMissionCommand = 144;
    static constexpr int kBuyBlockerCommand = 156;
    static constexpr int kAddCurrentCommand = 163;
    static constexpr int kUnlockRangeCommand = 164;
    static constexpr int kOwnBlockerKeyCommand = 171;
    // The missions after which the four friend-key blockers stand.
    static constexpr std::array<int32_t, 4> kBlockerMissions = {56, 110, 164, 218};
    static constexpr size_t kHouseTableSize = 104;
    static constexpr size_t kAcceleratorTableSize = 7;
    static constexpr size_t kBoosterPetTableSize = 4;
    // The house table's entry for the airplane.
    static constexpr size_t kAirplaneEntry = 101;
    static constexpr int kSlotsPerBlocker = 3;

    struct KeySlot {
        int32_t userId = 0; // -1 for a key the player bought
        bool filled = false;
    };

    struct BlockerInfo {
        bool opened = false;
        int32_t missionId = 0;
        std::vector<KeySlot> keySlots;
    };

    // Levels begin..end, closed until the player has collected requirements stars in
    // them or paid unlock diamonds.
    struct LevelsBlockerInfo {
        int32_t id = 0;
        int32_t begin = 0;
        int32_t end = 0;
        int32_t requirements = 0;
        int32_t unlock = 0;
        bool unlocked = false;
        int32_t current = 0;
    };

    explicit CClientLevels(CProtocol* protocol);
    ~CClientLevels() override;

    void Update() override;
    void ProcessResponse(int command, const Value& requestData, const Value& answer) override;
    void Reset() override;

    // From the command server plug-in's dictionaries; tried again next frame while they
    // are not loaded.
    void LoadDictionaries();
    // False (and nothing read) when the dictionaries are not an object.
    bool ReadDictionaries(const Value& dictionaries);
    void RecomputeUnlocks();

    const std::map<int32_t, LevelInfo>& GetLevels() const { return m_levels; }
    const std::map<int32_t, BlockerInfo>& GetBlockers() const { return m_blockers; }
    const std::map<int32_t, LevelsBlockerInfo>& GetLevelsBlockers() const { return m_levelsBlockers; }
    bool AreDictionariesNeeded() const { return m_dictionariesNeeded; }
    bool AreUnlocksDirty() const { return m_unlocksDirty; }

    const LevelInfo* FindLevel(int32_t missionId) const;
    const LevelInfo* GetLastUnlockedLevel() const;
    const BlockerInfo* FindBlocker(int32_t index) const;
    const LevelsBlockerInfo* FindBlockerRange(int32_t level) const;
    int32_t GetBlockerRangeStart(int32_t level) const;
    int32_t GetBlockerRangeEnd(int32_t level) const;
    int32_t GetBlockerRequirement(int32_t level) const;
    int32_t GetBlockerUnlockPrice(int32_t level) const;
    int32_t GetBlockerCurrent(int32_t level) const;
    // The level is the first after a range that is still closed.
    bool IsBehindLockedBlocker(int32_t level) const;
    // The level lies in the range the player is working through now.
    bool IsInCurrentRange(int32_t level) const;
    int32_t GetFirstMissionOfHouse(int32_t type) const;
    int32_t GetFirstMissionOfAccelerator(int32_t id) const;
    int32_t GetFirstMissionOfBoosterPet(int32_t boosterPetId) const;
    bool ShouldSuggestHouseUpgrade(int32_t missionId) const;
    int32_t GetMissionAttempts(int32_t missionId) const;
    int32_t GetBearAttackTimeout() const { return m_bearAttackTimeout; }
    int32_t GetDropCrystalFadeTime() const { return m_dropCrystalFadeTime; }
    int32_t GetBlockerKeyCost() const { return m_blockerKeyCost; }
    float GetProductionX2Probability() const { return m_productionX2Probability; }
    int32_t GetSuggestHouseUpgradeThreshold() const { return m_suggestHouseUpgradeThreshold; }
    bool RollProductionX2() const;

    // Queues the level start; always true.
    bool StartMission(const CMissionLevelModel& level);
    // Keeps the better result: the larger stars and the shorter time.
    void SetMissionResult(int32_t missionId, int32_t stars, int32_t bestTime);
    void AddCurrent(int32_t level, int32_t delta, bool automaticUnlock);
    bool BuyBlockerUnlock(int32_t level, bool pay, int32_t statisticsArgument);
    bool BuyBlocker(int32_t index);
    bool AddBlockerKey(int32_t index, int32_t userId);
    bool AddOwnBlockerKey(int32_t index);
    // The new count.
    int32_t IncrementMissionAttempts(int32_t missionId);
    void ForgetMissionAttempts(int32_t missionId);

private:
    void ReadMissions(const Value& missions);
    void ReadConstants(const Value& constants);
    void ReadLevelsBlockers(const Value& ranges);
    void ReadResults(const Value& levels);
    void ReadBlockers(const Value& blockers);
    void ReadRangeStates(const Value& ranges);
    Value UpgradeHouses() const;
    LevelsBlockerInfo* FindRange(int32_t level);
    static void SetFirst(std::vector<int32_t>& table, int64_t index, int32_t missionId);
    static int32_t TableEntry(const std::vector<int32_t>& table, int32_t index);

    std::map<int32_t, LevelInfo> m_levels;
    std::map<int32_t, BlockerInfo> m_blockers;
    std::map<int32_t, LevelsBlockerInfo> m_levelsBlockers;
    bool m_dictionariesNeeded = false;
    bool m_unlocksDirty = false;
    float m_productionX2Probability = 0.0f;
    int32_t m_dropCrystalFadeTime = 0;
    int32_t m_blockerKeyCost = 0;
    std::vector<int32_t> m_firstMissionOfHouse;
    std::vector<int32_t> m_firstMissionOfAccelerator;
    std::vector<int32_t> m_firstMissionOfBoosterPet;
    std::map<int32_t, int32_t> m_attempts;
    int32_t m_suggestHouseUpgradeThreshold = 0;
    int32_t m_bearAttackTimeout = 0; // milliseconds
};

// Whether the world map's friend-key blockers are on for the player's social network
// (misc.config "map_blocker_settings", else its "default").
bool IsMapBlockerEnabled();

} // namespace game::profile
