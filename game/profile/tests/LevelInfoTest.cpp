/*
 * Checks how JSON rows become LevelInfo and TournamentTarget records, and what a record holds when
 * members are missing, out of range or meant for the other kind of level. Level rows go through
 * Read, which fills a few fields with leftovers before it calls the mission or the tournament
 * reader. StarTimes and Increments turn a list of structs into one string, so a single comparison
 * covers count, order and values.
 */
#include "game/profile/LevelInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game::profile {
namespace {

// Gives each entry as "{seconds,stars}" in list order with nothing between entries, so an empty
// list gives an empty string.
std::string StarTimes(const LevelInfo& info)
{
    std::string text;
    for (const LevelInfo::StarTime& time : info.starTimes)
        text += "{" + std::to_string(time.seconds) + "," + std::to_string(time.stars) + "}";
    return text;
}

// The reader is a parameter so that both kinds of level start from the same used record; without a
// second argument the row is read as a mission.
LevelInfo Read(const std::string& json, void (*reader)(const Value&, LevelInfo&) = ReadMissionLevelInfo)
{
    LevelInfo info;
    // A reused record: the result must not survive the read.
    info.stars = 3;
    info.bestTime = 9;
    info.open = true;
    reader(Value::FromJson(json), info);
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
    // A mission row leaves the scene name empty, while the tournament reader sets a fixed one.
    EXPECT_EQ(info.sceneName, "");
    EXPECT_EQ(info.startMoney, 150);
    EXPECT_EQ(info.startGrass, 4);
    // The chance is stored in ten-thousandths and the value in hundredths: 2500 becomes 0.25 and
    // 30 becomes 0.3.
    EXPECT_FLOAT_EQ(info.boosterDiscountChance, 0.25f);
    EXPECT_FLOAT_EQ(info.boosterDiscountValue, 0.3f);
    EXPECT_EQ(info.promoId, "promo_7");
    EXPECT_EQ(info.multiplier, 120);
    // The number in the member's name is the star count, so time_2 with 90 seconds gives {90,2}.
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
    // The row gives this suggested house position 7, but only the entries of "houses" keep their
    // position; here it stays 0.
    EXPECT_EQ(info.suggestedHouses[0].position, 0);
    EXPECT_EQ(info.planeProductIds, (std::vector<int32_t>{11, 12}));
    EXPECT_EQ(info.accelerators, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(info.animals, (std::vector<int32_t>{5, 6}));
    // Read set these three to 3, 9 and true, and the row names none of them, so the zeros show
    // that the reader resets the record.
    EXPECT_EQ(info.stars, 0);
    EXPECT_EQ(info.bestTime, 0);
    EXPECT_FALSE(info.open);
}

// A mission has three star entries even when its times are absent: without time_2 the middle one
// is {0,2}, so the other two keep their place. A document that is an array has no named members
// and reads like an empty object.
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

// Gives each increment as "{key,time,scores}" in list order, the form the expected strings below
// use.
std::string Increments(const LevelInfo& info)
{
    std::string text;
    for (const LevelInfo::TimeIncrement& increment : info.timeIncrements)
        text += "{" + std::to_string(increment.key) + "," + std::to_string(increment.time) + "," +
                std::to_string(increment.scores) + "}";
    return text;
}

LevelInfo ReadTournament(const std::string& json)
{
    return Read(json, ReadTournamentLevelInfo);
}

TEST(TournamentLevelInfoTest, ReadsEveryMemberOfATournamentRow)
{
    // The row also carries members that a tournament must ignore, such as mission_id, area_id,
    // time_1, goals and promo_id, so the checks at the end show that they are skipped and not
    // merely absent.
    const LevelInfo info = ReadTournament(R"({"id": 12, "mission_id": 3, "area_id": 2, "start_money": 90,
        "start_grass": 6, "booster_discount_chance": 2500, "booster_discount_value": 30, "multiplier": 50,
        "start_time": 180, "scores_money": 4, "pets": [3], "enemy_times": [{"type": 8, "time": 4.5}],
        "houses": [{"type": 4, "upgrade": 1, "position": 7}], "plane_product_id": [11], "time_1": 60,
        "goals": [{"type": 1, "val": 2}], "promo_id": "p",
        "inc_time": [{"type": 0, "time": 30}, {"type": 2, "time": 15}],
        "scores_targets": [{"type": 0, "scores": 50}, {"type": 5, "scores": 9}, {"type": 2, "scores": 7}],
        "scores_products": [{"dict_id": 9, "scores": 3}, {"dict_id": 10}]})");
    // The level's id comes from "id", which is 12, and not from "mission_id", which is 3.
    EXPECT_EQ(info.missionId, 12);
    EXPECT_EQ(info.areaId, 0);
    EXPECT_EQ(info.sceneName, "Game_Tournament");
    // The row's multiplier of 50 is not used; a tournament plays at 100.
    EXPECT_EQ(info.multiplier, 100);
    EXPECT_EQ(info.startMoney, 90);
    EXPECT_EQ(info.startGrass, 6);
    EXPECT_FLOAT_EQ(info.boosterDiscountChance, 0.25f);
    EXPECT_FLOAT_EQ(info.boosterDiscountValue, 0.3f);
    EXPECT_EQ(info.startTime, 180);
    EXPECT_EQ(info.moneyScore, 4);
    EXPECT_EQ(info.pets, (std::vector<int32_t>{3}));
    ASSERT_EQ(info.enemyTimes.size(), 1u);
    EXPECT_FLOAT_EQ(info.enemyTimes[0].time, 4.5f);
    ASSERT_EQ(info.houses.size(), 1u);
    EXPECT_EQ(info.houses[0].position, 7);
    EXPECT_EQ(info.planeProductIds, (std::vector<int32_t>{11}));
    // The key is the row's type plus one. Type 0 gives key 1 with 30 seconds and 50 scores, and
    // type 2 gives key 3 with 15 and 7. The scores of type 5 have no increment to go to and are
    // dropped.
    EXPECT_EQ(Increments(info), "{1,30,50}{3,15,7}");
    ASSERT_EQ(info.productScores.size(), 2u);
    EXPECT_EQ(info.productScores.front().dictId, 9);
    EXPECT_EQ(info.productScores.front().scores, 3);
    // The second product has no "scores" member; it stays in the list with a score of 0.
    EXPECT_EQ(info.productScores.back().scores, 0);
    // What only missions carry stays empty.
    EXPECT_TRUE(info.starTimes.empty());
    EXPECT_TRUE(info.goals.empty());
    EXPECT_EQ(info.promoId, "");
    EXPECT_EQ(info.stars, 0);
    EXPECT_EQ(info.bestTime, 0);
    EXPECT_FALSE(info.open);
}

TEST(MissionLevelInfoTest, TheTimeMultiplierIsAPercentHeldInItsRange)
{
    // Without a multiplier the level plays at 100 %, not at 0 %, which ends every production at once.
    const struct {
        // A missing multiplier and a multiplier of 0 differ: the first gives 100, the second stays
        // 0. Other values are limited to 0..1000, so -20 gives 0 and 5000 gives 1000.
        const char* json;
        int32_t multiplier;
    } cases[] = {{"{}", 100}, {R"({"multiplier": 50})", 50}, {R"({"multiplier": 0})", 0},
        {R"({"multiplier": -20})", 0}, {R"({"multiplier": 5000})", 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.json).multiplier, c.multiplier) << c.json;
}

// Scores never create an increment: a target without a matching inc_time entry adds nothing. When
// two increments share type 1, the first takes the 4 scores and the second keeps 0. The type
// 2147483647 wraps to the key -2147483648 and still gets its 2 scores.
TEST(TournamentLevelInfoTest, ScoresGoOnlyToTheirIncrement)
{
    const struct {
        const char* json;
        const char* increments;
    } cases[] = {
        {R"({"inc_time": [{"type": 0, "time": 30}], "scores_targets": [{"type": 0, "scores": 50},
            {"type": 5, "scores": 9}]})", "{1,30,50}"},
        {R"({"scores_targets": [{"type": 0, "scores": 50}]})", ""},
        // The first increment of a key takes the scores, and the key wraps at the top.
        {R"({"inc_time": [{"type": 1, "time": 5}, {"type": 1, "time": 6}, {"type": 2147483647, "time": 1}],
            "scores_targets": [{"type": 1, "scores": 4}, {"type": 2147483647, "scores": 2}]})",
         "{2,5,4}{2,6,0}{-2147483648,1,2}"},
        {R"({"multiplier": 50})", ""},
    };
    for (const auto& c : cases) {
        const LevelInfo info = ReadTournament(c.json);
        EXPECT_EQ(Increments(info), c.increments) << c.json;
        EXPECT_EQ(info.multiplier, 100) << c.json;
        EXPECT_EQ(info.sceneName, "Game_Tournament") << c.json;
    }
}

TEST(TournamentTargetTest, ReadsTheFirstGoalAndTheTargetLists)
{
    TournamentTarget target;
    // Only the first goal counts: type 7 with value 30 is taken, and the second goal is left out.
    ReadTournamentTarget(Value::FromJson(R"({"id": 4, "goals": [{"type": 7, "val": 30}, {"type": 1, "val": 2}],
        "type": 2, "need_target_ids": [1], "need_not_target_ids": [2, 3]})"), target);
    EXPECT_EQ(target.id, 4);
    EXPECT_EQ(target.goalType, 7);
    EXPECT_EQ(target.goalValue, 30);
    EXPECT_EQ(target.type, 2);
    EXPECT_EQ(target.needTargetIds, (std::vector<int32_t>{1}));
    EXPECT_EQ(target.needNotTargetIds, (std::vector<int32_t>{2, 3}));

    // Goals that are missing, empty or not an array leave the goal type and value at 0, and the
    // rest of the row is still read, as the id of 5 shows.
    for (const char* json : {R"({"id": 5, "type": 1})", R"({"id": 5, "type": 1, "goals": []})",
                             R"({"id": 5, "type": 1, "goals": 3})"}) {
        TournamentTarget bare;
        ReadTournamentTarget(Value::FromJson(json), bare);
        EXPECT_EQ(bare.id, 5) << json;
        EXPECT_EQ(bare.goalType, 0) << json;
        EXPECT_EQ(bare.goalValue, 0) << json;
        EXPECT_TRUE(bare.needTargetIds.empty()) << json;
    }
}

} // namespace
} // namespace game::profile
