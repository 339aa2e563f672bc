/*
 * Checks tournament commands, the tournament state answer and score keeping against one stored
 * tournament with id 7. The table sends requests through ApplyTournamentCommand, pairing accepted
 * ones with near misses: another run's id, too little money, an unknown row, a level already held.
 * Refused requests must leave the profile as it was. The later tests call AnswerTournamentState
 * and ApplyTournamentScore directly, including on profiles that hold no tournament.
 */
#include "services/command_server/TournamentCommands.h"
#include "services/command_server/tests/JsonText.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

namespace {

using services::testing::CommandCase;
using services::testing::ExpectCommandChanges;
using services::testing::Parse;

// A roulette row is found by id and level together, and its real is the price of that level. Id 12
// stops at level 1, while id 4 goes up to 2, which makes level 3 the request past the top. The -3
// for id 9 must be refused, since charging it would add money. The constants price a paid roll at
// 6 and playing at once at 4.
const char kTournamentDictionaries[] = R"({
  "constants": [{"key": "tournament_roulette_real", "value": 6}, {"key": "tournament_start_real", "value": 4}],
  "tournaments_roulette": [
    {"id": 4, "chance": 1, "level": 1, "real": 0}, {"id": 4, "chance": 1, "level": 2, "real": 5},
    {"id": 9, "chance": 5, "level": 1, "real": 0}, {"id": 9, "chance": 5, "level": 2, "real": -3},
    {"id": 12, "chance": 5, "level": 1, "real": 0}],
  "tournaments_time": [{"id": 1, "keys": 3, "time": 20}, {"id": 2, "keys": 40, "time": 30}]
})";

// The two balances make 15 together, which covers a roll at 6 but not the time offer at 40 keys.
// The repeated 1 in unclaimed shows whether taking a reward removes one entry or all of that type.
const char kTournamentProfile[] = R"({
  "cash": {"real_game": 5, "real_money": 10},
  "tournament": {"have_tournament": true, "id": 7, "type": 31, "start_time": 100, "best_score": 200,
                 "total_score": 300, "tournament_is_new": 1, "last_play_time": 900,
                 "slots": [{"id": 4, "level": 1, "pos": 0}, {"id": 9, "level": 1, "pos": 1}],
                 "tournament_reward": {"id": 5, "type": 31, "unclaimed": [1, 3, 1]}}
})";

// Gives the table a suite name of its own; the parameter is the whole case.
class TournamentCommandsTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(TournamentCommandsTest, ChangesTheStoredProfileAsTheClientDid)
{
    // A case's second member edits the profile before the command runs, which is how ARollShort
    // gets its balances of 2 and 3.
    ExpectCommandChanges(services::ApplyTournamentCommand, kTournamentDictionaries, kTournamentProfile, GetParam());
}

// Prices are taken from real_game first and the rest from real_money: a roll at 6 with 5 and 10
// leaves 0 and 9. ARollShort has 2 + 3 = 5 and is refused with nothing taken. A roll replaces the
// whole slot list, with pos counted from 0 in request order, and one unknown id refuses all of it.
// An upgrade must name the bonus held at that pos. Taking reward type 1 turns [1, 3, 1] into [3].
// GoogleTest requires the case names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, TournamentCommandsTest, ::testing::Values(
    CommandCase{"APaidRoll", "{}", R"({"cmd": 129, "data": {"slots": [12, 4, 9], "id": 7, "free": false}})", true,
                R"({"tournament/slots": [{"id": 12, "level": 1, "pos": 0}, {"id": 4, "level": 1, "pos": 1},
                                         {"id": 9, "level": 1, "pos": 2}], "cash/real_game": 0, "cash/real_money": 9})"},
    CommandCase{"AFreeRoll", R"({"cash/real_game": 0, "cash/real_money": 0})",
                R"({"cmd": 129, "data": {"slots": [9], "id": 7, "free": true}})", true,
                R"({"tournament/slots": [{"id": 9, "level": 1, "pos": 0}]})"},
    CommandCase{"ARollShort", R"({"cash/real_game": 2, "cash/real_money": 3})",
                R"({"cmd": 129, "data": {"slots": [12, 4, 9], "id": 7, "free": false}})", false, "{}"},
    CommandCase{"ARollOfAnUnknownBonus", "{}", R"({"cmd": 129, "data": {"slots": [12, 5], "id": 7, "free": true}})",
                false, "{}"},
    CommandCase{"ARollOfAnotherRun", "{}", R"({"cmd": 129, "data": {"slots": [12], "id": 8, "free": true}})", false,
                "{}"},
    CommandCase{"ARollWithoutATournament", R"({"tournament/have_tournament": false})",
                R"({"cmd": 129, "data": {"slots": [12], "id": 7, "free": true}})", false, "{}"},
    CommandCase{"AnUpgrade", "{}", R"({"cmd": 128, "data": {"pos": 0, "dict_id": 4, "level": 2}})", true,
                R"({"tournament/slots/0/level": 2, "cash/real_game": 0})"},
    CommandCase{"AnUpgradeShort", R"({"cash/real_game": 1, "cash/real_money": 0})",
                R"({"cmd": 128, "data": {"pos": 0, "dict_id": 4, "level": 2}})", false, "{}"},
    CommandCase{"AnUpgradeOfAnotherSlotsBonus", "{}", R"({"cmd": 128, "data": {"pos": 1, "dict_id": 4, "level": 2}})",
                false, "{}"},
    CommandCase{"AnUpgradePastTheTop", R"({"tournament/slots/0/level": 2})",
                R"({"cmd": 128, "data": {"pos": 0, "dict_id": 4, "level": 3}})", false, "{}"},
    CommandCase{"AnUpgradeToTheLevelHeld", R"({"tournament/slots/0/level": 2})",
                R"({"cmd": 128, "data": {"pos": 0, "dict_id": 4, "level": 2}})", false, "{}"},
    CommandCase{"ANegativeUpgradePrice", "{}", R"({"cmd": 128, "data": {"pos": 1, "dict_id": 9, "level": 2}})", false,
                "{}"},
    CommandCase{"PlayNow", "{}", R"({"cmd": 131, "data": {"id": 7}})", true,
                R"({"tournament/last_play_time": 0, "cash/real_game": 1})"},
    CommandCase{"PlayNowShort", R"({"cash/real_game": 0, "cash/real_money": 3})", R"({"cmd": 131, "data": {"id": 7}})",
                false, "{}"},
    CommandCase{"TheLevelStarted", "{}", R"({"cmd": 159, "data": {"id": 7, "type": 31}, "created": 4000})", true,
                R"({"tournament/last_play_time": 4000})"},
    CommandCase{"AnotherRunsLevel", "{}", R"({"cmd": 159, "data": {"id": 6, "type": 31}, "created": 4000})", false,
                "{}"},
    CommandCase{"LevelTime", "{}", R"({"cmd": 161, "data": {"id": 1}})", true, R"({"cash/real_game": 2})"},
    CommandCase{"LevelTimeShort", "{}", R"({"cmd": 161, "data": {"id": 2}})", false, "{}"},
    CommandCase{"AnUnknownOffer", "{}", R"({"cmd": 161, "data": {"id": 3}})", false, "{}"},
    CommandCase{"TheTournamentSeen", "{}", R"({"cmd": 133, "data": {"id": 7}})", true,
                R"({"tournament/tournament_is_new": 0})"},
    CommandCase{"AnotherTournamentSeen", "{}", R"({"cmd": 133, "data": {"id": 2}})", false, "{}"},
    CommandCase{"ThePromoSeen", "{}", R"({"cmd": 134, "data": {}})", true, R"({"flags": {"tournament_promo_show": 1}})"},
    CommandCase{"ARewardTaken", "{}", R"({"cmd": 143, "data": {"tournament_history_id": 5, "type": 1, "score": 200}})",
                true, R"({"tournament/tournament_reward/unclaimed": [3]})"},
    CommandCase{"ARewardNotOwed", "{}", R"({"cmd": 143, "data": {"tournament_history_id": 5, "type": 2}})", false, "{}"},
    CommandCase{"AnotherRunsReward", "{}", R"({"cmd": 143, "data": {"tournament_history_id": 4, "type": 1}})", false,
                "{}"},
    CommandCase{"AnotherCommand", "{}", R"({"cmd": 152, "data": {"id": 7}})", false, "{}"}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST(TournamentStateTest, AnswersTheStoredTournamentAtTheTopLevel)
{
    // The members of "tournament" are lifted to the top of the answer, with error added beside
    // them.
    const Json::Value answer = services::AnswerTournamentState(Parse(kTournamentProfile));
    EXPECT_EQ(answer["have_tournament"], true);
    EXPECT_EQ(answer["id"], 7);
    EXPECT_EQ(answer["slots"].size(), 2u);
    EXPECT_EQ(answer["tournament_reward"]["id"], 5);
    EXPECT_EQ(answer["error"], false);
    // A missing tournament, one that is a number and a profile that is an array must all give the
    // same plain answer instead of a JsonCpp exception.
    for (const char* profile : {R"({"cash": {}})", R"({"tournament": 3})", "[]"})
        EXPECT_EQ(services::AnswerTournamentState(Parse(profile)), Parse(R"({"have_tournament": false, "error": false})"))
            << profile;
}

TEST(TournamentStateTest, AScoreRaisesTheBestAndAddsToTheTotal)
{
    Json::Value profile = Parse(kTournamentProfile);
    // 150 is below the best of 200, so only the total moves: 300 + 150 = 450.
    EXPECT_TRUE(services::ApplyTournamentScore(Parse(R"({"id": 7, "score": 150, "duration": 60})"), profile));
    EXPECT_EQ(profile["tournament"]["best_score"], 200);
    EXPECT_EQ(profile["tournament"]["total_score"], 450);
    // 320 beats 200 and becomes the best, and the total goes on from 450 to 770. The duration is
    // left out here, so a score must be accepted without it.
    EXPECT_TRUE(services::ApplyTournamentScore(Parse(R"({"id": 7, "score": 320})"), profile));
    EXPECT_EQ(profile["tournament"]["best_score"], 320);
    EXPECT_EQ(profile["tournament"]["total_score"], 770);
    // Slots stay: the stand-in keeps what it was told, and no command clears them.
    EXPECT_EQ(profile["tournament"]["slots"].size(), 2u);
    // Taken after both accepted scores, so the comparison below shows that the refused one changed
    // nothing.
    const Json::Value before = profile;
    EXPECT_FALSE(services::ApplyTournamentScore(Parse(R"({"id": 8, "score": 999})"), profile));
    Json::Value none = Parse(R"({"cash": {}})");
    // A missing id converts to 0 in JsonCpp, so a score for id 0 could match a tournament that
    // does not exist.
    EXPECT_FALSE(services::ApplyTournamentScore(Parse(R"({"id": 0, "score": 999})"), none));
    EXPECT_EQ(profile, before);
    // Non-const operator[] adds a null member when the key is missing; this comparison catches a
    // lookup that leaves an empty "tournament" behind.
    EXPECT_EQ(none, Parse(R"({"cash": {}})"));
}

} // namespace
