#include "game/profile/LevelInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game::profile {
namespace {

std::string StarTimes(const LevelInfo& info)
{
    std::string text;
    for (const LevelInfo::StarTime& time : info.starTimes)
        text += "{" + std::to_string(time.seconds) + "," + std::to_string(time.stars) + "}";
    return text;
}

LevelInfo Read(const std::string& json)
{
    LevelInfo info;
    // A reused record: the result must not survive the read.
    info.stars = 3;
    info.bestTime = 9;
    info.open = true;
    ReadMissionLevelInfo(Value::FromJson(json), info);
    return info;
}

TEST(MissionLevelInfoTest, ReadsEveryMemberOfAMissionRow)
{
    const LevelInfo info = Read(R"({"mission_id": 7, "parent_mission_id": 6, "area_id": 2, "start_money": 150,
        "start_grass": 4, "booster_discount_chance": 2500, "booster_discount_value": 30, "promo_id": "promo_7",
        "multiplier": 120, "time_1": 120, "time_2": 90, "time_3": 60,
        "goals": [{"type": 6, "val": 10}, {"type": 8, "val": 2}], "pets": [1, 2],
        "enemy_times": [{"type": 7, "time": 12.5}], "enemy_killing_num": 3,
        "houses": [{"type": 4, "upgrade": 2, "position": 7}, {"type": 5, "upgrade": 0, "position": 1}],
        "suggested_house": [{"type": 4, "upgrade": 2, "position": 7}], "plane_product_id": [11, 12],
        "accelerators": [0, 3], "animals": [5, 6]})");
    EXPECT_EQ(info.missionId, 7);
    EXPECT_EQ(info.parentMissionId, 6);
    EXPECT_EQ(info.areaId, 2);
    EXPECT_EQ(info.sceneName, "");
    EXPECT_EQ(info.startMoney, 150);
    EXPECT_EQ(info.startGrass, 4);
    EXPECT_FLOAT_EQ(info.boosterDiscountChance, 0.25f);
    EXPECT_FLOAT_EQ(info.boosterDiscountValue, 0.3f);
    EXPECT_EQ(info.promoId, "promo_7");
    EXPECT_EQ(info.multiplier, 120);
    EXPECT_EQ(StarTimes(info), "{120,1}{90,2}{60,3}");
    ASSERT_EQ(info.goals.size(), 2u);
    EXPECT_EQ(info.goals[1].type, 8);
    EXPECT_EQ(info.goals[1].val, 2);
    EXPECT_EQ(info.pets, (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(info.enemyTimes.size(), 1u);
    EXPECT_EQ(info.enemyTimes[0].type, 7);
    EXPECT_FLOAT_EQ(info.enemyTimes[0].time, 12.5f);
    EXPECT_EQ(info.enemyKillingNumber, 3);
    ASSERT_EQ(info.houses.size(), 2u);
    EXPECT_EQ(info.houses[0].type, 4);
    EXPECT_EQ(info.houses[0].upgrade, 2);
    EXPECT_EQ(info.houses[0].position, 7);
    ASSERT_EQ(info.suggestedHouses.size(), 1u);
    EXPECT_EQ(info.suggestedHouses[0].type, 4);
    EXPECT_EQ(info.suggestedHouses[0].upgrade, 2);
    EXPECT_EQ(info.suggestedHouses[0].position, 0);
    EXPECT_EQ(info.planeProductIds, (std::vector<int32_t>{11, 12}));
    EXPECT_EQ(info.accelerators, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(info.animals, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(info.stars, 0);
    EXPECT_EQ(info.bestTime, 0);
    EXPECT_FALSE(info.open);
}

TEST(MissionLevelInfoTest, MissingMembersReadAsZeroAndEmpty)
{
    const struct {
        const char* json;
        const char* starTimes;
    } cases[] = {
        {R"({"time_1": 120, "time_3": 60})", "{120,1}{0,2}{60,3}"},
        {"{}", "{0,1}{0,2}{0,3}"},
        {"[1, 2]", "{0,1}{0,2}{0,3}"},
    };
    for (const auto& c : cases) {
        const LevelInfo info = Read(c.json);
        EXPECT_EQ(StarTimes(info), c.starTimes) << c.json;
        EXPECT_EQ(info.missionId, 0);
        EXPECT_TRUE(info.houses.empty());
        EXPECT_TRUE(info.animals.empty());
        EXPECT_EQ(info.promoId, "");
        EXPECT_FALSE(info.open);
    }
}

} // namespace
} // namespace game::profile
