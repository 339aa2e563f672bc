/*
 * Drives the events and bonus actions sections of a profile, partly through frames on a stepped
 * clock and partly by handing answers straight to ProcessResponse. A poll for the last message id
 * leads to a request for the list when the id changes; the events of that list are offered to
 * listeners in the next frame, and a taken event is confirmed with command 158 and its rewards are
 * granted. The bonus actions replace their list from an answer and then ask for the cash part.
 * Confirmations and requests need a user id, so most tests load the profile first.
 */
#include "ProfileLogTail.h"
#include "SectionTestHost.h"

#include "game/app/ConfigManager.h"
#include "game/profile/ClientBonusActions.h"
#include "game/profile/ClientEvents.h"
#include "game/profile/ClientShop.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace game::profile {
namespace {

using Strings = std::vector<std::string>;

const char kEventsKey[] = "request_last_message_id_milliseconds_timeout";
const char kActionsKey[] = "request_actions_milliseconds_timeout";

class EventsSectionTest : public test::SectionTest {
protected:
    // The project configuration is shared, so an interval set by one test has to be removed before
    // the next one builds its sections.
    void TearDown() override
    {
        GetProjectConfig("misc.config")["config"].RemoveKey("events");
        test::SectionTest::TearDown();
    }
    static void SetInterval(const char* key, int milliseconds)
    {
        // The node is held by reference, so the edit lands in the shared configuration. It is
        // turned into an object first because a key can only be stored in one.
        Value& events = GetProjectConfig("misc.config")["config"]["events"];
        if (events.GetType() != Value::ValueTypeObject)
            events = Value(Value::ValueTypeObject);
        events[key] = milliseconds;
    }
    CClientEvents& Events() { return *Profile().GetEventsClient(); }
    CClientBonusActions& Actions() { return *Profile().GetBonusActionsClient(); }

    // The command 13 requests for that part sent so far.
    size_t PartRequests(const std::string& part) const
    {
        // Looks at the top-level command of each sent request, so a 13 packed inside a batch would
        // not be counted.
        size_t count = 0;
        for (size_t index = 0; index < server.GetSentCount(); ++index) {
            const Value& sent = server.GetSent(index).data;
            count += sent["cmd"].AsInt() == 13 && sent["data"]["part"].AsString() == part ? 1 : 0;
        }
        return count;
    }
    void Step(int frames, uint32_t ms = 1000)
    {
        // The clock moves before the frame, so each frame already sees the new time: Step(4) ends
        // with a frame at 4000 ms.
        for (int frame = 0; frame < frames; ++frame) {
            time.Step(ms);
            Frame();
        }
    }
    void GiveEvents(const std::string& events)
    {
        // Skips the server: the first value plays the request's data, whose part tells the section
        // how to read the answer in the second.
        Events().ProcessResponse(13, Value::FromJson(R"({"part": "messages"})"),
                                 Value::FromJson(R"({"messages": )" + events + "}"));
    }
    // A listener that records the ids offered and answers taken.
    std::shared_ptr<CClientEvents::Listener> Recorder(Strings& offered, bool taken)
    {
        // The lambda keeps a reference to offered, so that list must outlive the listener. The
        // caller must also hold the returned pointer, since the section does not keep the listener
        // alive.
        return std::make_shared<CClientEvents::Listener>([&offered, taken](const Value& event) {
            offered.push_back(event["id"].AsString());
            return taken;
        });
    }
};

TEST_F(EventsSectionTest, TheLastMessageIdIsPolledAtTheConfiguredInterval)
{
    // The interval is read when a section is constructed. It is set after the application's own
    // section was made and before second is, so second polls every 5000 ms and the other keeps the
    // default.
    SetInterval(kEventsKey, 5000);
    CClientEvents second(Profile().GetProtocol());
    LoadProfile();
    // A reset restarts the wait, so both sections count from this moment: four steps give 4000 ms
    // and no request, the fifth reaches 5000 ms.
    Events().Reset();
    second.Reset();
    const size_t before = PartRequests("last_message");
    Step(4);
    EXPECT_EQ(PartRequests("last_message"), before);
    Step(1);
    EXPECT_EQ(PartRequests("last_message"), before + 1);
    Step(5);
    EXPECT_EQ(PartRequests("last_message"), before + 2); // the default minute has not passed
}

TEST_F(EventsSectionTest, AMissingIntervalPollsOnceAMinuteNotEveryFrame)
{
    // Made before the two sections, because their constructors write the lines looked for.
    const test::CProfileLogTail tail;
    CClientEvents events(Profile().GetProtocol());
    CClientBonusActions actions(Profile().GetProtocol());
    EXPECT_TRUE(tail.Contains("CClientEvents: no poll interval, 60000 ms used"));
    EXPECT_TRUE(tail.Contains("CClientBonusActions: no poll interval, 60000 ms used"));
    LoadProfile();
    // The casts are needed because a braced list must have one element type. Resetting the four
    // sections together starts their intervals at the same moment.
    for (CClientBase* section : {static_cast<CClientBase*>(&events), static_cast<CClientBase*>(&actions),
                                 static_cast<CClientBase*>(&Events()), static_cast<CClientBase*>(&Actions())})
        section->Reset();
    const size_t polls = PartRequests("last_message");
    const size_t lists = PartRequests("actions");
    // 59 steps make 59000 ms, one short of the default. The sixtieth reaches 60000 ms, and both
    // counts rise by two because two sections of each kind are polling.
    Step(59);
    EXPECT_EQ(PartRequests("last_message"), polls);
    EXPECT_EQ(PartRequests("actions"), lists);
    Step(1);
    EXPECT_EQ(PartRequests("last_message"), polls + 2);
    EXPECT_EQ(PartRequests("actions"), lists + 2);
}

TEST_F(EventsSectionTest, TheListIsAskedForWhenTheLastIdChanges)
{
    LoadProfile();
    const size_t before = PartRequests("messages");
    const Value poll = Value::FromJson(R"({"part": "last_message"})");
    // The first "7" differs from the nothing known so far and asks for the list; the repeated "7"
    // does not, so the two answers add one request.
    Events().ProcessResponse(13, poll, Value::FromJson(R"({"last_message_id": "7"})"));
    Events().ProcessResponse(13, poll, Value::FromJson(R"({"last_message_id": "7"})"));
    EXPECT_EQ(PartRequests("messages"), before + 1);
    Events().ProcessResponse(13, poll, Value::FromJson(R"({"last_message_id": "8"})"));
    EXPECT_EQ(PartRequests("messages"), before + 2);
    // An answer without the id always asks.
    Events().ProcessResponse(13, poll, Value::FromJson("{}"));
    EXPECT_EQ(PartRequests("messages"), before + 3);
}

TEST_F(EventsSectionTest, TheFirstListenerThatTakesAnEventGetsIt)
{
    LoadProfile();
    // Called for its effect alone: it takes what the load queued out of the way, so the later
    // comparison sees just the confirmations.
    Queued();
    Strings first, second;
    const auto taker = Recorder(first, true);
    const auto other = Recorder(second, true);
    Events().AddListener(taker);
    Events().AddListener(other);
    GiveEvents(R"([{"id": "a"}, {"id": "b", "received": true}, {"id": "c"}])");
    Frame();
    // Event b arrives already received and is skipped. The second listener sees nothing because
    // the first took both others, and each taken event is confirmed in its own command.
    EXPECT_EQ(first, (Strings{"a", "c"}));
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(Queued(), (Strings{"158 {\"ids\":[\"a\"]}", "158 {\"ids\":[\"c\"]}"}));
    Frame();
    EXPECT_EQ(first.size(), 2u); // received now
}

TEST_F(EventsSectionTest, ARefusingOrReleasedListenerLeavesTheEventForTheNext)
{
    LoadProfile();
    Queued();
    Strings refused, released, taken;
    const auto refuser = Recorder(refused, false);
    auto gone = Recorder(released, true);
    Events().AddListener(refuser);
    Events().AddListener(gone);
    // This was the only owner, so the listener dies while still registered. The section must
    // notice that and pass over it without a call.
    gone.reset();
    const auto taker = Recorder(taken, true);
    Events().AddListener(taker);
    GiveEvents(R"([{"id": "a"}])");
    Frame();
    EXPECT_EQ(refused, Strings{"a"});
    EXPECT_TRUE(released.empty());
    EXPECT_EQ(taken, Strings{"a"});
}

TEST_F(EventsSectionTest, AnEventThatCannotBeConfirmedIsOfferedAgain)
{
    // No user id yet: the confirmation cannot be queued.
    Strings offered;
    const auto taker = Recorder(offered, true);
    Events().AddListener(taker);
    GiveEvents(R"([{"id": "a", "additional": {"reward": [{"type": "crystals", "amount": 10}]}}])");
    Frame();
    Frame();
    // The event is marked received only once its confirmation is queued, so each of the two frames
    // offers it again.
    EXPECT_EQ(offered, (Strings{"a", "a"}));
    EXPECT_FALSE(Events().GetEvents().front().received);
}

TEST_F(EventsSectionTest, ATakenEventGrantsItsKnownRewards)
{
    // The dictionaries must be in place before the load, because the shop takes booster 2 from
    // them and the reward needs that entry to count on.
    server.SetDictionaries(DictionariesPlus(R"({"shops": {"accelerators": [{"id": 2, "price": 5}]}})"));
    LoadProfile(AnswerWithCash(R"({"life": 5, "max_life": 9})"));
    Queued();
    ASSERT_NE(Shop().FindBooster(2), nullptr);
    // The counts are taken after the load, so that only the event's rewards lie between them and
    // the checks.
    const int32_t diamonds = Info().GetBalance().game;
    const int32_t stars = Block().stars;
    const int32_t lives = Block().lives;
    const int32_t booster = Shop().FindBooster(2)->count;
    const int32_t pet6 = Shop().FindAnimal(6)->count;
    const int32_t pet5 = Shop().FindAnimal(5)->count;
    Strings offered;
    const auto taker = Recorder(offered, true);
    Events().AddListener(taker);
    GiveEvents(R"([{"id": "r", "additional": {"action": "open_shop", "reward": [
        {"type": "accelerator", "id": 2, "amount": 3}, {"type": "animal", "id": 1, "amount": 1},
        {"type": "animal", "id": 2, "amount": 2}, {"type": "animal", "id": 3, "amount": 5},
        {"type": "crystals", "amount": 10}, {"type": "life", "amount": 1}, {"type": "star", "amount": 4},
        {"type": "gold", "amount": 9}]}}])");
    Frame();
    ASSERT_EQ(offered, Strings{"r"});
    // The crystals account for the whole change of 10, so the 9 gold added nothing here. For
    // animals, reward id 1 raises pet 6 and reward id 2 raises pet 5; the ids are not the shop's
    // own.
    EXPECT_EQ(Info().GetBalance().game, diamonds + 10);
    EXPECT_EQ(Block().stars, stars + 4);
    EXPECT_EQ(Block().lives, lives + 1);
    EXPECT_EQ(Shop().FindBooster(2)->count, booster + 3);
    EXPECT_EQ(Shop().FindAnimal(6)->count, pet6 + 1);
    EXPECT_EQ(Shop().FindAnimal(5)->count, pet5 + 2);
    EXPECT_TRUE(Events().GetEvents().front().received);
    EXPECT_EQ(Events().GetEvents().front().ToValue()["additional"]["action"].AsString(), "open_shop");
}

TEST_F(EventsSectionTest, NumericIdsAreConfirmedAsTextAndEmptyOnesNeverOffered)
{
    LoadProfile();
    Queued();
    const int32_t diamonds = Info().GetBalance().game;
    Strings offered;
    const auto taker = Recorder(offered, true);
    Events().AddListener(taker);
    // The number 42 becomes the text "42", while an object gives an empty id. An event without an
    // id could not be confirmed, so it is not offered and its 10 crystals are not granted.
    GiveEvents(R"([{"id": 42}, {"id": {}, "additional": {"reward": [{"type": "crystals", "amount": 10}]}}])");
    Frame();
    EXPECT_EQ(offered, Strings{"42"});
    EXPECT_EQ(Queued(), Strings{"158 {\"ids\":[\"42\"]}"});
    EXPECT_EQ(Info().GetBalance().game, diamonds);
}

TEST_F(EventsSectionTest, AResetForgetsTheEventsButKeepsTheListeners)
{
    LoadProfile();
    Strings offered;
    // The listener refuses, so event a would still be pending if the reset had kept it. Seeing b
    // alone proves that the list was dropped and the listener was not.
    const auto taker = Recorder(offered, false);
    Events().AddListener(taker);
    GiveEvents(R"([{"id": "a"}])");
    Events().Reset();
    EXPECT_TRUE(Events().GetEvents().empty());
    GiveEvents(R"([{"id": "b"}])");
    Frame();
    EXPECT_EQ(offered, Strings{"b"});
}

TEST_F(EventsSectionTest, TheBonusActionsComeWithEveryListAndAskForTheCash)
{
    const size_t before = PartRequests("cash");
    Actions().ProcessResponse(2, Value(), Value::FromJson(R"({"actions": {"mossa": [
        {"id": 1, "start_time": 10, "end_time": 20, "type": 2, "goal": 5,
         "reward": [{"type": "crystals", "id": 0, "amount": 3}, {"type": "life", "id": 0, "amount": 1}]},
        {"id": 2}, {"id": 3}]}})"));
    LoadProfile(); // the user id, for the requests
    const size_t cash = PartRequests("cash");
    Actions().ProcessResponse(2, Value(), Value::FromJson(R"({"actions": {"mossa": [{"id": 7}, {"id": 8}, {"id": 9}]}})"));
    EXPECT_EQ(PartRequests("cash"), cash + 1);
    // Three records, not six: the new list replaces the earlier one instead of being appended to
    // it.
    ASSERT_EQ(Actions().GetActions().size(), 3u);
    EXPECT_EQ(Actions().GetActions().front().id, 7);
    EXPECT_EQ(Actions().GetActions().back().id, 9);
    EXPECT_GE(cash, before);

    // An answer without the "mossa" list leaves the records alone but still asks for the cash.
    Actions().ProcessResponse(13, Value::FromJson(R"({"part": "actions"})"), Value::FromJson(R"({"actions": {}})"));
    EXPECT_EQ(Actions().GetActions().size(), 3u);
    EXPECT_EQ(PartRequests("cash"), cash + 2);
    Actions().ProcessResponse(13, Value::FromJson(R"({"part": "cash"})"), Value::FromJson(R"({"actions": {"mossa": []}})"));
    EXPECT_EQ(Actions().GetActions().size(), 3u); // another part's answer
    Actions().Reset();
    EXPECT_EQ(Actions().GetActions().size(), 3u);
}

TEST(BonusActionRecords, TheRewardsOfAnActionKeepTheirOrder)
{
    const std::list<CClientEvents::RewardInfo> rewards = CClientEvents::LoadRewards(
        Value::FromJson(R"([{"type": "crystals", "id": 0, "amount": 3}, {"type": "life", "id": 4, "amount": 1}])"));
    ASSERT_EQ(rewards.size(), 2u);
    EXPECT_EQ(rewards.front().type, "crystals");
    EXPECT_EQ(rewards.back().id, 4);
    // The text form lists its keys alphabetically, whatever order the input had.
    EXPECT_EQ(rewards.back().ToValue().ToString(), R"({"amount":1,"id":4,"type":"life"})");
}

} // namespace
} // namespace game::profile
