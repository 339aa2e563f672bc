#pragma once

// One level as the server describes it (the dictionary "missions", or a tournament row),
// followed by the player's result on it.
#include "game/app/Value.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace game::profile {

struct LevelInfo {
    struct StarTime {
        int32_t seconds = 0;
        int32_t stars = 0;
    };
    struct Goal {
        int32_t type = 0;
        int32_t val = 0;
    };
    struct EnemyTime {
        int32_t type = 0;
        float time = 0.0f; // seconds
    };
    struct House {
        int32_t type = 0;
        int32_t position = 0;
        int32_t upgrade = 0;
    };
    struct TimeIncrement {
        int32_t key = 0;
        int32_t time = 0;
        int32_t scores = 0;
    };
    struct ProductScore {
        int32_t dictId = 0;
        int32_t scores = 0;
    };

    int32_t missionId = 0;
    int32_t parentMissionId = 0;
    int32_t areaId = 0;
    std::string sceneName;
    int32_t startMoney = 0;
    int32_t startGrass = 0;
    float boosterDiscountChance = 0.0f;
    float boosterDiscountValue = 0.0f;
    std::list<StarTime> starTimes;
    std::vector<Goal> goals;
    std::vector<int32_t> pets;
    std::vector<int32_t> animals;
    std::vector<int32_t> accelerators;
    std::vector<EnemyTime> enemyTimes;
    int32_t enemyKillingNumber = 0;
    std::vector<House> houses;
    std::vector<House> suggestedHouses;
    std::vector<int32_t> planeProductIds;
    std::list<TimeIncrement> timeIncrements;
    std::list<ProductScore> productScores;
    int32_t moneyScore = 0;
    int32_t startTime = 0;
    // The player's result.
    int32_t stars = 0;
    int32_t bestTime = 0;
    bool open = false;
    std::string promoId;
    int32_t multiplier = 0;
};

// One row of "tournaments_targets": a goal and the targets it needs done or not done.
struct TournamentTarget {
    int32_t id = 0;
    int32_t goalType = 0;
    int32_t goalValue = 0;
    int32_t type = 0;
    std::vector<int32_t> needTargetIds;
    std::vector<int32_t> needNotTargetIds;
};

// Fill out from one element of the dictionary "missions" or "tournaments"; the result
// becomes 0 and locked. Missing members read as 0 and empty lists. Every tournament
// level plays in "Game_Tournament" at multiplier 100, whatever the row holds.
void ReadMissionLevelInfo(const Value& row, LevelInfo& out);
void ReadTournamentLevelInfo(const Value& row, LevelInfo& out);
// The goal is the first of "goals"; without one it stays 0.
void ReadTournamentTarget(const Value& row, TournamentTarget& out);

} // namespace game::profile
