// The social manager's requests to friends over the real profile: the recipients chosen
// within the daily limits, the messages sent through the plug-in, the results written into
// the friends' records and the social section, the commands queued and the callbacks.
#include "game/social/SocialManager.h"

#include "game/app/ConfigManager.h"
#include "game/app/Events.h"
#include "game/profile/tests/SectionTestHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;
using Answer = test::CScriptedSocial::Answer;
using SendAnswer = test::CScriptedSocial::SendAnswer;
using SocialInfoList = CSocialManager::SocialInfoList;

// Five friends a-e with the game ids 1-5; c has not got the game.
const char kRequestFriends[] = R"([
  {"user_id": "a", "game_id": 1, "game_install": true}, {"user_id": "b", "game_id": 2, "game_install": true},
  {"user_id": "c", "game_id": 3, "game_install": false}, {"user_id": "d", "game_id": 4, "game_install": true},
  {"user_id": "e", "game_id": 5, "game_install": true}])";

// Names of result events for the tests that send a result by hand with Result() instead of through
// social.Update().
const char kAskLife[] = "social_send_ask_life_message_result";
const char kGiftLife[] = "social_send_gift_life_message_result";

// Brings the manager to a logged-in session on the network "xj" with five friends and daily limits
// of 5. A test scripts the plug-in's answers, makes a request, hands out the results with
// Deliver() and then compares the messages sent, the commands queued and the callbacks.
class SocialRequestsTest : public test::SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        ASSERT_EQ(GetProjectConfig("misc.config").GetType(), Value::ValueTypeObject) << "misc.config is read";
        Value& config = GetProjectConfig("misc.config")["config"];
        // The tests write their flags into the configuration itself, so an existing value is kept
        // for TearDown. If m_savedQuota stays null there was none, and TearDown removes the key.
        if (config.HasKey("check_gift_daily_quota"))
            m_savedQuota = std::make_unique<Value>(config["check_gift_daily_quota"]);
        Value dictionaries = Value::FromJson(test::kDictionaries);
        for (const char* key : {"max_gift_day", "max_invites_day", "max_key_request_day", "max_ask_live_request_day"}) {
            Value constant(Value::ValueTypeObject);
            constant["key"] = key;
            constant["value"] = 5;
            // Writing at the index equal to the current size appends, so each of the four limits
            // gets an entry of its own behind the existing constants.
            dictionaries["constants"][dictionaries["constants"].Size()] = constant;
        }
        // Dictionaries, user info and friends are all set before the profile is loaded and the
        // login made, since those steps read them.
        server.SetDictionaries(dictionaries);
        social.network = "xj";
        social.userInfo = Value::FromJson(R"({"user_id": "me", "nickname": "Ann"})");
        social.friendsInfo = Value::FromJson(kRequestFriends);
        SetQuota(R"({"ask_key": true, "ask_live": true, "give_live": false, "invite": true, "give_present": true})");
        LoadProfile();
        ASSERT_TRUE(Manager().Login(false));
        // Three results arrive one per update: the login, the user data and the friends. Fewer
        // updates would leave the friends list empty.
        for (int result = 0; result < 3; ++result)
            social.Update();
        Manager().Update();
        ASSERT_EQ(Manager().GetNetworkFriends().size(), 5u);
        // Drops whatever loading and login queued, so each test starts with an empty queue.
        Queued();
    }
    void TearDown() override
    {
        Value& config = GetProjectConfig("misc.config")["config"];
        if (m_savedQuota)
            config["check_gift_daily_quota"] = *m_savedQuota;
        else if (config.GetType() == Value::ValueTypeObject)
            config.RemoveKey("check_gift_daily_quota");
        SectionTest::TearDown();
    }

    CSocialManager& Manager() { return *app->GetSocialManager(); }
    // The quota flags of the network "xj"; the manager reads them once.
    static void SetQuota(const std::string& json)
    {
        // Replaces the whole entry, so a flag left out of the JSON is absent and reads as false. A
        // test that wants other flags must call this before the first request that reads them.
        GetProjectConfig("misc.config")["config"]["check_gift_daily_quota"] = Value::FromJson("{\"xj\": " + json + "}");
    }
    // The friends of those user ids, in the order given.
    SocialInfoList Pick(const Strings& ids)
    {
        SocialInfoList list;
        for (const std::string& id : ids) {
            // FindUserIndex counts from 1 and gives no positive number for an unknown id. Friend
            // "a" at index 1 is element 0; an unknown id becomes a null entry, so the list keeps
            // its length and order.
            const int index = FindUserIndex(Manager().GetNetworkFriends(), id);
            list.push_back(index > 0 ? Manager().GetNetworkFriends()[index - 1] : nullptr);
        }
        return list;
    }
    // The id must be one of the five friends, as an unknown one gives a null entry. The reference
    // stays good after the picked list is gone because the manager's own list still holds the
    // record.
    const Value& Info(const std::string& id) { return Pick({id}).front()->info; }
    // A callback that records "<success> <code>".
    CSocialManager::SocialCallback Record()
    {
        return [this](bool success, int32_t code) {
            callbacks.push_back((success ? "true " : "false ") + std::to_string(code));
        };
    }
    // Hands out every queued result, one per frame; how many there were.
    int Deliver()
    {
        int count = 0;
        // The queue is checked before each update, so results added by a handler along the way are
        // delivered and counted too.
        while (social.QueuedResults() > 0) {
            social.Update();
            ++count;
        }
        return count;
    }
    // A result event as the plug-in sends it.
    static void Result(const std::string& name, bool success, int32_t code, const std::string& friendId)
    {
        Value event = MakeEvent(name);
        event["success"] = success;
        // Without "friend_id" the manager has to match the result to its requests by the order of
        // sending.
        event["code"] = code;
        if (!friendId.empty())
            event["friend_id"] = friendId;
        SendEvent(event);
    }
    // Answers for single sends, used up in sending order. The second value is the code that the
    // result carries, so {Failed, 4} reaches the callback as "false 4".
    void Script(const std::string& call, std::vector<SendAnswer> answers)
    {
        social.sendAnswers[call] = {answers.begin(), answers.end()};
    }
    size_t LoginNeeded() const { return log->Named("social_error_login_needed").size(); }
    int32_t Now() { return static_cast<int32_t>(Block().serverTime); }

    Strings callbacks;

private:
    std::unique_ptr<Value> m_savedQuota;
};

TEST_F(SocialRequestsTest, NotLoggedInSendsNothingAndNeverCallsBack)
{
    // The manager's own state is still logged in; the plug-in's flag alone stops the requests. The
    // callback is not run even with a failure, so a caller must not wait for it.
    social.loggedIn = false;
    Manager().AskLives(Pick({"a", "b"}), Record());
    Manager().GiveLives(Pick({"a"}), Record());
    EXPECT_TRUE(social.sent.empty());
    EXPECT_TRUE(callbacks.empty());
}

TEST_F(SocialRequestsTest, AskLivesAsksOnlyWithinTodaysLimit)
{
    // Uses up 3 of today's 5 asks. Of the five friends just 2 can still be asked, which are "a"
    // and "b" by their order in the list.
    ASSERT_TRUE(SocialSection().SendAskLives({7, 8, 9}));
    Queued();
    social.answers["SendAskLifeMessage"] = Answer::Success;
    Manager().AskLives(Pick({"a", "b", "c", "d", "e"}), Record());
    EXPECT_EQ(social.sent, (Strings{"SendAskLifeMessage a", "SendAskLifeMessage b"}));
    EXPECT_EQ(Deliver(), 2);
    EXPECT_EQ(Info("a")["last_heart_ask_time"].AsInt(), Now());
    EXPECT_EQ(Info("b")["last_heart_ask_time"].AsInt(), Now());
    EXPECT_EQ(Info("c")["last_heart_ask_time"].AsInt(), 0);
    // One command carries the game ids of both recipients, unlike the gifts of lives, which queue
    // one command per friend.
    EXPECT_EQ(Queued(), Strings{"148 {\"fid\":[1,2]}"});
    EXPECT_EQ(callbacks, Strings{"true 0"});
}

TEST_F(SocialRequestsTest, WithoutTheQuotaEveryFriendIsAsked)
{
    // Must come before the first AskLives, while the flag is unread. The same 3 asks are then used
    // up, yet all five friends are asked, including "c" without the game.
    SetQuota(R"({"ask_live": false})");
    ASSERT_TRUE(SocialSection().SendAskLives({7, 8, 9}));
    Queued();
    Manager().AskLives(Pick({"a", "b", "c", "d", "e"}), Record());
    EXPECT_EQ(social.CallCount("SendAskLifeMessage"), 5);
}

TEST_F(SocialRequestsTest, AskKeysAtTheLimitCallsBackOutOfLimit)
{
    // Five helpers reach the limit of 5. The request then has nobody left to ask, so the callback
    // gets code 3 inside the call and no message is sent.
    for (int32_t id = 11; id <= 15; ++id)
        SocialSection().AddBlockerHelper(id);
    Manager().AskKeys(Pick({"a", "b"}), 2, Record());
    EXPECT_EQ(callbacks, Strings{"false 3"});
    EXPECT_TRUE(social.sent.empty());
}

TEST_F(SocialRequestsTest, EachTypeReadsItsOwnQuota)
{
    SetQuota(R"({"ask_key": true, "invite": false})");
    EXPECT_TRUE(CheckGiftDailyQuota("ask_key"));
    EXPECT_FALSE(CheckGiftDailyQuota("invite"));
    // Missing from the JSON above, and a missing flag counts as false.
    EXPECT_FALSE(CheckGiftDailyQuota("give_present"));
    // Read once per type for the run.
    SetQuota(R"({"ask_key": false, "invite": true})");
    EXPECT_TRUE(CheckGiftDailyQuota("ask_key"));
    EXPECT_FALSE(CheckGiftDailyQuota("invite"));
}

TEST_F(SocialRequestsTest, CollectingSkipsEmptyEntriesAndStopsAtTheCount)
{
    std::vector<int32_t> gameIds;
    Strings userIds;
    SocialInfoList list = Pick({"a", "b", "c"});
    // The list is now a, null, b, c. The null entry is passed over without using up the count, so
    // a count of 2 still collects "a" and "b" and stops before "c".
    list.insert(list.begin() + 1, nullptr);
    EXPECT_EQ(CollectSocialRecipients("ask_live", 2, list, gameIds, userIds), 0);
    EXPECT_EQ(gameIds, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(userIds, (Strings{"a", "b"}));
    // Emptied so that the check after the next call cannot see ids from this one.
    gameIds.clear();
    userIds.clear();
    EXPECT_EQ(CollectSocialRecipients("ask_live", 0, list, gameIds, userIds), 0);
    EXPECT_TRUE(gameIds.empty()) << "a count of 0 picks nobody";
}

TEST_F(SocialRequestsTest, TheCompletionRunsWithTheFirstSuccessAfterTheLastResult)
{
    // Answers for a, b and c in that order. After two of the three results the callback is still
    // waiting; the third releases it with "true 0" from b, the first success, and not with a's
    // failure code 2.
    Script("SendGiftLifeMessage", {{Answer::Failed, 2}, {Answer::Success, 0}, {Answer::Success, 0}});
    Manager().GiveLives(Pick({"a", "b", "c"}), Record());
    social.Update();
    social.Update();
    EXPECT_TRUE(callbacks.empty());
    EXPECT_EQ(Info("a")["last_heart_sent_time"].AsInt(), 0) << "a failure changes nothing";
    EXPECT_EQ(Info("b")["last_heart_sent_time"].AsInt(), Now());
    social.Update();
    EXPECT_EQ(callbacks, Strings{"true 0"});
    // The commands wait for the last result too, and a's is among them although its send failed
    // and its record was left unchanged.
    EXPECT_EQ(Queued(), (Strings{"150 {\"fid\":1}", "150 {\"fid\":2}", "150 {\"fid\":3}"}));
}

TEST_F(SocialRequestsTest, LoginNeededFailuresRaiseTheErrorAndRecordNothing)
{
    social.answers["SendGiftLifeMessage"] = Answer::LoginNeeded;
    Manager().GiveLives(Pick({"a", "b"}), Record());
    Deliver();
    // Two friends give one event each and the completion adds one more. In this case no command is
    // queued and the callback does not run, so the event is all that the game hears.
    EXPECT_EQ(LoginNeeded(), 3u) << "each hook and the completion";
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(callbacks.empty());
}

TEST_F(SocialRequestsTest, AFinalFailureOfAnotherCodeIsRecordedAndReported)
{
    // The single recipient fails, so there is no success to report and the callback gets this
    // failure's code. The command is queued all the same, unlike after a login-needed failure.
    Script("SendGiftLifeMessage", {{Answer::Failed, 4}});
    Manager().GiveLives(Pick({"a"}), Record());
    Deliver();
    EXPECT_EQ(Queued(), Strings{"150 {\"fid\":1}"});
    EXPECT_EQ(callbacks, Strings{"false 4"});
}

TEST_F(SocialRequestsTest, AnInvitationIsRecordedByItsResult)
{
    social.answers["SendInviteMessage"] = Answer::Success;
    Manager().InviteFriends(Pick({"a"}), Record());
    Deliver();
    // Invitations name the friend by the plug-in's user id "a", where the gifts of lives use the
    // game id 1.
    EXPECT_EQ(Queued(), Strings{"151 {\"friendid\":\"a\"}"});
    EXPECT_EQ(Info("a")["invite_status"].AsInt(), 1);
    EXPECT_EQ(callbacks, Strings{"true 0"});
}

TEST_F(SocialRequestsTest, AskKeysCountsTheHelpersAndRecordsThem)
{
    social.answers["SendAskKeyMessage"] = Answer::Success;
    Manager().AskKeys(Pick({"a", "b"}), 2, Record());
    Deliver();
    // Helpers are kept by game id, so friends "a" and "b" are found as 1 and 2.
    EXPECT_TRUE(SocialSection().IsBlockerHelper(1));
    EXPECT_TRUE(SocialSection().IsBlockerHelper(2));
    EXPECT_EQ(SocialSection().GetKeyRequestsCount(), 2);
    // The blocker id is the 2 passed to AskKeys; both friends go into one command.
    EXPECT_EQ(Queued(), Strings{"157 {\"blocker_id\":2,\"user_id\":[1,2]}"});
    EXPECT_EQ(callbacks, Strings{"true 0"});
}

TEST_F(SocialRequestsTest, PresentsGoToPlayersAndInvitationsToTheOthers)
{
    social.answers["SendGiftPresentMessage"] = Answer::Success;
    social.answers["SendInviteMessage"] = Answer::Success;
    Manager().GivePresents(Pick({"a", "c"}), Record());
    // "c" has not got the game and gets an invitation instead of a present. The invitations go out
    // first, although "a" stands first in the list.
    EXPECT_EQ(social.sent, (Strings{"SendInviteMessage c", "SendGiftPresentMessage a"}));
    EXPECT_EQ(Deliver(), 2);
    EXPECT_EQ(SocialSection().GetPresentsCount(), 2) << "one for each successful result";
    EXPECT_EQ(Info("a")["last_present_sent_time"].AsInt(), Now());
    // An invitation sent in place of a present is dated like one and uses up one of the day's
    // presents as well.
    EXPECT_EQ(Info("c")["last_present_sent_time"].AsInt(), Now());
    // Here the friends stand in the order picked, not in the order sent.
    EXPECT_EQ(Queued(), Strings{"165 {\"user_ids\":[\"a\",\"c\"]}"});
    EXPECT_EQ(callbacks, Strings{"true 0"});
}

TEST_F(SocialRequestsTest, NoPresentLeftTodayCallsBackOutOfLimit)
{
    // Five presents use up the day's limit of 5, so the callback gets code 3 before anything is
    // sent.
    for (int sent = 0; sent < 5; ++sent)
        SocialSection().AddPresentSent();
    Manager().GivePresents(Pick({"a"}), Record());
    EXPECT_EQ(callbacks, Strings{"false 3"});
    EXPECT_TRUE(social.sent.empty());
}

TEST_F(SocialRequestsTest, GiftsWithoutKeysCompleteOnTheLivesAlone)
{
    social.answers["SendGiftLifeMessage"] = Answer::Success;
    // With an empty key list there is no key result to wait for, and the completion must follow
    // from the one life result.
    Manager().GiftLivesAndKeys(Pick({"a"}), {}, Record());
    Deliver();
    EXPECT_EQ(callbacks, Strings{"true 0"});
    // This request queues its lives under command 149, where GiveLives uses 150.
    EXPECT_EQ(Queued(), Strings{"149 {\"fid\":1}"});
}

TEST_F(SocialRequestsTest, KeyGiftsAreRecordedWithTheirBlocker)
{
    social.answers["SendGiftKeyMessage"] = Answer::Success;
    // Each key gift pairs a friend with a blocker id. Friend "b" has the game id 2 as well, so the
    // two equal numbers in the command below mean different things.
    Manager().GiftLivesAndKeys({}, {{Pick({"b"}).front(), 2}}, Record());
    Deliver();
    EXPECT_EQ(callbacks, Strings{"true 0"});
    EXPECT_EQ(Queued(), Strings{"155 {\"blocker_id\":2,\"user_id\":2}"});
}

TEST_F(SocialRequestsTest, ARefusedSendCountsAsAFailureOfItsRecipient)
{
    // The refusal of b's send counts at once, while GiveLives is still running. The request then
    // waits for a's result, the single one queued, and completes as a success with it.
    Script("SendGiftLifeMessage", {{Answer::Success, 0}, {Answer::Refused, 0}});
    Manager().GiveLives(Pick({"a", "b"}), Record());
    EXPECT_TRUE(callbacks.empty());
    EXPECT_EQ(Deliver(), 1);
    EXPECT_EQ(callbacks, Strings{"true 0"}) << "with a's result";
    EXPECT_EQ(Queued(), Strings{"150 {\"fid\":1}"}) << "only the taken send";
}

TEST_F(SocialRequestsTest, GiftsWhoseEverySendIsRefusedCallBackOnce)
{
    // No answer is scripted, so both sends are refused. The lives and the keys each end without a
    // result, yet the callback runs once, before the call returns.
    Manager().GiftLivesAndKeys(Pick({"a"}), {{Pick({"b"}).front(), 2}}, Record());
    EXPECT_EQ(callbacks, Strings{"false 0"});
    EXPECT_TRUE(Queued().empty());
    // The handlers are gone: a late result reaches nobody.
    Result(kGiftLife, true, 0, "a");
    Result("social_send_gift_key_message_result", true, 0, "b");
    EXPECT_EQ(callbacks, Strings{"false 0"});
    EXPECT_TRUE(Queued().empty());
}

TEST_F(SocialRequestsTest, ARequestOfRefusedSendsLeavesTheNextOneWhole)
{
    // Both sends are refused and the request ends within the call. Nothing of it may stay behind:
    // the next request must list its friends 1 and 2 once and run its own callback once.
    Manager().AskLives(Pick({"a", "b"}), Record());
    EXPECT_EQ(callbacks, Strings{"false 0"});
    EXPECT_TRUE(Queued().empty());
    social.answers["SendAskLifeMessage"] = Answer::Success;
    Manager().AskLives(Pick({"a", "b"}), Record());
    Deliver();
    EXPECT_EQ(callbacks, (Strings{"false 0", "true 0"}));
    EXPECT_EQ(Queued(), Strings{"148 {\"fid\":[1,2]}"});
}

TEST_F(SocialRequestsTest, OnlyTheFirstBragBeforeAResetRegistersAHandler)
{
    social.answers["SendBragMessage"] = Answer::Success;
    Manager().SendBrag(*Pick({"a"}).front(), 40, [this](bool ok, int32_t code) {
        callbacks.push_back("first " + std::to_string(ok) + " " + std::to_string(code));
    });
    // The first brag's handler is still waiting, so this one gets none. Its message is sent and
    // its result delivered, but its callback is never run.
    Manager().SendBrag(*Pick({"b"}).front(), 41, [this](bool ok, int32_t code) {
        callbacks.push_back("second " + std::to_string(ok) + " " + std::to_string(code));
    });
    EXPECT_EQ(social.sent, (Strings{"SendBragMessage a 40", "SendBragMessage b 41"}));
    EXPECT_EQ(Deliver(), 2);
    EXPECT_EQ(callbacks, Strings{"first 1 0"}) << "the once handler took the first result only";
    social.answers["SendBragMessage"] = Answer::Refused;
    // A refusal is reported within the call, to the callback of the brag that was refused.
    Manager().SendBrag(*Pick({"c"}).front(), 42, [this](bool ok, int32_t code) {
        callbacks.push_back("third " + std::to_string(ok) + " " + std::to_string(code));
    });
    EXPECT_EQ(callbacks, (Strings{"first 1 0", "third 0 0"}));
}

TEST_F(SocialRequestsTest, ARefusedBragGivesItsHandlerUp)
{
    Manager().SendBrag(*Pick({"a"}).front(), 40, Record());
    EXPECT_EQ(callbacks, Strings{"false 0"});
    // Sent by hand as a late result. If the refused call had left its handler behind, its callback
    // would run a second time here.
    Result("social_send_brag_message_result", true, 0, "a");
    EXPECT_EQ(callbacks, Strings{"false 0"}) << "no handler holds the refused call's callback";
    social.answers["SendBragMessage"] = Answer::Success;
    // The refused brag does not block the next one, which registers its own handler and completes
    // by its own result.
    Manager().SendBrag(*Pick({"a"}).front(), 40, Record());
    Deliver();
    EXPECT_EQ(callbacks, (Strings{"false 0", "true 0"}));
}

// Two overlapping requests of one kind, answered in send order without "friend_id" or
// interleaved by it: each counts its own recipients' results and is recorded alone.
class OverlappingGiftsTest : public SocialRequestsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OverlappingGiftsTest, EachRequestCompletesOnItsOwnResults)
{
    const bool interleaved = GetParam();
    // The messages are taken but no results are queued, so the test can send them itself in the
    // order it wants.
    social.answers["SendGiftLifeMessage"] = Answer::Silent;
    Manager().GiveLives(Pick({"a", "b"}), [this](bool ok, int32_t) { callbacks.push_back("first " + std::to_string(ok)); });
    Manager().GiveLives(Pick({"c", "d", "e"}), [this](bool ok, int32_t) {
        callbacks.push_back("second " + std::to_string(ok));
    });
    // Interleaved, the first request ends at the fourth result and the second at the fifth. In
    // plain order they end at the second and the fifth. In both orders "b" brings the first
    // request's last result.
    const Strings order = interleaved ? Strings{"c", "a", "d", "b", "e"} : Strings{"a", "b", "c", "d", "e"};
    for (size_t i = 0; i < order.size(); ++i) {
        // With the friend's id left out, results go to the older request until it has all of its
        // own: the first two to a and b, the other three to c, d and e.
        Result(kGiftLife, true, 0, interleaved ? order[i] : "");
        if (order[i] == "b") {
            EXPECT_EQ(callbacks, Strings{"first 1"});
            // In the interleaved order c and d have been answered by now, but their commands must
            // not be queued before their own request is complete.
            EXPECT_EQ(Queued(), (Strings{"150 {\"fid\":1}", "150 {\"fid\":2}"}));
        }
    }
    EXPECT_EQ(callbacks, (Strings{"first 1", "second 1"}));
    EXPECT_EQ(Queued(), (Strings{"150 {\"fid\":3}", "150 {\"fid\":4}", "150 {\"fid\":5}"}));
    // Both are done: a late result changes nothing.
    Result(kGiftLife, true, 0, "a");
    EXPECT_EQ(callbacks.size(), 2u);
    EXPECT_TRUE(Queued().empty());
}

// Runs the test with false, the sending order, and with true, the interleaved one.
INSTANTIATE_TEST_SUITE_P(Orders, OverlappingGiftsTest, ::testing::Bool());

TEST_F(SocialRequestsTest, AResultOfAnUnknownFriendOrNameChangesNothing)
{
    social.answers["SendAskLifeMessage"] = Answer::Silent;
    Manager().AskLives(Pick({"a"}), Record());
    // The open request waits for ask-life results, so an event of another name is not counted for
    // it.
    Result("social_send_gift_key_message_result", true, 0, "a");
    // The request waits for one result and takes this one although no friend is called "zz". It
    // completes, and no friend's record gets a new time.
    Result(kAskLife, true, 0, "zz");
    EXPECT_EQ(callbacks, Strings{"true 0"}) << "an unknown friend still counts as the request's result";
    for (const auto& entry : Manager().GetNetworkFriends())
        EXPECT_EQ(entry->GetLastHeartAskTime(), 0) << GetUserIdOf(entry->identity);
}

} // namespace
} // namespace game
