#pragma once

// The rules of a tournament game on the farm level: no stars and no win, the score grows
// until the time runs out, three targets of the tournament's list are on the goal panel at
// a time, and the running tournament's roulette slots give bonuses. The model holds the
// running tournament for the whole game, so that a new tournament answer during play
// leaves the game's data alive.
#include "game/level/LevelModel.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace game::tournament {
class CCurrentTournamentData;
class CRewardBunch;
class CTournamentInfo;
} // namespace game::tournament

namespace game {

class CTournamentLevelModel : public CLevelModel {
public:
    // The goal types the counters follow: 0 .. kGoalTypes - 1.
    static constexpr int32_t kGoalTypes = 38;
    // The model's events beside the base's score and goal events.
    static constexpr int kEventAddSeconds = 0;
    static constexpr int kEventSpendProducts = 1;
    static constexpr int kEventAddMoney = 2;
    static constexpr int kEventSpendMoney = 3;
    static constexpr int kEventTournamentOver = 5;

    // Takes the tournament section's running tournament; made with std::make_shared.
    CTournamentLevelModel();
    ~CTournamentLevelModel() override;

    void Start() override;
    float GetLevelDuration() const override;
    void CollectResources(CPackageIdSet& packages, CPackageIdSet& animationSets) override;
    bool HasCar() const override { return true; }
    bool HasAirplane() const override { return true; }
    bool IsAnimalAvailable(int) const override { return true; }
    // The lowest shop level of the car, airplane, depot or well; 0 for other buildings.
    int GetLevelUpgrade(uint32_t buildingType) const override;
    // The highest shop level of the car, airplane, depot or well; 0 for other buildings.
    int GetPlayerUpgrade(int buildingType) const override;
    void GetStartBuildings(std::list<StartBuilding>& out) const override;
    const std::vector<int>& GetPetIds() const override { return m_pets; }
    // The tournament's end and the per-minute bonuses.
    void AddPlayTime(int ms) override;
    void CollectDiamond() override {}
    void AddGoalValue(int goalType, int amount) override;
    void SubtractGoalValue(int goalType, int amount) override;
    bool AreGoalsComplete() const override { return false; }
    bool HasOpenSpecialGoal() const override { return false; }
    float GetCarTripTime(int carLevel) const override;
    float GetAirplaneFlightTime(int airplaneLevel) const override;
    bool IsPastFirstMission() const override { return true; }
    bool HasStarTimes() const override { return false; }
    // Queues the buy-time window for the next offer; a purchase is counted, then onBought
    // runs when there is one.
    void OfferMoreTime(ui::CWindow* owner, std::function<void(int)> onBought, std::function<void()> onFinish) override;
    void ShowWinResult(ui::CWindow*) override {}
    // Queues the finish-game window with the game's reward.
    void ShowLoseResult(ui::CWindow* owner) override;
    void Pause(ui::CWindow* owner) override;
    void OnLevelLeft() override;
    void OnWin(int) override {}
    // Closes the score and reports it to the tournament section.
    void OnLose() override;
    const zj::core::CKeyString& GetFailEffectId() const override;
    bool HasDrops() const override { return false; }
    ui::CWidget* CreateGoalWidget(const LevelGoal& goal) override;
    // Claims the goal's target when the goal is complete; true when it was claimed.
    bool OnGoalClicked(const LevelGoal& goal) override;
    void GetBoosterIds(std::vector<int>& out) const override;

    // The roulette bonus of that type; 0 without a running tournament or such a slot.
    int32_t Bonus(int32_t type) const;
    const std::shared_ptr<tournament::CRewardBunch>& GetResult() const { return m_result; }
    const std::vector<int32_t>& GetUsedTargets() const { return m_usedTargets; }
    // The running total of the goal type; 0 outside the followed types.
    int32_t GetCounter(int32_t goalType) const;
    int32_t GetTimePurchases() const { return m_timePurchases; }
    bool IsTournamentRunning() const { return m_tournamentRunning; }
    // The text key of the level window's goal line.
    const char* GetGoalTextKey() const { return "tournament_goal"; }
    bool IsStarted() const { return m_started; }
    const std::shared_ptr<tournament::CCurrentTournamentData>& GetCurrent() const { return m_current; }

private:
    static bool IsFollowedType(int32_t goalType) { return goalType >= 0 && goalType < kGoalTypes; }

    // The first unused target of the list that can be played goes on the panel.
    void AddNextTarget();
    bool CanUseTarget(const profile::TournamentTarget& target) const;
    // Every goal takes its type's counter.
    void RefreshGoals();
    // The goods the claimed goal asked for are given up.
    void ConsumeTargetGoods(const LevelGoal& goal);
    bool CompleteTarget(int32_t targetId);
    // The aim's back property of the goal's grade; empty without a level.
    std::string GetAimGradeName(const LevelGoal& goal) const;
    // The score of a goal progress after the start.
    int64_t GetProgressScore(int32_t goalType, int amount) const;
    // Server numbers summed in 64 bits, clamped to what the score takes.
    void AddScoreClamped(int64_t delta);
    bool IsOnPanel(int32_t targetId) const;
    bool IsUsed(int32_t targetId) const;
    // Tells the promotion plug-in, when there is one.
    static void Notify(int32_t kind, const Value& value);

    std::vector<int32_t> m_usedTargets;
    std::array<int32_t, kGoalTypes> m_counters{};
    int32_t m_timePurchases = 0;
    int32_t m_lastMinute = 0;
    std::vector<int32_t> m_pets;
    std::shared_ptr<tournament::CCurrentTournamentData> m_current;
    std::shared_ptr<const tournament::CTournamentInfo> m_tournament;
    std::shared_ptr<tournament::CRewardBunch> m_result;
    bool m_tournamentRunning = true;
    // Progress scores only once Start has run.
    bool m_started = false;
    // Keeps the level description alive as long as the model reads it.
    std::shared_ptr<profile::LevelInfo> m_level;
};

} // namespace game
