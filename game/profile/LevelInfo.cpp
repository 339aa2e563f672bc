/*
 * Translates server dictionary rows into LevelInfo and TournamentTarget structs. The three public
 * readers copy single values directly and hand nested arrays to the small helpers above them,
 * which the mission and tournament readers share. Single values are overwritten but lists are
 * appended to, so each row needs a fresh struct; reading twice into the same one would double its
 * lists.
 */
#include "game/profile/LevelInfo.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace game::profile {
namespace {

void ReadInts(const Value& array, std::vector<int32_t>& out)
{
    for (const Value& element : array.AsList())
        out.push_back(element.AsInt());
}

// Without withPosition the position is stored as 0 and the row's own is not looked at; the
// suggested houses are read this way.
void ReadHouses(const Value& array, std::vector<LevelInfo::House>& out, bool withPosition)
{
    for (const Value& element : array.AsList())
        out.push_back({element["type"].AsInt(), withPosition ? element["position"].AsInt() : 0,
                       element["upgrade"].AsInt()});
}

void ReadEnemyTimes(const Value& array, std::vector<LevelInfo::EnemyTime>& out)
{
    for (const Value& enemy : array.AsList())
        out.push_back({enemy["type"].AsInt(), enemy["time"].AsFloat()});
}

// Given in hundredths of a percent and in percent.
void ReadDiscount(const Value& row, LevelInfo& out)
{
    // Both end up as fractions: a chance of 2500 becomes 0.25, a value of 30 becomes 0.3.
    out.boosterDiscountChance = row["booster_discount_chance"].AsFloat() / 10000.0f;
    out.boosterDiscountValue = row["booster_discount_value"].AsFloat() / 100.0f;
}

// The rows carry no player result, so whatever out held is lost here; a stored result has to be
// filled in after the row is read.
void ClearResult(LevelInfo& out)
{
    out.stars = 0;
    out.bestTime = 0;
    out.open = false;
}

// The key of a time increment: its "type" plus one, wrapping rather than overflowing.
int32_t IncrementKey(const Value& row)
{
    return static_cast<int32_t>(static_cast<uint32_t>(row["type"].AsInt()) + 1u);
}

// Joins two lists by key. With "inc_time" types 0 and 1 and a "scores_targets" row of type 1 with
// 500 scores, key 1 keeps 0 scores and key 2 gets 500.
void ReadTimeIncrements(const Value& incTime, const Value& scoresTargets, LevelInfo& out)
{
    for (const Value& row : incTime.AsList())
        out.timeIncrements.push_back({IncrementKey(row), row["time"].AsInt(), 0});
    // Both lists come from the server: the first increment of each key is indexed.
    std::unordered_map<int32_t, LevelInfo::TimeIncrement*> byKey;
    // The map holds pointers into out.timeIncrements, taken once the list is complete. A later
    // increment with a repeated key isn't indexed and keeps 0 scores.
    for (LevelInfo::TimeIncrement& increment : out.timeIncrements)
        byKey.emplace(increment.key, &increment);
    for (const Value& row : scoresTargets.AsList()) {
        const auto found = byKey.find(IncrementKey(row));
        // A target without a matching increment is dropped; if several share a key, the last one's
        // scores stay.
        if (found != byKey.end())
            found->second->scores = row["scores"].AsInt();
    }
}

} // namespace

void ReadMissionLevelInfo(const Value& row, LevelInfo& out)
{
    out.missionId = row["mission_id"].AsInt();
    out.parentMissionId = row["parent_mission_id"].AsInt();
    out.areaId = row["area_id"].AsInt();
    out.startMoney = row["start_money"].AsInt();
    out.startGrass = row["start_grass"].AsInt();
    ReadDiscount(row, out);
    ClearResult(out);
    out.promoId = row["promo_id"].AsString();
    // The time multiplier is a percent: a mission without one plays at 100 % (as 0 it would
    // end every production and trip at once); a given one is held to 0 %..1000 %.
    out.multiplier = row.HasKey("multiplier") ? std::clamp(row["multiplier"].AsInt(), 0, 1000) : 100;
    // Adds three entries in the order 1, 2, 3 stars, from "time_1" to "time_3", even when the row
    // lacks some of them.
    for (int stars = 1; stars <= 3; ++stars) {
        char key[16];
        std::snprintf(key, sizeof(key), "time_%d", stars);
        out.starTimes.push_back({row[key].AsInt(), stars});
    }
    for (const Value& goal : row["goals"].AsList())
        out.goals.push_back({goal["type"].AsInt(), goal["val"].AsInt()});
    ReadInts(row["pets"], out.pets);
    ReadEnemyTimes(row["enemy_times"], out.enemyTimes);
    out.enemyKillingNumber = row["enemy_killing_num"].AsInt();
    ReadHouses(row["houses"], out.houses, true);
    ReadHouses(row["suggested_house"], out.suggestedHouses, false);
    ReadInts(row["plane_product_id"], out.planeProductIds);
    ReadInts(row["accelerators"], out.accelerators);
    ReadInts(row["animals"], out.animals);
}

// Fields with no counterpart here, such as goals, starTimes and areaId, are left as they came in.
void ReadTournamentLevelInfo(const Value& row, LevelInfo& out)
{
    out.missionId = row["id"].AsInt();
    out.startMoney = row["start_money"].AsInt();
    out.sceneName = "Game_Tournament";
    out.startGrass = row["start_grass"].AsInt();
    ReadDiscount(row, out);
    ClearResult(out);
    out.startTime = row["start_time"].AsInt();
    out.moneyScore = row["scores_money"].AsInt();
    out.multiplier = 100;
    ReadInts(row["pets"], out.pets);
    ReadEnemyTimes(row["enemy_times"], out.enemyTimes);
    ReadHouses(row["houses"], out.houses, true);
    ReadInts(row["plane_product_id"], out.planeProductIds);
    ReadTimeIncrements(row["inc_time"], row["scores_targets"], out);
    for (const Value& product : row["scores_products"].AsList())
        out.productScores.push_back({product["dict_id"].AsInt(), product["scores"].AsInt()});
}

void ReadTournamentTarget(const Value& row, TournamentTarget& out)
{
    out.id = row["id"].AsInt();
    const Value& goal = row["goals"][0];
    out.goalType = goal["type"].AsInt();
    out.goalValue = goal["val"].AsInt();
    out.type = row["type"].AsInt();
    ReadInts(row["need_target_ids"], out.needTargetIds);
    ReadInts(row["need_not_target_ids"], out.needNotTargetIds);
}

} // namespace game::profile
