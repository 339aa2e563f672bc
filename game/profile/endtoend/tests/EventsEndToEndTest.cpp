// The news, events and bonus actions sections through the real command server plug-in
// against the command server stand-in on 127.0.0.1: a server event taken and rewarded
// once, a news item marked seen, and a second game that reads both back.
#include "game/profile/endtoend/tests/StandInProfileTest.h"

#include "game/profile/ClientBonusActions.h"
#include "game/profile/ClientEvents.h"
#include "game/profile/ClientNews.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;

class EventsEndToEndTest : public test::CStandInProfileTest {
protected:
    void SetUp() override
    {
        CStandInProfileTest::SetUp();
        std::ofstream(Data() / "profile.json", std::ios::binary)
            << R"({"server_events": [{"id": "e1", "message": "Hi",
                                      "additional": {"reward": [{"type": "crystals", "amount": 5}]}}],
                  "bonus_actions": [{"id": 3, "start_time": 1, "end_time": 2000000, "type": 1, "goal": 4}],
                  "news": []})";
        Value dictionaries = Value::FromJson(test::kDictionaries);
        dictionaries["news"] =
            Value::FromJson(R"([{"id": 6, "type": 1, "start_time": 1, "duration": 9000000, "strings": ["t", "d"]}])");
        WriteDictionaries(dictionaries);
        StartStandIn(1000000);
    }

    // A game on the stand-in with a listener that takes every event, logged in.
    void StartGame()
    {
        offered.clear();
        app.reset();
        MakeApplication();
        listener = std::make_shared<profile::CClientEvents::Listener>([this](const Value& event) {
            offered.push_back(event["id"].AsString());
            return true;
        });
        Profile().GetEventsClient()->AddListener(listener);
        LogIn("token");
    }
    int32_t GameDiamonds() { return Profile().GetInfoClient()->GetBalance().game; }

    Strings offered;
    std::shared_ptr<profile::CClientEvents::Listener> listener;
};

TEST_F(EventsEndToEndTest, AnEventIsRewardedOnceAndASeenItemStaysSeen)
{
    StartGame();
    ASSERT_TRUE(Frames([this] { return !offered.empty(); }));
    EXPECT_EQ(offered, Strings{"e1"});
    const int32_t diamonds = GameDiamonds();
    // The bonus list came with the profile answer, and its cash request was answered.
    const std::list<profile::CClientBonusActions::BonusAction>& actions =
        Profile().GetBonusActionsClient()->GetActions();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions.front().goal, 4);
    ASSERT_TRUE(Frames([this] { return !Profile().GetProtocol()->IsBusy(); }));
    profile::CClientNews& news = *Profile().GetNewsClient();
    ASSERT_NE(news.GetNews(6).GetType(), Value::ValueTypeNull);
    news.MarkShown(6);
    Flush();

    StartGame();
    ASSERT_TRUE(Frames([this] { return !Profile().GetEventsClient()->GetEvents().empty(); }));
    for (int frame = 0; frame < 3; ++frame)
        app->Update();
    EXPECT_TRUE(offered.empty()); // received on the server
    EXPECT_TRUE(Profile().GetEventsClient()->GetEvents().front().received);
    EXPECT_EQ(GameDiamonds(), diamonds); // the stand-in kept the reward, granted once
    EXPECT_EQ(Profile().GetNewsClient()->GetNewsStatus(6).ToString(), R"({"id":6,"showed":true})");
}

} // namespace
} // namespace game
