#include "game/profile/LevelInfo.h"

#include <cstdio>

namespace game::profile {
namespace {

void ReadInts(const Value& array, std::vector<int32_t>& out)
{
    for (const Value& element : array.AsList())
        out.push_back(element.AsInt());
}

void ReadHouses(const Value& array, std::vector<LevelInfo::House>& out, bool withPosition)
{
    for (const Value& element : array.AsList())
        out.push_back({element["type"].AsInt(), withPosition ? element["position"].AsInt() : 0,
                       element["upgrade"].AsInt()});
}

} // namespace

void ReadMissionLevelInfo(const Value& row, LevelInfo& out)
{
    out.missionId = row["mission_id"].AsInt();
    out.parentMissionId = row["parent_mission_id"].AsInt();
    out.areaId = row["area_id"].AsInt();
    out.startMoney = row["start_money"].AsInt();
    out.startGrass = row["start_grass"].AsInt();
    // Given in hundredths of a percent and in percent.
    out.boosterDiscountChance = row["booster_discount_chance"].AsFloat() / 10000.0f;
    out.boosterDiscountValue = row["booster_discount_value"].AsFloat() / 100.0f;
    out.stars = 0;
    out.bestTime = 0;
    out.open = false;
    out.promoId = row["promo_id"].AsString();
    out.multiplier = row["multiplier"].AsInt();
    for (int stars = 1; stars <= 3; ++stars) {
        char key[16];
        std::snprintf(key, sizeof(key), "time_%d", stars);
        out.starTimes.push_back({row[key].AsInt(), stars});
    }
    for (const Value& goal : row["goals"].AsList())
        out.goals.push_back({goal["type"].AsInt(), goal["val"].AsInt()});
    ReadInts(row["pets"], out.pets);
    for (const Value& enemy : row["enemy_times"].AsList())
        out.enemyTimes.push_back({enemy["type"].AsInt(), enemy["time"].AsFloat()});
    out.enemyKillingNumber = row["enemy_killing_num"].AsInt();
    ReadHouses(row["houses"], out.houses, true);
    ReadHouses(row["suggested_house"], out.suggestedHouses, false);
    ReadInts(row["plane_product_id"], out.planeProductIds);
    ReadInts(row["accelerators"], out.accelerators);
    ReadInts(row["animals"], out.animals);
}

} // namespace game::profile
