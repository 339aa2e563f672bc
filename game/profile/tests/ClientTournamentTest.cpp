/*
 * Tests the tournament section of a player's profile, from the tables it loads to the commands it
 * sends. The fixture puts tables and constants on the test server, a profile answer brings the
 * player's run, and helpers move the server clock, answer commands and collect what went out.
 * Commands leave in two ways: immediate ones are recorded by the server and read with SentSince(),
 * the others are taken with Queued(), which empties the queue as it reads it. The leaderboard
 * store is global and decides when rewards can be offered, so it is cleared around each test. The
 * last fixture holds the dictionaries back to test the opposite load order.
 */
#include "ProfileLogTail.h"
#include "SectionTestHost.h"
#include "game/app/ConfigManager.h"
#include "game/app/Events.h"
#include "game/level/LevelModel.h"
#include "game/profile/ClientTournament.h"
#include "game/profile/TournamentLeaderboards.h"
#include "game/profile/TournamentRewards.h"
#include "game/social/SocialManager.h"
#include "game/tournament/CurrentTournamentData.h"
#include "game/tournament/RewardBunch.h"
#include "game/tournament/TournamentInfo.h"
#include "game/tournament/TournamentResult.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace game::profile {
namespace {

using tournament::CRewardBunch;
using Strings = std::vector<std::string>;

// Tournament 2 with its checkpoints 200 and 500, two friends rewards and a place reward;
// tournament 4 twice (the later row counts); rows of tournament 99, which no row
// describes; a roulette whose bonus 4 has three levels, 9 two and 12 one; level-time
// offers out of order.
const char kTournamentTables[] = R"({
  "tournaments": [{"id": 2, "start_money": 100}, {"id": 4, "start_money": 1}, {"id": 4, "start_money": 9}],
  "tournaments_targets": [
    {"id": 1, "tournament_id": 2, "type": 1, "goals": [{"type": 6, "val": 10}]},
    {"id": 2, "tournament_id": 99, "type": 4, "goals": [{"type": 7, "val": 3}]}],
  "tournaments_prizes": [
    {"tournament_id": 2, "type": 1, "score": 200, "prizes": [{"type": 2, "data": 0, "val": 1}, {"type": 6, "data": 0, "val": 0}]},
    {"tournament_id": 2, "type": 1, "score": 500, "prizes": [{"type": 1, "data": 0, "val": 50}]},
    {"tournament_id": 2, "type": 2, "friends_left_behind": 0, "prizes": [{"type": 1, "data": 0, "val": 5}]},
    {"tournament_id": 2, "type": 3, "position_from": 1, "position_to": 10, "prizes": [{"type": 1, "data": 0, "val": 7}]},
    {"tournament_id": 2, "type": 2, "friends_left_behind": 1, "prizes": [{"type": 2, "data": 0, "val": 2}]},
    {"tournament_id": 99, "type": 1, "score": 1, "prizes": [{"type": 1, "data": 0, "val": 1}]}],
  "tournaments_roulette": [
    {"id": 4, "chance": 1, "level": 1, "real": 0, "value": 10}, {"id": 9, "chance": 5, "level": 1, "real": 0, "value": 30},
    {"id": 4, "chance": 7, "level": 2, "real": 5, "value": 20}, {"id": 12, "chance": 5, "level": 1, "real": 0, "value": 2},
    {"id": 4, "chance": 1, "level": 3, "real": 9, "value": 30}, {"id": 9, "chance": 5, "level": 2, "real": 8, "value": 45}],
  "tournaments_time": [{"id": 3, "keys": 30, "time": 15}, {"id": 1, "keys": 10, "time": 5}, {"id": 2, "keys": 20, "time": 10}]
})";

// The figures expected below come from these rows: a paid roll costs 6 and playing at once 4, a
// run lasts 1000 seconds, the pause after it 3600 and the wait after a play 600.
const char kTournamentConstants[] = R"([
  {"key": "tournament_roulette_real", "value": 6}, {"key": "tournament_time", "value": 1000},
  {"key": "tournament_delay", "value": 3600}, {"key": "tournament_start_delay", "value": 600},
  {"key": "tournament_start_real", "value": 4}, {"key": "tournament_scores_cache_lifetime", "value": 120},
  {"key": "tournament_start_level", "value": 2}])";

// Run 7 of tournament 2, its level played at 900, best score 150.
const char kRun[] = R"({"have_tournament": true, "id": 7, "type": 2, "start_time": 5000, "best_score": 150,
  "total_score": 400, "tournament_is_new": 1, "last_play_time": 900, "slots": []})";

// A statistics id can be missing in two ways: bonus 12 is listed without one, and bonus 9 is not
// listed at all.
const char kTournamentConfig[] = R"({"bonus": {"list": [{"id": 4, "statistics_id": "speed"}, {"id": 12}]}})";

// Starts each test with the tables on the server but not yet loaded, and without a run;
// LoadProfile(AnswerWithRun()) brings both in, Frame() only the tables.
class ClientTournamentTest : public test::SectionTest {
protected:
    void SetUp() override
    {
        test::PrimeConfigManager("tournament.config", kTournamentConfig);
        SectionTest::SetUp();
        // The store outlives a test, and a leaderboard left in it would count as received and let
        // a reward be offered too early.
        GetTournamentLeaderboards().Clear();
        server.SetDictionaries(TournamentDictionaries());
    }
    void TearDown() override
    {
        GetTournamentLeaderboards().Clear();
        SectionTest::TearDown();
        // Comes last, after the base has taken down the host, so that the primed configuration
        // does not outlive the test.
        CConfigManager::Release();
    }

    // The fixture's dictionaries with the tournament tables and constants.
    static Value TournamentDictionaries()
    {
        Value dictionaries = DictionariesPlus(kTournamentTables);
        Value& constants = dictionaries["constants"];
        const Value added = Value::FromJson(kTournamentConstants);
        // Writing at index Size() adds one row at the end. The fixture's own constants stay, and
        // for a key given twice the later row counts.
        for (const Value& row : added.AsList())
            constants[constants.Size()] = row;
        return dictionaries;
    }
    // The profile answer with the run's members changed by json (a "tournament" of its own
    // when json has "have_tournament" false), and more members of the answer.
    static std::string AnswerWithRun(const std::string& json = "{}", const std::string& more = "{}")
    {
        // Members of json replace those of the same name in the run, and the rest keep their
        // values: {"last_play_time": 0} changes the last play alone. Members of more go beside
        // "tournament", at the top of the answer.
        Value run = Value::FromJson(kRun);
        const Value changes = Value::FromJson(json);
        for (const auto& [key, value] : changes.AsMap())
            run[key] = value;
        Value answer = Value::FromJson(AnswerPlus(more));
        answer["tournament"] = run;
        return answer.ToString();
    }

    CClientTournament& Section() { return *Profile().GetTournamentClient(); }
    // Only for tests that have loaded a run, since the handle is null without one. Do not keep the
    // reference over a state answer: that puts a new object in place of this one.
    tournament::CCurrentTournamentData& Run() { return *Section().GetCurrentTournament(); }
    int32_t Diamonds() { return Block().diamonds; }
    // The frame does not check the tournament's state by itself, so tests take the sent count
    // after At() and then call CheckState() to see just what that sends.
    void At(int64_t seconds)
    {
        server.SetServerTime(seconds);
        Frame();
    }
    // The immediate commands sent since index, as "<cmd> <data>".
    std::vector<std::string> SentSince(size_t index) const
    {
        // Leaves the server's record as it is, so the same index can be read again, unlike
        // Queued().
        std::vector<std::string> sent;
        for (size_t at = index; at < server.GetSentCount(); ++at) {
            const Value& data = server.GetSent(at).data;
            sent.push_back(std::to_string(data["cmd"].AsInt()) + " " + data["data"].ToString());
        }
        return sent;
    }
    // Answers the last command sent with json and lets a frame pass.
    void AnswerLast(const std::string& json)
    {
        // Fits only when the awaited command is the latest one sent. A failed ASSERT here ends
        // this helper, not the test that called it.
        ASSERT_TRUE(server.Answer(server.GetSentCount() - 1, Value::FromJson(json)));
        Frame();
    }
    // The social manager reads the plug-in's friends: an empty list completes them.
    void FriendsArrive()
    {
        // The order matters: the log-in, then the result event, then the update that is expected
        // to make the friends ready.
        social.loggedIn = true;
        SendEvent(Value::FromJson(R"({"id": "social_friends_info_result", "success": true})"));
        app->GetSocialManager()->Update();
        ASSERT_TRUE(app->GetSocialManager()->IsFriendsInfoReady());
    }
    // The position counts from 0, while places count from 1: position 3 is place 4, and position 0
    // is the first place.
    static std::string LeaderboardAnswer(int32_t id, int32_t position)
    {
        return R"({"id": )" + std::to_string(id) + R"(, "player": {"position": )" + std::to_string(position)
               + R"(, "score": 10}, "list": []})";
    }
    // The slots' roulette ids as a JSON array.
    std::string SlotIds()
    {
        // The drawn ids are random, so the expected command is built from the slots the run really
        // holds after the roll.
        Value ids(Value::ValueTypeArray);
        for (const tournament::TournamentSlot& slot : Run().GetSlots())
            ids[ids.Size()] = slot.type;
        return ids.ToString();
    }
};

// ---- dictionaries ----

TEST_F(ClientTournamentTest, DictionariesFillTheRouletteTournamentsAndOffers)
{
    Frame();
    std::string roulette;
    for (const auto& entry : Section().GetRouletteTable()) {
        roulette += std::to_string(entry.id) + ":" + std::to_string(entry.chance) + "[";
        for (const auto& level : entry.levels)
            roulette += std::to_string(level.level) + "/" + std::to_string(level.real) + " ";
        roulette += "] ";
    }
    // Grouped by id in first-seen order; an entry keeps the chance of its first row.
    EXPECT_EQ(roulette, "4:1[1/0 2/5 3/9 ] 9:5[1/0 2/8 ] 12:5[1/0 ] ");
    ASSERT_NE(Section().FindTournament(4), nullptr);
    // Of the two rows of tournament 4, the later start money of 9 replaces the 1.
    EXPECT_EQ(Section().FindTournament(4)->GetLevel()->startMoney, 9);
    ASSERT_NE(Section().FindTournament(2), nullptr);
    EXPECT_EQ(Section().FindTournament(2)->GetTargets().size(), 1u);
    // Two checkpoints, two friends rewards and one place reward make 5; the sixth prize row
    // belongs to tournament 99 and is dropped with it.
    EXPECT_EQ(Section().FindTournament(2)->GetRewards().size(), 5u);
    EXPECT_EQ(Section().FindTournament(99), nullptr);
    EXPECT_EQ(Section().GetScoresCacheLifetime(), 120);
    // Offers are held by id; past the table the last one serves.
    ASSERT_NE(Section().GetSlot(0), nullptr);
    // The table lists ids 3, 1, 2, and the index counts in order of id, so index 0 is offer 1 with
    // 10 keys.
    EXPECT_EQ(Section().GetSlot(0)->id, 1);
    EXPECT_EQ(Section().GetSlot(0)->keys, 10);
    EXPECT_EQ(Section().GetSlot(1)->id, 2);
    EXPECT_EQ(Section().GetSlot(2)->id, 3);
    EXPECT_EQ(Section().GetSlot(9)->id, 3);
    // A negative index is handled like one past the end and also gives the last offer, not the
    // first.
    EXPECT_EQ(Section().GetSlot(-5)->id, 3);
    // Until the dictionaries come again after a reset there are none.
    Section().Reset();
    EXPECT_EQ(Section().GetSlot(0), nullptr);
    EXPECT_TRUE(Section().GetRouletteTable().empty());
    EXPECT_EQ(Section().FindTournament(2), nullptr);
    Frame();
    EXPECT_NE(Section().GetSlot(0), nullptr);
}

TEST_F(ClientTournamentTest, StatisticsIdsComeFromTheTournamentConfig)
{
    // No frame is needed: these ids are read from the configuration, not from the dictionaries.
    // Both ways of having none give an empty string.
    EXPECT_EQ(GetRouletteStatisticsId(4), "speed");
    EXPECT_EQ(GetRouletteStatisticsId(12), "");
    EXPECT_EQ(GetRouletteStatisticsId(9), "");
}

// ---- times and state ----

TEST_F(ClientTournamentTest, TheNextTournamentComesAfterTheDelayAndTenSeconds)
{
    // Without a run the times are 0 instead of negative or undefined, and 0 seconds left does not
    // mean that the player can play.
    EXPECT_EQ(Section().GetTimeToNextTournament(), 0);
    EXPECT_EQ(Section().GetTimeLeft(), 0);
    EXPECT_EQ(Section().GetStartDelayLeft(), 0);
    EXPECT_FALSE(Section().CanPlay());
    LoadProfile(AnswerWithRun());
    At(5000);
    // 1000 of play, then 3600 + 10 of pause: the ten seconds are counted once.
    EXPECT_EQ(Section().GetTimeToNextTournament(), 4610);
    EXPECT_EQ(Section().GetTimeLeft(), 1000);
    // The last play at 900 and the wait of 600 end at 1500, long before 5000.
    EXPECT_EQ(Section().GetStartDelayLeft(), 0);
    EXPECT_TRUE(Section().CanPlay());
    At(6000);
    EXPECT_EQ(Section().GetTimeLeft(), 0);
    // The play time is over but the pause is not: 5000 + 1000 + 3610 gives 9610, and 6000 of it
    // has passed.
    EXPECT_EQ(Section().GetTimeToNextTournament(), 3610);

    // The expiry is the same sum: 9610 still runs, 9611 drops it and asks at once, though
    // the state was asked for just now.
    At(9600);
    ASSERT_TRUE(Section().RequestState());
    At(9610);
    size_t sent = server.GetSentCount();
    Section().CheckState();
    EXPECT_TRUE(Section().HasTournament());
    EXPECT_EQ(server.GetSentCount(), sent);
    At(9611);
    sent = server.GetSentCount();
    Section().CheckState();
    EXPECT_FALSE(Section().HasTournament());
    EXPECT_EQ(Section().GetCurrentTournament(), nullptr);
    EXPECT_EQ(SentSince(sent), Strings({"7 {\"user_id\":8}"}));
}

TEST_F(ClientTournamentTest, StartDelayCountsFromTheLastPlay)
{
    LoadProfile(AnswerWithRun(R"({"last_play_time": 4800})"));
    At(5000);
    // The wait ends at 4800 + 600 = 5400, which is 400 seconds away.
    EXPECT_EQ(Section().GetStartDelayLeft(), 400);
    EXPECT_FALSE(Section().CanPlay());
    At(5400);
    // At exactly 5400 the wait still holds; play opens one second later.
    EXPECT_FALSE(Section().CanPlay());
    At(5401);
    EXPECT_TRUE(Section().CanPlay());
    EXPECT_EQ(Section().GetStartDelayLeft(), 0);
}

TEST_F(ClientTournamentTest, WithoutATournamentTheStateIsPolledEvery300Seconds)
{
    LoadProfile();
    At(3000);
    size_t sent = server.GetSentCount();
    Section().CheckState();
    EXPECT_EQ(SentSince(sent), Strings({"7 {\"user_id\":8}"}));
    // The request of 3000 was never answered, so the interval counts from the asking. At 3300
    // exactly 300 seconds have passed, which is still too soon.
    for (const int64_t time : {3200, 3300}) {
        At(time);
        sent = server.GetSentCount();
        Section().CheckState();
        EXPECT_EQ(server.GetSentCount(), sent) << time;
    }
    At(3301);
    sent = server.GetSentCount();
    Section().CheckState();
    EXPECT_EQ(SentSince(sent), Strings({"7 {\"user_id\":8}"}));
}

TEST_F(ClientTournamentTest, AnswersWithoutATournamentDropTheRecordAndTheReward)
{
    // Two ways to have no tournament: a "tournament" that says so, and an answer without that
    // member. Both must clear everything.
    const char* answers[] = {R"({"tournament": {"have_tournament": false}})", "{}"};
    for (const char* answer : answers) {
        // Each round first brings back the run and its reward, so the second answer is not tested
        // against a section that is already empty.
        Section().ProcessResponse(
            2, Value(), Value::FromJson(AnswerWithRun(R"({"tournament_reward": {"id": 5, "type": 2, "unclaimed": [1]}})")));
        ASSERT_TRUE(Section().HasTournament());
        ASSERT_EQ(Section().GetPendingReward().historyId, 5);
        Section().ProcessResponse(2, Value(), Value::FromJson(answer));
        EXPECT_FALSE(Section().HasTournament()) << answer;
        EXPECT_EQ(Section().GetCurrentTournament(), nullptr) << answer;
        EXPECT_EQ(Section().GetPendingReward().historyId, 0) << answer;
        EXPECT_TRUE(Section().GetUnclaimedTypes().empty()) << answer;
        EXPECT_FALSE(Section().HasUnclaimedRewards()) << answer;
    }
}

TEST_F(ClientTournamentTest, TheProfileAnswerGivesTheRunThePromoFlagAndAnEvent)
{
    LoadProfile(AnswerWithRun("{}", R"({"flags": {"tournament_promo_show": 1}})"));
    ASSERT_TRUE(Section().HasTournament());
    // The two ids differ: 7 is this run, and its "type" 2 names the tournament in the tables.
    EXPECT_EQ(Run().GetId(), 7);
    ASSERT_NE(Run().GetTournament(), nullptr);
    EXPECT_EQ(Run().GetTournament()->GetId(), 2);
    EXPECT_TRUE(Run().IsNew());
    EXPECT_TRUE(Section().IsPromoShown());
    EXPECT_EQ(log->Named("new tournament available").size(), 1u);
    // This answer has no "flags", and the promo flag falls back to false: it follows the latest
    // profile answer and is not kept from an earlier one.
    Section().ProcessResponse(2, Value(), Value::FromJson(AnswerWithRun()));
    EXPECT_FALSE(Section().IsPromoShown());
    // The same run, still marked new, is announced again with each profile answer.
    EXPECT_EQ(log->Named("new tournament available").size(), 2u);
}

TEST_F(ClientTournamentTest, AHandleKeepsItsRunWhenTheStateBringsAnother)
{
    LoadProfile(AnswerWithRun());
    const std::shared_ptr<tournament::CCurrentTournamentData> held = Section().GetCurrentTournament();
    ASSERT_TRUE(Section().RequestState());
    Value next = Value::FromJson(kRun);
    next["id"] = 8;
    next["best_score"] = 20;
    // The answer to a state request is the run itself, not wrapped in a "tournament" member as in
    // the profile answer.
    AnswerLast(next.ToString());
    // The new state comes in an object of its own; writing it into the old one would change the
    // run under anyone who holds a handle.
    EXPECT_EQ(held->GetId(), 7);
    EXPECT_EQ(held->GetBestScore(), 150);
    ASSERT_NE(Section().GetCurrentTournament(), nullptr);
    EXPECT_EQ(Section().GetCurrentTournament()->GetId(), 8);
    EXPECT_NE(Section().GetCurrentTournament(), held);
    // A reset drops the section's handle, not the holder's.
    Section().Reset();
    EXPECT_EQ(Section().GetCurrentTournament(), nullptr);
    EXPECT_EQ(held->GetId(), 7);
}

TEST_F(ClientTournamentTest, AvailableToALoggedInPlayerPastTheStartLevel)
{
    LoadProfile();
    const LevelInfo* last = Levels().GetLastUnlockedLevel();
    ASSERT_NE(last, nullptr);
    // A level that is unlocked but has no stars does not count as reached, so the one before it
    // does.
    const int32_t reached = last->stars > 0 ? last->missionId : last->missionId - 1;
    EXPECT_FALSE(Section().IsAvailable()) << "not logged in";
    social.loggedIn = true;
    struct Case {
        int32_t startLevel;
        bool available;
    };
    // Reaching the start level itself is enough, one level more is too much, and a start level of
    // 0 lets the player in.
    for (const Case c : {Case{reached, true}, Case{reached + 1, false}, Case{0, true}}) {
        Value dictionaries = TournamentDictionaries();
        Value& constants = dictionaries["constants"];
        // The row is added behind the fixture's own start level of 2, and the later row of a key
        // is the one that counts.
        constants[constants.Size()] = Value::FromJson(R"({"key": "tournament_start_level", "value": )"
                                                      + std::to_string(c.startLevel) + "}");
        server.SetDictionaries(dictionaries);
        // Loads directly, without a frame, so each case replaces the start level of the case
        // before it.
        ASSERT_TRUE(Section().LoadDictionaries());
        EXPECT_EQ(Section().IsAvailable(), c.available) << c.startLevel;
    }
    // With no social service at all, the player is treated as not logged in.
    app->social = nullptr;
    EXPECT_FALSE(Section().IsAvailable());
}

// ---- rewards ----

TEST_F(ClientTournamentTest, ARewardIsOfferedOnceItsLeaderboardsAreIn)
{
    LoadProfile(AnswerWithRun(R"({"tournament_reward": {"id": 5, "type": 2, "unclaimed": [1, 3]}})"));
    size_t sent = server.GetSentCount();
    Frame();
    EXPECT_EQ(server.GetSentCount(), sent) << "no leaderboard before the friends are known";
    FriendsArrive();
    Frame();
    // One request goes out for each unclaimed type, as soon as the friends are known and not
    // before.
    EXPECT_EQ(SentSince(sent), Strings({R"(8 {"id":5,"reward_type":1,"type":3,"user_id":8})",
                                        R"(8 {"id":5,"reward_type":3,"type":3,"user_id":8})"}));
    Frame();
    EXPECT_EQ(server.GetSentCount(), sent + 2) << "asked once";
    EXPECT_FALSE(Section().HasUnclaimedRewards());
    // Only the leaderboard of type 1 arrives. Type 3 still lacks its own, so nothing is offered
    // yet.
    ASSERT_TRUE(server.Answer(sent, Value::FromJson(LeaderboardAnswer(5, 40))));
    Frame();
    EXPECT_FALSE(Section().HasUnclaimedRewards());
    ASSERT_TRUE(server.Answer(sent + 1, Value::FromJson(LeaderboardAnswer(5, 3))));
    Frame();
    EXPECT_TRUE(Section().HasUnclaimedRewards());

    // Type 1 of an earlier run reaches no checkpoint: dismissed; type 3 is place 4.
    const int32_t diamonds = Diamonds();
    const std::shared_ptr<CRewardBunch> bunch = Section().TakeNextReward();
    ASSERT_NE(bunch, nullptr);
    EXPECT_EQ(bunch->GetKind(), 3);
    // Taking the bunch removed only the dismissed type 1; type 3 stays on the list until it is
    // claimed.
    EXPECT_EQ(Section().GetUnclaimedTypes(), std::list<int32_t>({3}));
    EXPECT_EQ(Diamonds(), diamonds) << "nothing granted before the claim";
    EXPECT_EQ(Queued(), Strings({R"(143 {"friends_left_behind":0,"place":0,"tournament_history_id":5,"type":1})"}));
    Section().ClaimReward(bunch);
    // Place 4 lies within the places 1 to 10 of the place reward, which pays 7.
    EXPECT_EQ(Diamonds(), diamonds + 7);
    EXPECT_FALSE(Section().HasUnclaimedRewards());
    EXPECT_EQ(Queued(), Strings({R"(143 {"place":4,"tournament_history_id":5,"type":3})"}));
    // Claimed once only.
    Section().ClaimReward(bunch);
    EXPECT_EQ(Diamonds(), diamonds + 7);
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(Section().TakeNextReward(), nullptr);
}

TEST_F(ClientTournamentTest, ATypeWithoutItsLeaderboardIsSkipped)
{
    LoadProfile(AnswerWithRun(R"({"tournament_reward": {"id": 5, "type": 2, "unclaimed": [1, 3]}})"));
    // Only type 3 gets its leaderboard, so nothing can be said yet about type 1.
    GetTournamentLeaderboards().ApplyAnswer(Value::FromJson(LeaderboardAnswer(5, 0)), 3);
    const std::shared_ptr<CRewardBunch> bunch = Section().TakeNextReward();
    ASSERT_NE(bunch, nullptr);
    EXPECT_EQ(bunch->GetKind(), 3);
    EXPECT_EQ(bunch->GetData().ToString(), R"({"place":1})");
    // Type 1 is passed over but kept for later. Here it must not be dismissed as in the test
    // above, where its leaderboard was present, so no command is queued.
    EXPECT_EQ(Section().GetUnclaimedTypes(), std::list<int32_t>({1, 3}));
    EXPECT_TRUE(Queued().empty());
}

TEST_F(ClientTournamentTest, ANewRewardMarksItsRunsLeaderboardsStale)
{
    LoadProfile();
    CTournamentLeaderboards& store = GetTournamentLeaderboards();
    store.ApplyAnswer(Value::FromJson(LeaderboardAnswer(5, 0)), 2);
    store.ApplyAnswer(Value::FromJson(LeaderboardAnswer(5, 0)), 3);
    // Run 6 is the counter-check: the reward of run 5 must leave its leaderboard alone.
    store.ApplyAnswer(Value::FromJson(LeaderboardAnswer(6, 0)), 3);
    // The reward names type 2 as its tournament, yet the leaderboards of run 5 go stale for both
    // reward types, not just for the number given.
    Section().ProcessResponse(2, Value(), Value::FromJson(AnswerWithRun(R"({"tournament_reward": {"id": 5, "type": 2}})")));
    EXPECT_FALSE(store.IsReceived(5, 2));
    EXPECT_FALSE(store.IsReceived(5, 3));
    EXPECT_TRUE(store.IsReceived(6, 3));
    // Without members, or with id 0, there is no reward.
    for (const char* reward : {R"({})", R"({"id": 0, "type": 2, "unclaimed": [1]})", "7"}) {
        Section().ProcessResponse(7, Value(), Value::FromJson(R"({"have_tournament": false, "tournament_reward": )"
                                                             + std::string(reward) + "}"));
        EXPECT_EQ(Section().GetPendingReward().historyId, 0) << reward;
        EXPECT_TRUE(Section().GetUnclaimedTypes().empty()) << reward;
    }
}

TEST_F(ClientTournamentTest, BunchesHoldEverySatisfiedRewardOfTheirTypeInOrder)
{
    // Loads the tables, from which the run below takes its tournament and rewards.
    Frame();
    tournament::CCurrentTournamentData run;
    run.Load(Value::FromJson(kRun));
    // Lifts the best score from 150 to 600, past the checkpoints at 200 and 500 in one game.
    run.AddGameScore(600);
    tournament::TournamentResult result(run);
    const TournamentRewards& rewards = TournamentRewards::GetInstance();
    // Both checkpoints are passed for the first time.
    std::shared_ptr<CRewardBunch> bunch = rewards.MakeRewardBunch(result, 1);
    ASSERT_NE(bunch, nullptr);
    ASSERT_EQ(bunch->GetPrizeSets().size(), 2u);
    // The prize sets follow the rising checkpoints: the one life of 200 comes first, the 50 of 500
    // last.
    EXPECT_EQ(bunch->GetPrizeSets().front().entries.front().first->val, 1);
    EXPECT_EQ(bunch->GetPrizeSets().back().entries.front().first->val, 50);
    EXPECT_EQ(bunch->GetData().ToString(), R"({"score":600})");
    // Two friends left behind meet both friends rewards, in the tournament's order.
    result.friendsLeftBehind = 2;
    bunch = rewards.MakeRewardBunch(result, 2);
    ASSERT_NE(bunch, nullptr);
    ASSERT_EQ(bunch->GetPrizeSets().size(), 2u);
    // The count asked for is a minimum: 2 friends satisfy both the reward for 0 and the reward for
    // 1.
    EXPECT_EQ(bunch->GetPrizeSets().front().entries.front().first->val, 5);
    EXPECT_EQ(bunch->GetPrizeSets().back().entries.front().first->val, 2);
    EXPECT_EQ(bunch->GetData().ToString(), R"({"friends_left_behind":2})");
    result.friendsLeftBehind = 0;
    // With nobody left behind, the reward that asks for 0 is still met, so there is a bunch with
    // one set and not a null.
    EXPECT_EQ(rewards.MakeRewardBunch(result, 2)->GetPrizeSets().size(), 1u);
    // No place known, a type out of range, no tournament: no bunch.
    EXPECT_EQ(rewards.MakeRewardBunch(result, 3), nullptr);
    for (const int32_t type : {0, 4, -1})
        EXPECT_EQ(rewards.MakeRewardBunch(result, type), nullptr) << type;
    result.tournament = nullptr;
    EXPECT_EQ(rewards.MakeRewardBunch(result, 1), nullptr);
}

// ---- actions ----

TEST_F(ClientTournamentTest, TheFirstRollIsFreeTheNextCostsCrystals)
{
    LoadProfile(AnswerWithRun());
    const int32_t diamonds = Diamonds();
    ASSERT_TRUE(Section().RollRoulette());
    EXPECT_EQ(Run().GetSlots().size(), 3u);
    // The run came with an empty slot list, so this roll fills it at no cost, and the command
    // tells the server that it was free.
    EXPECT_EQ(Queued(), Strings({"129 {\"free\":true,\"id\":7,\"slots\":" + SlotIds() + "}"}));
    EXPECT_EQ(Diamonds(), diamonds);
    EXPECT_TRUE(statistics.calls.empty());
    ASSERT_TRUE(Section().RollRoulette());
    EXPECT_EQ(Queued(), Strings({"129 {\"free\":false,\"id\":7,\"slots\":" + SlotIds() + "}"}));
    // The price is the constant tournament_roulette_real, 6.
    EXPECT_EQ(Diamonds(), diamonds - 6);
    // The game balance of 10 pays it all.
    EXPECT_EQ(statistics.calls, Strings({"respin 0 6"}));
}

TEST_F(ClientTournamentTest, ARollWithNothingToDrawIsRefusedBeforePaying)
{
    LoadProfile(AnswerWithRun(R"({"slots": [{"id": 4, "level": 1, "pos": 0}]})"));
    // Chances of 0 and -3 leave nothing that can be drawn. The table is looked at before any
    // payment, so the player loses neither crystals nor the slot already held.
    Section().SetRouletteTableForTest({{4, 0, {{1, 0, 1}}}, {9, -3, {}}});
    const int32_t diamonds = Diamonds();
    EXPECT_FALSE(Section().RollRoulette());
    EXPECT_EQ(Diamonds(), diamonds);
    EXPECT_TRUE(statistics.calls.empty());
    EXPECT_EQ(Run().GetSlots().size(), 1u);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(ClientTournamentTest, AnUpgradeTakesTheNextLevelsRecord)
{
    // Slot 0 can rise from level 2 to 3, slot 1 is at the highest level its bonus has, and slot 2
    // holds a bonus that the table does not know.
    LoadProfile(AnswerWithRun(R"({"slots": [{"id": 4, "level": 2, "pos": 0}, {"id": 9, "level": 2, "pos": 1},
                                            {"id": 5, "level": 1, "pos": 2}]})"));
    const int32_t diamonds = Diamonds();
    // Has to exist before the upgrade, whose log line it is asked for below.
    const test::CProfileLogTail logTail;
    ASSERT_TRUE(Section().UpgradeSlot(0));
    EXPECT_EQ(Run().GetSlots()[0].level, 3);
    // The price of 9 stands in the row of the level being bought, level 3 of bonus 4, not in that
    // of the present level.
    EXPECT_EQ(Diamonds(), diamonds - 9);
    // Names the bonus by its statistics id, then gives the new level and the real and game parts
    // of the price.
    EXPECT_EQ(statistics.calls, Strings({"upgrade speed 3 0 9"}));
    // Written after the change: slot 0 already shows level 3, the same level as in the command
    // data.
    EXPECT_TRUE(logTail.Contains("[roulette_check][1]: CClientTournament::UpgradeSlot. Tournament id: 7, slots info: "
                                 "size [3] [[[ ind [0], level [3], type [4] ]]]; [[[ ind [1], level [2], type [9] ]]]; "
                                 "[[[ ind [2], level [1], type [5] ]]]; . Command data: "
                                 R"({"dict_id":4,"level":3,"pos":0})"))
        << logTail.Text();
    EXPECT_EQ(Queued(), Strings({R"(128 {"dict_id":4,"level":3,"pos":0})"}));
    // No level 3 of bonus 9, no bonus 5, no level 4 of bonus 4, no such slots.
    for (const int32_t index : {1, 2, 0, 3, -1})
        EXPECT_FALSE(Section().UpgradeSlot(index)) << index;
    // Each refusal comes before the payment, so the balance still shows only the first upgrade.
    EXPECT_EQ(Diamonds(), diamonds - 9);
    EXPECT_EQ(statistics.calls.size(), 1u);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(ClientTournamentTest, PlayNowCostsOnlyAfterAPlay)
{
    // A last play time of 0 stands for a run not played yet. There is no wait to buy off, so the
    // call succeeds without payment, statistics or command.
    LoadProfile(AnswerWithRun(R"({"last_play_time": 0})"));
    const int32_t diamonds = Diamonds();
    EXPECT_TRUE(Section().PlayNow());
    EXPECT_EQ(Diamonds(), diamonds);
    EXPECT_TRUE(statistics.calls.empty());
    EXPECT_TRUE(Queued().empty());
    Run().SetLastPlayTime(1900);
    EXPECT_TRUE(Section().PlayNow());
    // Paying ends the wait by setting the last play back to 0, the value of a run not played yet;
    // a further call would again be free.
    EXPECT_EQ(Run().GetLastPlayTime(), 0);
    EXPECT_EQ(Diamonds(), diamonds - 4);
    EXPECT_EQ(statistics.calls, Strings({"game 0 4"}));
    EXPECT_EQ(Queued(), Strings({R"(131 {"id":7})"}));
}

TEST_F(ClientTournamentTest, AScorePastACheckpointGrantsItsPrizesAndReportsThem)
{
    LoadProfile(AnswerWithRun(R"({"slots": [{"id": 4, "level": 1, "pos": 0}]})"));
    const int32_t lives = Block().lives;
    GetTournamentLeaderboards().ApplyAnswer(Value::FromJson(LeaderboardAnswer(7, 2)), 3);
    size_t sent = server.GetSentCount();
    // From a best of 150, the score of 300 passes the checkpoint at 200 but not the one at 500.
    const std::shared_ptr<CRewardBunch> bunch = Section().SubmitScore(300, 60);
    ASSERT_NE(bunch, nullptr);
    EXPECT_EQ(bunch->GetKind(), 1);
    // The checkpoint's life is granted by SubmitScore() itself; the returned bunch must not be
    // paid out again.
    EXPECT_EQ(Block().lives, lives + 1);
    // The slots serve one game only and are gone once its score is in.
    EXPECT_TRUE(Run().GetSlots().empty());
    EXPECT_EQ(Run().GetBestScore(), 300);
    EXPECT_FALSE(GetTournamentLeaderboards().IsReceived(7, 3)) << "the run's scores changed";
    // The checkpoint's result and its sticker array come first; the game's score wins.
    EXPECT_EQ(SentSince(sent), Strings({R"(17 {"duration":60,"id":7,"score":300,"stickers":[],"user_id":8})"}));

    // Below the best nothing is reached, and nothing but the game goes out.
    sent = server.GetSentCount();
    // 250 is above the checkpoint at 200, but the best of 300 had already passed it, so the prize
    // is not given twice.
    EXPECT_EQ(Section().SubmitScore(250, 40), nullptr);
    EXPECT_EQ(Block().lives, lives + 1);
    EXPECT_EQ(SentSince(sent), Strings({R"(17 {"duration":40,"id":7,"score":250,"user_id":8})"}));
    // The total adds up each game, whether or not it beats the best: 400 + 300 + 250.
    EXPECT_EQ(Run().GetTotalScore(), 950);
}

TEST_F(ClientTournamentTest, SeenMarksGoToTheServer)
{
    LoadProfile(AnswerWithRun());
    // The argument chooses the mark: 2 is the promo and 1 the run's "new" mark, each with a
    // command of its own. Other values do nothing.
    Section().SendTournamentSeen(2);
    EXPECT_TRUE(Section().IsPromoShown());
    EXPECT_EQ(Queued(), Strings({"134 {}"}));
    Section().SendTournamentSeen(3);
    Section().SendTournamentSeen(0);
    EXPECT_TRUE(Queued().empty());
    ASSERT_TRUE(Run().IsNew());
    Section().SendTournamentSeen(1);
    // Only this call touches the run; marking the promo above left it new.
    EXPECT_FALSE(Run().IsNew());
    EXPECT_EQ(Queued(), Strings({R"(133 {"id":7})"}));
}

TEST_F(ClientTournamentTest, LevelTimeAndTheLevelStart)
{
    LoadProfile(AnswerWithRun());
    const int32_t diamonds = Diamonds();
    CMissionLevelModel level(1);
    EXPECT_FALSE(Section().StartLevel(level)) << "no slots rolled";
    ASSERT_TRUE(Section().RollRoulette());
    // Drops the command of the free roll, so the last check sees just those of the level start and
    // the time purchase.
    Queued();
    level.SetDiscount({LevelDiscount::kBooster, 3, 0.25f});
    At(2500);
    ASSERT_TRUE(Section().StartLevel(level));
    // The start is stamped with the server's time, from which the wait for the next play is
    // counted.
    EXPECT_EQ(Run().GetLastPlayTime(), 2500);
    ASSERT_NE(Section().GetSlot(1), nullptr);
    ASSERT_TRUE(Section().BuyLevelTime(*Section().GetSlot(1)));
    // The offer at index 1 has id 2 and costs 20 keys. The roll was free, so this is the whole
    // difference in the balance.
    EXPECT_EQ(Diamonds(), diamonds - 20);
    // The game balance of 10 covers half of the 20, and real money pays the other 10.
    EXPECT_EQ(statistics.calls, Strings({"time_step 2 10 10"}));
    EXPECT_EQ(Queued(), Strings({R"(159 {"building_type":4,"dict_id":3,"id":7,"type":2})", R"(161 {"id":2})"}));
}

TEST_F(ClientTournamentTest, AShortBalanceChangesNothing)
{
    // The balance is 1 + 2 = 3, below the price of each action: 6 for a roll, 5 for level 2 of
    // bonus 4, 4 for playing at once and 10 for the first offer. The slots are there so that the
    // roll is not a free one.
    LoadProfile(AnswerWithRun(R"({"slots": [{"id": 4, "level": 1, "pos": 0}, {"id": 9, "level": 1, "pos": 1}]})",
                              R"({"cash": {"stars": 12, "life": 3, "max_life": 5, "time_last_life_create": 1000,
                                           "real_game": 1, "real_money": 2}})"));
    const std::string slots = Run().DescribeSlots();
    // Taken before the actions, so shortages announced earlier do not count.
    const size_t events = log->Named("no_diamonds").size();
    EXPECT_FALSE(Section().RollRoulette());
    EXPECT_FALSE(Section().UpgradeSlot(0));
    EXPECT_FALSE(Section().PlayNow());
    ASSERT_NE(Section().GetSlot(0), nullptr);
    EXPECT_FALSE(Section().BuyLevelTime(*Section().GetSlot(0)));
    EXPECT_EQ(Run().DescribeSlots(), slots);
    // PlayNow() sets this time back only once it has been paid, so the wait stays as it was.
    EXPECT_EQ(Run().GetLastPlayTime(), 900);
    EXPECT_EQ(Diamonds(), 3);
    EXPECT_TRUE(statistics.calls.empty());
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(log->Named("no_diamonds").size(), events + 4) << "each shortage is announced";
}

TEST_F(ClientTournamentTest, WithoutARunTheActionsDoNothing)
{
    // The tables are loaded but the answer has no run, so it is the missing run that stops each
    // action.
    LoadProfile();
    const size_t sent = server.GetSentCount();
    CMissionLevelModel level(1);
    EXPECT_FALSE(Section().PlayNow());
    EXPECT_EQ(Section().SubmitScore(900, 10), nullptr);
    EXPECT_FALSE(Section().RollRoulette());
    EXPECT_FALSE(Section().UpgradeSlot(0));
    EXPECT_FALSE(Section().StartLevel(level));
    Section().SendTournamentSeen(1);
    // Checks both ways out, the immediate commands here and the queue below.
    EXPECT_EQ(server.GetSentCount(), sent);
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(statistics.calls.empty());
}

// ---- load order ----

class ClientTournamentLoadOrderTest : public ClientTournamentTest {
protected:
    void SetUp() override
    {
        ClientTournamentTest::SetUp();
        // Replaces the tables that the base fixture has just set. No frame has run in between, so
        // none of them was loaded.
        server.SetDictionaries(Value());
    }
};

TEST_F(ClientTournamentLoadOrderTest, TheProfileBeforeTheDictionariesKeepsTheRun)
{
    LoadProfile(AnswerWithRun(R"({"tournament_reward": {"id": 5, "type": 2, "unclaimed": [1]}})",
                              R"({"flags": {"tournament_promo_show": 1}})"));
    ASSERT_TRUE(Section().HasTournament());
    // The run is kept with its tournament still unresolved, so code that reads GetTournament() has
    // to expect null.
    EXPECT_EQ(Run().GetTournament(), nullptr);
    // The leaderboard is in, which leaves the tables as the only thing the reward still waits for.
    GetTournamentLeaderboards().ApplyAnswer(Value::FromJson(LeaderboardAnswer(5, 0)), 1);
    // The reward's tournament is not known yet: nothing is dismissed.
    EXPECT_EQ(Section().TakeNextReward(), nullptr);
    EXPECT_EQ(Section().GetUnclaimedTypes(), std::list<int32_t>({1}));
    EXPECT_TRUE(Queued().empty());

    server.SetDictionaries(TournamentDictionaries());
    Frame();
    EXPECT_TRUE(Section().HasTournament());
    EXPECT_TRUE(Section().IsPromoShown());
    ASSERT_NE(Section().GetCurrentTournament(), nullptr);
    // Loading the tables connects the run already held to its tournament; no second profile answer
    // is needed.
    ASSERT_NE(Run().GetTournament(), nullptr);
    EXPECT_EQ(Run().GetTournament()->GetId(), 2);
    // Start, play time and pause with its ten extra seconds, less the current time; the constants
    // arrived with the tables.
    EXPECT_EQ(Section().GetTimeToNextTournament(), 5000 + 1000 + 3610 - kNow);
    // Now the earlier run's checkpoint is known to be missed.
    EXPECT_EQ(Section().TakeNextReward(), nullptr);
    EXPECT_EQ(Queued(), Strings({R"(143 {"friends_left_behind":0,"place":0,"tournament_history_id":5,"type":1})"}));
    EXPECT_FALSE(Section().HasUnclaimedRewards());
}

} // namespace
} // namespace game::profile
