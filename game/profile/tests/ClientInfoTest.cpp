/*
 * Tests the info section, which holds the player's lives, stars, diamonds, discount and daily
 * bonus. Its constants are read from the server's dictionaries in a frame, and the player's values
 * come with the answer to command 2, which is requested once a login has given a user id. Changes
 * made afterwards are checked on three sides: the values in the block, the events in the log and
 * the commands queued for the server. The server time drives the life timer and the discount, so a
 * test sets dictionaries and time before it loads the profile. Diamonds are kept as a game part
 * and a purchased part whose sum is the block's count.
 */
#include "SectionTestHost.h"
#include "game/level/LevelModel.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace game {
namespace {

using profile::CClientInfo;
using Strings = std::vector<std::string>;

class ClientInfoTest : public test::SectionTest {};

TEST_F(ClientInfoTest, ConstantsMapToTheirFieldsAndOtherKeysAreSkipped)
{
    // One frame is enough to read the constants; no login is needed.
    Frame();
    EXPECT_EQ(Info().GetLifeRestoreTime(), 600);
    EXPECT_EQ(Block().maxUpgradeLives, 8);
    EXPECT_EQ(Info().GetCrystalDropAmount(), 3);
    EXPECT_FLOAT_EQ(Info().GetCrystalDropProbability(), 0.25f);
    EXPECT_TRUE(Info().IsCheatsEnabled());
    EXPECT_FALSE(Info().IsShowPromoCodes());
    EXPECT_EQ(Info().GetMaxGrassTutorialLevel(), 5);
    EXPECT_TRUE(Info().IsShowOffers());
    const std::vector<CClientInfo::DailyBonus>& bonuses = Info().GetDailyBonuses();
    ASSERT_EQ(bonuses.size(), 4u);
    EXPECT_EQ(bonuses[2].day, 3);
    EXPECT_EQ(bonuses[2].type, 3);
    EXPECT_EQ(bonuses[2].data, 2);
    EXPECT_EQ(bonuses[2].count, 1);
    // The search goes by day, not by index, and returns a pointer into the section's own list: day
    // 4 is element 3. A day without an entry gives null.
    EXPECT_EQ(Info().FindDailyBonus(4), &bonuses[3]);
    EXPECT_EQ(Info().FindDailyBonus(9), nullptr);
}

TEST_F(ClientInfoTest, DictionariesThatAreNotAnObjectAreTriedAgainNextFrame)
{
    server.SetDictionaries(Value::FromJson("[1]"));
    Frame();
    // An array is not accepted as dictionaries, so the constants keep their zero and the section
    // stays ready to read again.
    EXPECT_EQ(Info().GetLifeRestoreTime(), 0);
    server.SetDictionaries(Value::FromJson(test::kDictionaries));
    Frame();
    EXPECT_EQ(Info().GetLifeRestoreTime(), 600);
    // Once read they are not read again: the bonuses are not appended twice.
    Frame();
    EXPECT_EQ(Info().GetDailyBonuses().size(), 4u);
}

TEST_F(ClientInfoTest, OnlyClearingEmptiesTheDailyBonusesBeforeTheyAreReadAgain)
{
    Frame();
    // The reset both empties the list and lets the dictionaries be read again. If the old entries
    // stayed, the next read would leave eight instead of four.
    Info().Reset();
    EXPECT_TRUE(Info().GetDailyBonuses().empty());
    Frame();
    ASSERT_EQ(Info().GetDailyBonuses().size(), 4u);
    EXPECT_EQ(Info().GetDailyBonuses()[0].day, 1);
    EXPECT_EQ(Info().GetDailyBonuses()[3].day, 4);
}

TEST_F(ClientInfoTest, TheProfileAnswerStoresEveryValueAndSendsNoEvent)
{
    // Full lives, so that the timer sends nothing either.
    LoadProfile(AnswerWithCash(R"({"life": 5, "max_life": 5})"));
    EXPECT_TRUE(Info().IsProfileLoaded());
    EXPECT_EQ(Block().userId, kUserId);
    EXPECT_EQ(Block().serverTime, kNow);
    EXPECT_EQ(Block().stars, 12);
    EXPECT_EQ(Block().lives, 5);
    EXPECT_EQ(Block().maxLives, 5);
    EXPECT_EQ(Info().GetBalance().game, 10);
    EXPECT_EQ(Info().GetBalance().purchased, 50);
    // The block's diamonds are the sum of the two parts, 10 + 50.
    EXPECT_EQ(Block().diamonds, 60);
    EXPECT_EQ(Info().GetDiscount(), 20);
    // The answer gives the end of the discount, not its length: 5000 less the server time of 2000
    // leaves 3000.
    EXPECT_EQ(Info().GetDiscountTimeLeft(), 3000);
    EXPECT_EQ(Info().GetDailyBonusState().lastDay, 3);
    EXPECT_FALSE(Info().GetDailyBonusState().accepted);
    // The social section's announcement of the game id is the only event.
    EXPECT_EQ(log->events, log->Named("game_id_update"));
    EXPECT_EQ(log->events.size(), 1u);
}

TEST_F(ClientInfoTest, HugeServerCountsStayInRange)
{
    LoadProfile(AnswerWithCash(R"({"real_money": 2147483647, "real_game": 5, "stars": 2147483640})"));
    // 2147483647 + 5 does not fit in 32 bits, so the sum stops at the largest value instead of
    // wrapping to a negative count.
    EXPECT_EQ(Block().diamonds, std::numeric_limits<int32_t>::max());
    // The stars start 7 below the limit, so adding 100 must stop at it.
    Info().AddCurrency(CClientInfo::kStars, 100, false);
    EXPECT_EQ(Block().stars, std::numeric_limits<int32_t>::max());
    Info().AddCurrency(CClientInfo::kDiamonds, 100, false);
    EXPECT_EQ(Info().GetBalance().purchased, std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(Info().SpendCurrency(CClientInfo::kDiamonds, 10, false));
    // The 10 are taken from the game part first, which gives its 5; the other 5 come from the
    // purchased part.
    EXPECT_EQ(Info().GetBalance().game, 0);
    EXPECT_EQ(Info().GetBalance().purchased, std::numeric_limits<int32_t>::max() - 5);
}

TEST_F(ClientInfoTest, AcceptedIsTrueWhenNotZero)
{
    Value answer = Value::FromJson(test::kProfileAnswer);
    // The server's flag is a number, and a value other than 1 must count as accepted too.
    answer["daily_bonus"]["accepted"] = 2;
    LoadProfile(answer.ToString());
    EXPECT_TRUE(Info().GetDailyBonusState().accepted);
}

TEST_F(ClientInfoTest, AnAnswerToThirteenStoresTheBonusOnlyForTheCashPart)
{
    LoadProfile();
    const size_t before = server.GetSentCount();
    Info().RequestDiscount();
    ASSERT_EQ(server.GetSentCount(), before + 1);
    EXPECT_EQ(server.GetSent(before).data["data"].ToString(), R"({"part":"cash","user_id":8})");
    server.Answer(before, Value::FromJson(R"({"cash": {"discount": 30, "discount_time": 9000}})"));
    Frame();
    EXPECT_EQ(Info().GetDiscount(), 30);
    // The new end of 9000 less the server time of 2000.
    EXPECT_EQ(Info().GetDiscountTimeLeft(), 7000);
    // The same command with another part: its cash block must be ignored, although it has the same
    // shape as the one just stored.
    ASSERT_TRUE(Profile().GetProtocol()->Send(13, Value::FromJson(R"({"user_id": 8, "part": "events"})")));
    server.Answer(server.GetSentCount() - 1, Value::FromJson(R"({"cash": {"discount": 40, "discount_time": 1}})"));
    Frame();
    EXPECT_EQ(Info().GetDiscount(), 30);
    EXPECT_EQ(Info().GetDiscountTimeLeft(), 7000);
}

TEST_F(ClientInfoTest, TheLoginAnswerQueuesTheDetailsAndTheProfileRequestFollowsTheBatch)
{
    Frame();
    ASSERT_TRUE(Profile().SocialLogin("fb/1", "v", "t"));
    server.Answer(0, Value::FromJson(R"({"user_id": 8})"));
    // The two updates are run apart to show the order. Delivering the login answer sends nothing
    // by itself; the profile's update then sends the batch with the details first and the profile
    // request after it.
    server.Update();
    EXPECT_EQ(server.GetSentCount(), 1u);
    Profile().Update();
    ASSERT_EQ(server.GetSentCount(), 3u);
    const Value& batch = server.GetSent(1).data;
    EXPECT_EQ(batch["cmd"].AsInt(), 3);
    EXPECT_EQ(batch["data"]["list"][0]["cmd"].AsInt(), 125);
    EXPECT_EQ(batch["data"]["list"][0]["data"].ToString(),
              R"({"birthday":"","email":"","gender":"","link":"","nick":"Ann"})");
    EXPECT_EQ(server.GetSent(2).data.ToString(), R"({"cmd":2,"data":{"user_id":8},"platform":"unknown"})");
}

TEST_F(ClientInfoTest, WithoutAUserIdTheProfileRequestIsTriedEveryFrame)
{
    Frame();
    ASSERT_TRUE(Profile().SocialLogin("fb/1", "v", "t"));
    server.Answer(0, Value::FromJson(R"({"user_id": 0})"));
    Frame();
    // With the batch answered, nothing is outstanding, so the absent user id alone holds the
    // profile request back.
    server.Answer(1, Value::FromJson("{}"));
    Frame();
    Frame();
    EXPECT_EQ(server.GetSentCount(), 2u); // the login and the batch with 125
    // The second login is the third message sent, index 2, which confirms that the frames before
    // it sent nothing.
    ASSERT_TRUE(Profile().SocialLogin("fb/1", "v", "t"));
    server.Answer(2, Value::FromJson(R"({"user_id": 9})"));
    server.Update();
    // The flag stayed set, and this frame's update finds a user id.
    Profile().Update();
    EXPECT_EQ(server.GetSent(server.GetSentCount() - 1).data.ToString(),
              R"({"cmd":2,"data":{"user_id":9},"platform":"unknown"})");
}

// One start state for the life timer and what a single load must make of it. The times are on the
// server's clock, and lifeTime is the interval for one life on the same clock.
struct LivesCase {
    const char* name;
    int lifeTime;
    int lives;
    int maxLives;
    // A negative value stands for no known time and is replaced by the current one.
    int lastLife;
    int now;
    int livesAfter;
    int restored; // 0: no "user_live_restore"
    // Zero when no life is being waited for, because the lives are at the maximum or above it.
    int64_t timeToNextLife;
};

class ClientInfoLivesTest : public test::SectionTest, public testing::WithParamInterface<LivesCase> {};

TEST_P(ClientInfoLivesTest, TheRestoreTimerBringsLivesBack)
{
    const LivesCase& c = GetParam();
    server.SetServerTime(c.now);
    // The interval and the time must be set before the load, because the timer already runs in the
    // frames that bring the answer.
    server.SetDictionaries(DictionariesWith("life_time", c.lifeTime));
    LoadProfile(AnswerWithCash("{\"life\": " + std::to_string(c.lives) + ", \"max_life\": " + std::to_string(c.maxLives)
                               + ", \"time_last_life_create\": " + std::to_string(c.lastLife) + "}"));
    EXPECT_EQ(Block().lives, c.livesAfter);
    const Strings restores = log->Named("user_live_restore");
    if (c.restored == 0) {
        EXPECT_TRUE(restores.empty());
    } else {
        // However many lives come back, there is one event, with their number in count and the
        // result in total_count.
        EXPECT_EQ(restores, Strings{"{\"count\":" + std::to_string(c.restored) + ",\"id\":\"user_live_restore\","
                                    "\"total_count\":" + std::to_string(c.livesAfter) + "}"});
    }
    EXPECT_EQ(Block().timeToNextLife, c.timeToNextLife);
    EXPECT_EQ(Info().GetTimeToNextLife(), c.timeToNextLife);
    // Another frame at the same time changes nothing.
    log->events.clear();
    Frame();
    EXPECT_EQ(Block().lives, c.livesAfter);
    EXPECT_TRUE(log->Named("user_live_restore").empty());
}

// LongAbsence: 2300 - 1000 = 1300 holds two intervals of 600, so 1 life becomes 3; the start moves
// to 2200 and the next life is 500 away. HugeMaxWithAnInterval: 2000 holds three intervals, and
// the 200 left over leave 400 to wait. With an interval of 0 the lives go straight to the maximum,
// which for the huge one must be a single step rather than one life at a time.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClientInfoLivesTest,
    testing::Values(LivesCase{"NoIntervalRestoresAll", 0, 1, 5, 1900, 2000, 5, 4, 0},
                    LivesCase{"LongAbsenceMovesByWholeIntervals", 600, 1, 5, 1000, 2300, 3, 2, 500},
                    LivesCase{"PartOfAnInterval", 600, 1, 5, 1900, 2000, 1, 0, 500},
                    LivesCase{"AboveMaxStays", 600, 7, 5, 0, 2000, 7, 0, 0},
                    LivesCase{"NegativeLastLifeBecomesNow", 600, 1, 5, -1, 2000, 1, 0, 600},
                    LivesCase{"HugeMaxInOneStep", 0, 0, std::numeric_limits<int32_t>::max(), 0, 2000,
                              std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 0},
                    LivesCase{"HugeMaxWithAnInterval", 600, 0, std::numeric_limits<int32_t>::max(), 0, 2000, 3, 3,
                              400}),
    [](const testing::TestParamInfo<LivesCase>& info) { return info.param.name; });

TEST_F(ClientInfoTest, SpendingFromFullLivesStartsTheTimerNow)
{
    // The stored start of 100 is long past. If spending kept it, 1900 would have gone by at time
    // 2000 and three intervals of 600 would give the life straight back. Leaving the maximum
    // therefore starts a new interval, and the full 600 remain.
    LoadProfile(AnswerWithCash(R"({"life": 5, "max_life": 5, "time_last_life_create": 100})"));
    const CMissionLevelModel level(2);
    EXPECT_TRUE(Info().SpendLife(level, false));
    EXPECT_EQ(Block().lives, 4);
    EXPECT_EQ(log->Named("user_live_spend"), Strings{R"({"count":1,"id":"user_live_spend","total_count":4})"});
    EXPECT_EQ(Info().GetTimeToNextLife(), 600);
    EXPECT_EQ(Queued(), Strings{R"(144 {"mission_id":2})"});
    EXPECT_TRUE(Profile().GetUserData("show_lives_full_window").AsBool());
}

TEST_F(ClientInfoTest, SpendingBelowMaxLeavesTheTimerAlone)
{
    LoadProfile(AnswerWithCash(R"({"life": 3, "max_life": 5, "time_last_life_create": 1900})"));
    EXPECT_TRUE(Info().SpendLife(CMissionLevelModel(2), false));
    EXPECT_EQ(Block().lives, 2);
    // The running interval began at 1900, so 100 of its 600 are over. A restart would show 600
    // here.
    EXPECT_EQ(Info().GetTimeToNextLife(), 500);
}

TEST_F(ClientInfoTest, MissionOneStartsAtZeroLivesAndCostsNone)
{
    // With a maximum of 0 the timer has nothing to restore, so the lives stay at 0 for the whole
    // test.
    LoadProfile(AnswerWithCash(R"({"life": 0, "max_life": 0})"));
    EXPECT_TRUE(Info().CanStartLevel(CMissionLevelModel(1), false));
    EXPECT_TRUE(Info().SpendLife(CMissionLevelModel(1), false));
    EXPECT_EQ(Block().lives, 0);
    EXPECT_TRUE(log->Named("user_live_spend").empty());
    // The start of the mission is still reported, although no life was taken for it.
    EXPECT_EQ(Queued(), Strings{R"(144 {"mission_id":1})"});
}

TEST_F(ClientInfoTest, AtZeroLivesNoMoreLivesIsSentUnlessQuiet)
{
    LoadProfile(AnswerWithCash(R"({"life": 0, "max_life": 0})"));
    const CMissionLevelModel level(2);
    // The second argument silences the event, not the refusal.
    EXPECT_FALSE(Info().SpendLife(level, true));
    EXPECT_FALSE(Info().CanStartLevel(level, true));
    EXPECT_TRUE(log->Named("no_more_lives").empty());
    EXPECT_FALSE(Info().SpendLife(level, false));
    EXPECT_FALSE(Info().CanStartLevel(level, false));
    // HasLives announces the lack as well, which makes the third event after SpendLife and
    // CanStartLevel.
    EXPECT_FALSE(Info().HasLives());
    EXPECT_EQ(log->Named("no_more_lives").size(), 3u);
    EXPECT_EQ(Queued(), Strings{});
    // The lives may go above the maximum of 0, and a single one is enough to start.
    Info().AddLives(1);
    EXPECT_TRUE(Info().HasLives());
    EXPECT_TRUE(Info().CanStartLevel(level, false));
}

TEST_F(ClientInfoTest, GrantingLivesIsToldToTheServer)
{
    LoadProfile(AnswerWithCash(R"({"life": 5, "max_life": 5})"));
    log->events.clear();
    // A grant may pass the maximum: 5 + 2 = 7 with a maximum of 5.
    Info().GrantLives(2);
    Info().AddMaxLives(3);
    EXPECT_EQ(Block().lives, 7);
    EXPECT_EQ(Block().maxLives, 8);
    EXPECT_EQ(log->events, (Strings{R"({"count":2,"id":"user_live_added","total_count":7})",
                                    R"({"count":3,"id":"user_max_live_added","total_count":8})"}));
    // Only the granted lives are queued for the server; raising the maximum is announced by its
    // event alone.
    EXPECT_EQ(Queued(), Strings{R"(142 {"keys":0,"life":2,"promo_real":0})"});
}

TEST_F(ClientInfoTest, TheLivesFullFlagGoesIntoTheLocalProfile)
{
    LoadProfile(AnswerWithCash(R"({"life": 5, "max_life": 5})"));
    // Saving clears the modified mark, so that the check below can blame the flag for setting it
    // again.
    Profile().Save();
    ASSERT_FALSE(Profile().IsModified());
    Info().UpdateLivesFullFlag();
    EXPECT_TRUE(Profile().IsModified());
    // The flag is false while the lives are full and turns true when a life is spent, so it tells
    // whether there is something to wait for.
    EXPECT_EQ(Profile().GetUserData("show_lives_full_window").ToString(), "false");
    Info().SpendLife(CMissionLevelModel(3), false);
    EXPECT_EQ(Profile().GetUserData("show_lives_full_window").ToString(), "true");
}

TEST(ClientInfoBalanceTest, SpendsTheGameBalanceFirst)
{
    struct SCase {
        int game;
        int purchased;
        int amount;
        int gameAfter;
        int purchasedAfter;
    };
    // In the first case 30 takes the 10 game diamonds and 20 of the 50 purchased ones, leaving 30.
    // The last case asks for 30 with just 15 there: both parts stop at zero and do not go
    // negative.
    const SCase cases[] = {{10, 50, 30, 0, 30}, {10, 50, 0, 10, 50}, {40, 50, 30, 10, 50}, {10, 5, 30, 0, 0}};
    for (const SCase& c : cases) {
        CClientInfo::UserProfileInfo block;
        // The balance writes its total into the block through this pointer, so the block is
        // declared first and outlives it.
        CClientInfo::Balance balance(&block);
        balance.game = c.game;
        balance.purchased = c.purchased;
        balance.Spend(c.amount);
        EXPECT_EQ(balance.game, c.gameAfter) << c.amount;
        EXPECT_EQ(balance.purchased, c.purchasedAfter) << c.amount;
        // The parts were set directly, which does not touch the block. A spend of 0 is therefore
        // not used to check the total.
        if (c.amount != 0) {
            EXPECT_EQ(block.diamonds, c.gameAfter + c.purchasedAfter);
        }
    }
}

TEST_F(ClientInfoTest, SplitDiamondCostTakesTheGameBalanceFirst)
{
    LoadProfile();
    // Starting from -1 shows that both results are written, even when one of them is 0.
    int32_t purchased = -1;
    int32_t game = -1;
    ASSERT_TRUE(Info().SplitDiamondCost(30, purchased, game));
    EXPECT_EQ(game, 10);
    EXPECT_EQ(purchased, 20);
    // The split only calculates. The 10 game diamonds are still there after the first call and
    // cover all 4.
    ASSERT_TRUE(Info().SplitDiamondCost(4, purchased, game));
    EXPECT_EQ(game, 4);
    EXPECT_EQ(purchased, 0);
    // One more than the 60 owned in both parts together.
    EXPECT_FALSE(Info().SplitDiamondCost(61, purchased, game));
}

TEST_F(ClientInfoTest, CanAffordTellsTheMissingCount)
{
    LoadProfile();
    log->events.clear();
    EXPECT_TRUE(Info().CanAfford(CClientInfo::kDiamonds, 60, true));
    EXPECT_TRUE(Info().CanAfford(CClientInfo::kStars, 12, true));
    // A currency the section does not know is never a reason to refuse.
    EXPECT_TRUE(Info().CanAfford(7, 1000, true));
    EXPECT_FALSE(Info().CanAfford(CClientInfo::kDiamonds, 75, false));
    EXPECT_EQ(log->events, Strings{});
    EXPECT_FALSE(Info().CanAfford(CClientInfo::kDiamonds, 75, true));
    EXPECT_FALSE(Info().CanAfford(CClientInfo::kStars, 20, true));
    // The count is what is lacking, not the price: 75 - 60 = 15 diamonds and 20 - 12 = 8 stars.
    EXPECT_EQ(log->events,
              (Strings{R"({"count":15,"id":"no_diamonds"})", R"({"count":8,"id":"no_stars"})"}));
}

TEST_F(ClientInfoTest, SpendingAndAddingCurrencyAnnounceTheChange)
{
    LoadProfile();
    log->events.clear();
    EXPECT_TRUE(Info().SpendCurrency(CClientInfo::kDiamonds, 30, true));
    EXPECT_EQ(Info().GetBalance().game, 0);
    EXPECT_EQ(Info().GetBalance().purchased, 30);
    // The last argument picks the part when adding: true puts the 5 into the game part, false puts
    // the 2 into the purchased part. The parts end at 5 and 32.
    EXPECT_TRUE(Info().AddCurrency(CClientInfo::kDiamonds, 5, true));
    EXPECT_TRUE(Info().AddCurrency(CClientInfo::kDiamonds, 2, false));
    EXPECT_TRUE(Info().SpendCurrency(CClientInfo::kStars, 2, true));
    EXPECT_TRUE(Info().AddCurrency(CClientInfo::kStars, 4, false));
    // A refused spend leaves the 12 - 2 + 4 = 14 stars alone and adds no event to the list below.
    EXPECT_FALSE(Info().SpendCurrency(CClientInfo::kStars, 100, false));
    // An unknown currency reports success in both directions but changes no count and announces
    // nothing.
    EXPECT_TRUE(Info().SpendCurrency(5, 100, true));
    EXPECT_TRUE(Info().AddCurrency(5, 100, true));
    EXPECT_EQ(log->events, (Strings{R"({"count":-30,"id":"change_diamonds_count","total_count":30})",
                                    R"({"count":5,"id":"change_diamonds_count","promo":true,"total_count":35})",
                                    R"({"count":2,"id":"change_diamonds_count","promo":false,"total_count":37})",
                                    R"({"id":"change_stars_count","total_count":10})",
                                    R"({"id":"change_stars_count","total_count":14})"}));
    EXPECT_EQ(Info().GetBalance().game, 5);
    EXPECT_EQ(Info().GetBalance().purchased, 32);
    EXPECT_EQ(Block().diamonds, 37);
    EXPECT_EQ(Block().stars, 14);
}

TEST_F(ClientInfoTest, ExchangingDiamondsForStarsUsesTheShopsRate)
{
    Value dictionaries = Value::FromJson(test::kDictionaries);
    Value& constants = dictionaries["constants"];
    // Writing at the index equal to the size appends an entry and keeps the other constants.
    constants[constants.Size()] = Value::FromJson(R"({"key": "exchange_real_stars", "value": 3})");
    server.SetDictionaries(dictionaries);
    LoadProfile();
    ASSERT_EQ(Shop().GetStarExchangeRate(), 3);
    log->events.clear();
    // The argument counts stars, and each costs 3 diamonds: 21 would take 63 of the 60 owned, so 3
    // are lacking and nothing is queued.
    EXPECT_FALSE(Info().ExchangeDiamondsForStars(21));
    EXPECT_EQ(log->events, Strings{R"({"count":3,"id":"no_diamonds"})"});
    EXPECT_EQ(Queued(), Strings{});
    EXPECT_TRUE(Info().ExchangeDiamondsForStars(5));
    // Five stars cost 15 diamonds, so 12 becomes 17 and 60 becomes 45. The command carries the
    // stars and not the price.
    EXPECT_EQ(Block().stars, 17);
    EXPECT_EQ(Block().diamonds, 45);
    EXPECT_EQ(Queued(), Strings{R"(153 {"count":5})"});
}

TEST_F(ClientInfoTest, ExchangingWithoutARateOrAPositiveCountChangesNothing)
{
    LoadProfile();
    log->events.clear();
    // No rate is among these dictionaries; without this refusal the stars would be free.
    EXPECT_FALSE(Info().ExchangeDiamondsForStars(5));
    Shop().SetStarExchangeRate(3);
    EXPECT_FALSE(Info().ExchangeDiamondsForStars(0));
    // A negative count or rate would make the price negative, such as -4 * 3 = -12, and a spend
    // would then hand out diamonds.
    EXPECT_FALSE(Info().ExchangeDiamondsForStars(-4));
    Shop().SetStarExchangeRate(-3);
    EXPECT_FALSE(Info().ExchangeDiamondsForStars(4));
    EXPECT_EQ(Block().stars, 12);
    EXPECT_EQ(Block().diamonds, 60);
    EXPECT_EQ(log->events, Strings{});
    EXPECT_EQ(Queued(), Strings{});
}

// The last day from the server's answer and the state after its bonus is accepted.
struct BonusCase {
    int lastDay;
    const char* event;  // the reward's event, empty for none
    int diamondsAfter;
    int livesAfter;
    int boosterAfter;   // booster 2
    int petAfter;       // pets.config id 6
};

class ClientInfoDailyBonusTest : public test::SectionTest, public testing::WithParamInterface<BonusCase> {};

TEST_P(ClientInfoDailyBonusTest, AcceptingGivesTheRewardOfTheDay)
{
    const BonusCase& c = GetParam();
    // The shop sells booster 2, of which the player owns one; pet 6 is among its animals.
    server.SetDictionaries(DictionariesPlus(R"({"shops": {"accelerators": [{"id": 2, "price": 5}]}})"));
    // Full lives keep the timer quiet, so the log holds the reward's event and nothing else.
    Value answer = Value::FromJson(AnswerWithCash(R"({"life": 5, "max_life": 5})"));
    answer["daily_bonus"]["last_day"] = c.lastDay;
    answer["purchased_items"] = Value::FromJson(R"({"accelerators": [{"dict_id": 2, "count": 1}]})");
    LoadProfile(answer.ToString());
    log->events.clear();
    Info().AcceptDailyBonus();
    EXPECT_TRUE(Info().GetDailyBonusState().accepted);
    // The command carries no day and no reward; it is sent even when the day has no bonus.
    EXPECT_EQ(Queued(), Strings{"124 {}"});
    // The first character tells whether an event is expected: an empty text stands for none.
    EXPECT_EQ(log->events, *c.event ? Strings{c.event} : Strings{});
    EXPECT_EQ(Block().diamonds, c.diamondsAfter);
    EXPECT_EQ(Block().lives, c.livesAfter);
    EXPECT_EQ(Shop().FindBooster(2)->count, c.boosterAfter);
    EXPECT_EQ(Shop().FindAnimal(6)->count, c.petAfter);
}

// The start is 60 diamonds, 5 lives, one booster 2 and no pet 6, and each day changes one of them.
// Day 2 goes above the maximum of 5 lives. Day 3 has type 3, data 2 and count 1, which adds one
// booster 2. Day 9 has no entry: the bonus is still marked accepted, but nothing is given.
INSTANTIATE_TEST_SUITE_P(
    Days, ClientInfoDailyBonusTest,
    testing::Values(
        BonusCase{1, R"({"count":5,"id":"change_diamonds_count","promo":true,"total_count":65})", 65, 5, 1, 0},
        BonusCase{2, R"({"count":2,"id":"user_live_added","total_count":7})", 60, 7, 1, 0},
        BonusCase{3, R"({"building_type":4,"count":1,"dict_id":2,"id":"change_booster_count"})", 60, 5, 2, 0},
        BonusCase{4, R"({"building_type":8,"count":2,"dict_id":6,"id":"change_service_pet_count"})", 60, 5, 1, 2},
        BonusCase{9, "", 60, 5, 1, 0}));

TEST_F(ClientInfoTest, MissionDiamondsAreCollectedIntoTheGameBalance)
{
    LoadProfile();
    Info().CollectMissionDiamonds(4);
    // The amount is the configured crystal drop of 3, added to the 10 game diamonds; the purchased
    // part is not touched.
    EXPECT_EQ(Info().GetBalance().game, 13);
    EXPECT_EQ(Queued(), Strings{R"(154 {"mission_id":4,"real":3})"});
}

TEST_F(ClientInfoTest, TheCrystalDropRollsAgainstItsProbability)
{
    // Seed 7 draws 61 first: 61 / 32767 is about 0.00186.
    const struct {
        int value;
        bool drop;
    } cases[] = {{0, false}, {10000, true}, {18, false}, {19, true}};
    for (const auto& c : cases) {
        server.SetDictionaries(DictionariesWith("drop_crystal_probability", c.value));
        // Without the reset the dictionaries would count as read, and the new probability would
        // never arrive.
        Info().Reset();
        Frame();
        // Seeded again for each case, so that each one rolls the same 61. The constant is in
        // ten-thousandths: 18 means 0.0018, just below the roll of 0.00186, and 19 means 0.0019,
        // just above it. So 10000 drops here and 0 does not.
        platform::crt::srand(7);
        EXPECT_EQ(Info().RollCrystalDrop(), c.drop) << c.value;
    }
}

TEST_F(ClientInfoTest, TheDiscountIsRequestedOnlyWithAUserId)
{
    Frame();
    Info().RequestDiscount();
    EXPECT_EQ(server.GetSentCount(), 0u);
}

TEST_F(ClientInfoTest, TheDiscountEndsAtItsTime)
{
    LoadProfile();
    EXPECT_TRUE(Info().HasActiveDiscount());
    // One before the end leaves 1. At 5000 the discount is over, and at 6000 the time left stays
    // at 0 instead of going negative.
    server.SetServerTime(4999);
    Frame();
    EXPECT_EQ(Info().GetDiscountTimeLeft(), 1);
    server.SetServerTime(5000);
    Frame();
    EXPECT_EQ(Info().GetDiscountTimeLeft(), 0);
    EXPECT_FALSE(Info().HasActiveDiscount());
    server.SetServerTime(6000);
    Frame();
    EXPECT_EQ(Info().GetDiscountTimeLeft(), 0);
}

TEST_F(ClientInfoTest, NoDiscountWithAZeroPercentage)
{
    LoadProfile(AnswerWithCash(R"({"discount": 0})"));
    // The percentage and the time are separate conditions: 3000 are left, but 0 percent is no
    // discount.
    EXPECT_FALSE(Info().HasActiveDiscount());
    EXPECT_EQ(Info().GetDiscountTimeLeft(), 3000);
}

TEST_F(ClientInfoTest, LivesCanBeExpandedUpToTheUpgradeLimit)
{
    LoadProfile(AnswerWithCash(R"({"life": 5, "max_life": 7})"));
    EXPECT_TRUE(Info().CanExpandLives());
    // Reaching the upgrade limit of 8 already closes the offer, so the maximum has to be strictly
    // below it.
    Info().AddMaxLives(1);
    EXPECT_FALSE(Info().CanExpandLives());
}

TEST_F(ClientInfoTest, ResetClearsTheSessionAndKeepsTheRest)
{
    LoadProfile();
    Info().Reset();
    EXPECT_EQ(Block().userId, 0);
    EXPECT_EQ(Block().serverTime, 0);
    EXPECT_EQ(Block().diamonds, 0);
    EXPECT_EQ(Block().stars, 0);
    EXPECT_EQ(Block().lives, 0);
    EXPECT_EQ(Block().maxLives, 0);
    EXPECT_EQ(Block().maxUpgradeLives, 0);
    EXPECT_EQ(Block().timeToNextLife, 0);
    EXPECT_EQ(Info().GetLifeRestoreTime(), 0);
    EXPECT_EQ(Info().GetDailyBonusState().lastDay, 0);
    EXPECT_TRUE(Info().GetDailyBonuses().empty());
    EXPECT_EQ(Info().GetDiscount(), 0);
    EXPECT_FALSE(Info().IsProfileLoaded());
    EXPECT_FALSE(Info().IsShowOffers());
    // Kept until the next answer or constants load.
    EXPECT_EQ(Info().GetBalance().game, 10);
    EXPECT_EQ(Info().GetBalance().purchased, 50);
    EXPECT_TRUE(Info().IsCheatsEnabled());
    EXPECT_EQ(Info().GetCrystalDropAmount(), 3);
    EXPECT_FLOAT_EQ(Info().GetCrystalDropProbability(), 0.25f);
    EXPECT_EQ(Info().GetMaxGrassTutorialLevel(), 5);
    // The section waits for a new login: nothing is requested.
    const size_t before = server.GetSentCount();
    // Flushing brings out whatever the protocol might still hold back, so the unchanged count
    // covers deferred commands too.
    Profile().GetProtocol()->FlushDeferred();
    Frame();
    EXPECT_EQ(server.GetSentCount(), before);
}

} // namespace
} // namespace game
