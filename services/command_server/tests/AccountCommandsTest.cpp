/*
 * Runs single commands through ApplyAccountCommand on a small stored profile and compares the
 * outcome with a written list of changes. The dictionaries and the profile are fixed JSON texts at
 * the top; a table case adjusts the profile, names the command and states whether it applies and
 * which members change. The expected numbers follow from those two texts, so an edit to either can
 * shift many cases. The tests after the table parse the profile themselves: they cover numbers out
 * of range, dictionaries without a restore interval, and the short answer about cash.
 */
#include "services/command_server/AccountCommands.h"
#include "services/command_server/tests/JsonText.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <sstream>
#include <string>

namespace {

using services::testing::Parse;
using services::testing::CommandCase;
using services::testing::ExpectCommandChanges;

// Two lists hold a repeated key on purpose. Day 1 appears twice in the daily bonuses, and the due
// bonus is expected to be the first entry (5 diamonds, 10 to 15), not the later one with count 9.
// Range 1 also appears twice, and a paid unlock must cost the first record's 20 and not the
// second's 1. Reordering these entries changes what the cases prove.
const char kDictionaries[] = R"({
  "constants": [{"key": "life_time", "value": 600}, {"key": "exchange_real_stars", "value": 10},
                {"key": "blocker_key_cost", "value": 4}],
  "daily_bonuses": [{"day": 1, "type": 1, "data": 0, "count": 5}, {"day": 2, "type": 2, "data": 0, "count": 2},
                    {"day": 3, "type": 3, "data": 2, "count": 1}, {"day": 1, "type": 2, "data": 0, "count": 9}],
  "missions": [{"mission_id": 1}, {"mission_id": 2}, {"mission_id": 3}],
  "levels_blocker_info": [{"id": 1, "begin": 1, "end": 3, "requirements": 5, "unlock": 20},
                          {"id": 1, "begin": 100, "end": 200, "requirements": 1, "unlock": 1}]
})";

// The balances are picked so that a price can empty one and reach into the other: 10 in real_game
// and 50 in real_money make 60 to spend. With 3 of 5 lives and a timer base of 1000, the first
// life comes back at 1600, so a command created at 1100 sees no restored life.
const char kProfile[] = R"({
  "cash": {"stars": 12, "life": 3, "max_life": 5, "time_last_life_create": 1000, "real_game": 10,
           "real_money": 50, "discount": 20, "discount_time": 5000},
  "daily_bonus": {"last_day": 1, "accepted": 0},
  "levels": {"ids": [1, 2], "stars": [3, 2], "bestTime": [40, 50]},
  "blockers": [[{"user_id": 77, "locked": false}], [], [], []],
  "levels_blocker_info": [{"id": 1, "current": 5, "unlocked": false}]
})";

// The fixture holds no state of its own; what differs between runs is in the CommandCase
// parameter.
class AccountCommandsTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(AccountCommandsTest, ChangesTheStoredProfileAsTheClientDid)
{
    // The helper gets the function under test along with both texts, so the same case format can
    // serve other command groups that take dictionaries, a command and a profile.
    ExpectCommandChanges(services::ApplyAccountCommand, kDictionaries, kProfile, GetParam());
}

// A case gives its name, the members set in the profile beforehand, the command, the expected
// return value and the members expected to change. Paths use slashes and array indexes, so
// levels/ids/2 is the third id. Only differences are listed: at 1650 one life returns (3 to 4) and
// the start takes one (back to 3), leaving just the timer at 1600. At 1700 the day 2 bonus first
// sees one life restored, then adds 2, giving 6, above the maximum of 5. Refused commands list no
// change.
INSTANTIATE_TEST_SUITE_P(Commands, AccountCommandsTest, ::testing::Values(
    // Lives, with the restore interval of 600 s from 1000.
    CommandCase{"StartTakesALife", "{}", R"({"cmd": 144, "data": {"mission_id": 3}, "created": 1100})", true,
                R"({"cash/life": 2})"},
    CommandCase{"StartFromFullLivesStartsTheTimer", R"({"cash/life": 5})",
                R"({"cmd": 144, "data": {"mission_id": 3}, "created": 1100})", true,
                R"({"cash/life": 4, "cash/time_last_life_create": 1100})"},
    CommandCase{"LivesComeBackByWholeIntervalsFirst", "{}",
                R"({"cmd": 144, "data": {"mission_id": 3}, "created": 1650})", true,
                R"({"cash/time_last_life_create": 1600})"},
    CommandCase{"LivesFullAgainBeforeTheStartRestartTheTimer", "{}",
                R"({"cmd": 144, "data": {"mission_id": 2}, "created": 9000})", true,
                R"({"cash/life": 4, "cash/time_last_life_create": 9000})"},
    CommandCase{"MissionOneCostsNoLife", "{}", R"({"cmd": 144, "data": {"mission_id": 1}, "created": 1100})", false,
                "{}"},
    CommandCase{"NoLifeToTake", R"({"cash/life": 0})", R"({"cmd": 144, "data": {"mission_id": 3}, "created": 1100})",
                false, "{}"},
    CommandCase{"GrantedLivesAreAdded", "{}",
                R"({"cmd": 142, "data": {"keys": 0, "life": 4, "promo_real": 0}, "created": 1100})", true,
                R"({"cash/life": 7})"},
    CommandCase{"ANegativeTimerBaseBecomesTheCommandsTime", R"({"cash/time_last_life_create": -1})",
                R"({"cmd": 142, "data": {"keys": 0, "life": 1, "promo_real": 0}, "created": 1100})", true,
                R"({"cash/life": 4, "cash/time_last_life_create": 1100})"},
    // Level results.
    CommandCase{"AFirstResultIsStored", "{}",
                R"({"cmd": 110, "data": {"mission_id": 3, "stars": 2, "bestTime": 70}, "created": 1100})", true,
                R"({"levels/ids/2": 3, "levels/stars/2": 2, "levels/bestTime/2": 70, "cash/stars": 14})"},
    CommandCase{"AFasterReplayKeepsTheTime", "{}",
                R"({"cmd": 110, "data": {"mission_id": 2, "stars": 2, "bestTime": 45}, "created": 1100})", true,
                R"({"levels/bestTime/1": 45})"},
    CommandCase{"MoreStarsButSlowerAddsTheRise", "{}",
                R"({"cmd": 110, "data": {"mission_id": 2, "stars": 3, "bestTime": 60}, "created": 1100})", true,
                R"({"levels/stars/1": 3, "cash/stars": 13})"},
    CommandCase{"NoBetterResultChangesNothing", "{}",
                R"({"cmd": 110, "data": {"mission_id": 1, "stars": 1, "bestTime": 50}, "created": 1100})", false,
                "{}"},
    CommandCase{"AnUnknownMissionIsNotStored", "{}",
                R"({"cmd": 110, "data": {"mission_id": 9, "stars": 1, "bestTime": 50}, "created": 1100})", false,
                "{}"},
    CommandCase{"ShortResultArraysArePadded", R"({"levels/stars": [3], "levels/bestTime": []})",
                R"({"cmd": 110, "data": {"mission_id": 2, "stars": 1, "bestTime": 30}, "created": 1100})", true,
                R"({"levels/stars/1": 1, "levels/bestTime": [0, 30], "cash/stars": 13})"},
    // The daily bonus: the first entry of the due day, once.
    CommandCase{"TheDailyBonusGivesDiamonds", "{}", R"({"cmd": 124, "data": {}, "created": 1100})", true,
                R"({"daily_bonus/accepted": 1, "cash/real_game": 15})"},
    CommandCase{"TheDailyBonusGivesLives", R"({"daily_bonus/last_day": 2})",
                R"({"cmd": 124, "data": {}, "created": 1700})", true,
                R"({"daily_bonus/accepted": 1, "cash/life": 6, "cash/time_last_life_create": 1600})"},
    CommandCase{"ABoosterBonusIsTheShops", R"({"daily_bonus/last_day": 3})",
                R"({"cmd": 124, "data": {}, "created": 1100})", true, R"({"daily_bonus/accepted": 1})"},
    CommandCase{"NoBonusForTheDay", R"({"daily_bonus/last_day": 8})", R"({"cmd": 124, "data": {}, "created": 1100})",
                true, R"({"daily_bonus/accepted": 1})"},
    CommandCase{"AnAcceptedBonusIsNotGivenAgain", R"({"daily_bonus/accepted": 1})",
                R"({"cmd": 124, "data": {}, "created": 1100})", false, "{}"},
    // Diamonds: the game balance pays first.
    CommandCase{"StarsAreBoughtWithDiamonds", "{}", R"({"cmd": 153, "data": {"count": 3}, "created": 1100})", true,
                R"({"cash/stars": 15, "cash/real_game": 0, "cash/real_money": 30})"},
    CommandCase{"StarsBeyondTheDiamonds", "{}", R"({"cmd": 153, "data": {"count": 7}, "created": 1100})", false,
                "{}"},
    CommandCase{"NoStarsForNothing", "{}", R"({"cmd": 153, "data": {"count": -2}, "created": 1100})", false, "{}"},
    CommandCase{"MissionDiamondsGoToTheGameBalance", "{}",
                R"({"cmd": 154, "data": {"real": 3, "mission_id": 2}, "created": 1100})", true,
                R"({"cash/real_game": 13})"},
    // Star ranges.
    CommandCase{"RangeStarsAreAdded", "{}", R"({"cmd": 163, "data": {"id": 1, "delta": 2}, "created": 1100})", true,
                R"({"levels_blocker_info/0/current": 7})"},
    CommandCase{"ARangeWithoutStateGetsOne", R"({"levels_blocker_info": []})",
                R"({"cmd": 163, "data": {"id": 1, "delta": 2}, "created": 1100})", true,
                R"({"levels_blocker_info": [{"id": 1, "current": 2, "unlocked": false}]})"},
    CommandCase{"AnUnknownRange", "{}", R"({"cmd": 163, "data": {"id": 5, "delta": 2}, "created": 1100})", false,
                "{}"},
    CommandCase{"APaidUnlockTakesTheFirstRecordsPrice", "{}",
                R"({"cmd": 164, "data": {"id": 1, "price": 1}, "created": 1100})", true,
                R"({"levels_blocker_info/0/unlocked": true, "cash/real_game": 0, "cash/real_money": 40})"},
    CommandCase{"AFreeUnlock", "{}", R"({"cmd": 164, "data": {"id": 1, "price": 0}, "created": 1100})", true,
                R"({"levels_blocker_info/0/unlocked": true})"},
    CommandCase{"AnOpenRangeIsNotPaidAgain", R"({"levels_blocker_info/0/unlocked": true})",
                R"({"cmd": 164, "data": {"id": 1, "price": 1}, "created": 1100})", false, "{}"},
    CommandCase{"AnUnaffordableUnlock", R"({"cash/real_money": 5})",
                R"({"cmd": 164, "data": {"id": 1, "price": 1}, "created": 1100})", false, "{}"},
    // Friend-key blockers: a key costs 4 diamonds.
    CommandCase{"ABoughtBlockerPaysForItsEmptySlots", "{}",
                R"({"cmd": 156, "data": {"blocker_id": 0}, "created": 1100})", true,
                R"({"cash/real_game": 2, "blockers/0": [{"user_id": 77, "locked": false},
                    {"user_id": 0, "locked": false}, {"user_id": 0, "locked": false}]})"},
    CommandCase{"ALockedSlotIsBoughtWithItsFriend", R"({"blockers/1": [{"user_id": 5, "locked": true}]})",
                R"({"cmd": 156, "data": {"blocker_id": 1}, "created": 1100})", true,
                R"({"cash/real_game": 0, "cash/real_money": 48, "blockers/1": [{"user_id": 5, "locked": false},
                    {"user_id": 0, "locked": false}, {"user_id": 0, "locked": false}]})"},
    CommandCase{"AnUnaffordableBlocker", R"({"cash/real_game": 0, "cash/real_money": 7})",
                R"({"cmd": 156, "data": {"blocker_id": 0}, "created": 1100})", false, "{}"},
    CommandCase{"NoSuchBlocker", "{}", R"({"cmd": 156, "data": {"blocker_id": 4}, "created": 1100})", false, "{}"},
    CommandCase{"NoNegativeBlocker", "{}", R"({"cmd": 171, "data": {"blocker_id": -1}, "created": 1100})", false,
                "{}"},
    CommandCase{"AnOwnKeyFillsTheFirstEmptySlot", "{}",
                R"({"cmd": 171, "data": {"blocker_id": 0}, "created": 1100})", true,
                R"({"blockers/0": [{"user_id": 77, "locked": false}, {"user_id": -1, "locked": false}, null]})"},
    CommandCase{"NoSlotLeftForAnOwnKey",
                R"({"blockers/2": [{"user_id": 1}, {"user_id": 2}, {"user_id": 3, "locked": false}]})",
                R"({"cmd": 171, "data": {"blocker_id": 2}, "created": 1100})", false, "{}"},
    // What is none of these sections'.
    CommandCase{"AnotherCommand", "{}", R"({"cmd": 9, "data": {"x": 1}, "created": 1100})", false, "{}"},
    CommandCase{"NotACommand", "{}", "[144]", false, "{}"},
    CommandCase{"DataOfAnotherShape", "{}", R"({"cmd": 110, "data": [3, 2], "created": 1100})", false, "{}"}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// Numbers of any size or kind read as the client reads them and are stored in its range.
TEST(AccountCommandsNumbersTest, StoredCountsStayInTheClientsRange)
{
    // One profile passes through the three commands below, so their changes add up and the order
    // matters where they touch the same member.
    Json::Value profile = Parse(kProfile);
    // The restore interval of 600 and the known missions come from here; without mission 3 in the
    // list the result further down would be refused.
    const Json::Value dictionaries = Parse(kDictionaries);
    // The amount does not fit a 32-bit integer, and the balance already holds 10, so both the
    // reading and the sum have to stop at the upper limit.
    EXPECT_TRUE(services::ApplyAccountCommand(
        dictionaries, Parse(R"({"cmd": 154, "data": {"real": 99999999999}, "created": 1100})"), profile));
    // 2147483647 is the largest signed 32-bit value; a wrapped sum would show up here as some
    // other, possibly negative, number.
    EXPECT_EQ(profile["cash"]["real_game"], 2147483647);
    // Fractions are cut off, not rounded: 2.9 lives count as 2. The creation time is fractional
    // too, and at about 1100 it lies within the first interval after 1000, so no restored life
    // disturbs the sum.
    EXPECT_TRUE(services::ApplyAccountCommand(
        dictionaries, Parse(R"({"cmd": 142, "data": {"life": 2.9}, "created": 1100.5})"), profile));
    // 3 stored lives plus 2 granted; rounding 2.9 up would give 6.
    EXPECT_EQ(profile["cash"]["life"], 5);
    // Three odd inputs at once: the stars are a string, the time is far beyond the integer range,
    // and the command has no creation time. It must still count as a first result for mission 3.
    EXPECT_TRUE(services::ApplyAccountCommand(
        dictionaries, Parse(R"({"cmd": 110, "data": {"mission_id": 3, "stars": "3", "bestTime": 1e300}})"), profile));
    // The profile starts with two results, so a new one lands at index 2 of the parallel arrays.
    // The huge time is held at the upper limit.
    EXPECT_EQ(profile["levels"]["bestTime"][2], 2147483647);
    // A number written as a string is not converted: "3" counts as 0 stars, yet the result is
    // stored.
    EXPECT_EQ(profile["levels"]["stars"][2], 0);
}

// Without an interval every missing life is back at once, and the timer base stays.
TEST(AccountCommandsLivesTest, WithoutARestoreIntervalEveryLifeComesBack)
{
    // Starts from 3 lives and a timer base of 1000, as in the table.
    Json::Value profile = Parse(kProfile);
    // With the largest integer as the maximum, over two billion lives are missing. The restore has
    // to reach the cap without counting past it, where the value would overflow.
    profile["cash"]["max_life"] = 2147483647;
    // Null dictionaries have no life_time constant, which is how the interval goes missing.
    // Mission 2 is used because mission 1 costs no life and would change nothing.
    EXPECT_TRUE(services::ApplyAccountCommand(
        Json::Value(), Parse(R"({"cmd": 144, "data": {"mission_id": 2}, "created": 1100})"), profile));
    // Lives are filled to 2147483647 first and then one is taken for the start. Taking the life
    // without the restore would leave 2.
    EXPECT_EQ(profile["cash"]["life"], 2147483646);
    // The start was made from full lives, so the timer runs from the command's own time, just as
    // in the table case that starts with 5 of 5.
    EXPECT_EQ(profile["cash"]["time_last_life_create"], 1100);
}

// Stars, lives and both balances are in the profile but must not appear in this answer; comparing
// the whole object catches an extra member as well as a missing one.
TEST(AccountCommandsCashTest, TheCashPartIsThePurchaseBonus)
{
    EXPECT_EQ(services::AnswerCashPart(Parse(kProfile)),
              Parse(R"({"error": false, "cash": {"discount": 20, "discount_time": 5000}})"));
    // A profile that is not an object still gets a complete answer, with zeros in place of the two
    // members.
    EXPECT_EQ(services::AnswerCashPart(Parse("[1]")),
              Parse(R"({"error": false, "cash": {"discount": 0, "discount_time": 0}})"));
}

} // namespace
