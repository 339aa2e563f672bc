// The social and messages sections through the real command server plug-in against the
// command server stand-in on 127.0.0.1: the friends answer, an invitation with its
// reward, a removed message, and a second game that reads back what the first did.
#include "game/profile/endtoend/tests/StandInProfileTest.h"

#include "game/app/EventReceiver.h"
#include "game/profile/ClientMessages.h"
#include "game/profile/ClientSocial.h"
#include "game/profile/MessageReaders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;

class SocialEndToEndTest : public test::CStandInProfileTest {
protected:
    void SetUp() override
    {
        CStandInProfileTest::SetUp();
        std::ofstream(Data() / "profile.json", std::ios::binary)
            << R"({"messages": [{"id": 4, "type": 13, "text": "2"}, {"id": 5, "type": 1}],
                  "social": {"accepted_invites": 0}})";
        Value dictionaries = Value::FromJson(test::kDictionaries);
        dictionaries["friends"] = Value::FromJson(R"([{"id": 1, "amount": 1, "reward": 5}])");
        WriteDictionaries(dictionaries);
        StartStandIn(1000000);
    }

    // A game on the stand-in, logged in, with its events recorded.
    void StartGame()
    {
        events.clear();
        receiver.reset();
        // One application at a time: the old one goes before the new one is made.
        app.reset();
        MakeApplication();
        receiver = std::make_unique<CEventReceiver>();
        for (const char* name : {"friends_infos_update", "update_all_messages"})
            receiver->AddEventHandler(name, [this](const Value& event) { events.push_back(event); }, false);
        LogIn("token");
    }
    void TearDown() override
    {
        receiver.reset();
        CStandInProfileTest::TearDown();
    }

    const Value* Event(const std::string& id) const
    {
        for (const Value& event : events) {
            if (event["id"].AsString() == id)
                return &event;
        }
        return nullptr;
    }
    void AskForFriends()
    {
        ASSERT_TRUE(Profile().GetSocialClient()->RequestFriends({"a"}));
        ASSERT_TRUE(Frames([this] { return Event("friends_infos_update") != nullptr; }));
    }
    std::vector<int64_t> MessageIds() const
    {
        std::vector<int64_t> ids;
        for (const Value& message : (*Event("update_all_messages"))["messages"].AsList())
            ids.push_back(profile::GetMessageId(message));
        return ids;
    }

    std::vector<Value> events;
    std::unique_ptr<CEventReceiver> receiver;
};

TEST_F(SocialEndToEndTest, InvitationsAndRemovedMessagesOutliveTheGame)
{
    StartGame();
    ASSERT_TRUE(Frames([this] { return Event("update_all_messages") != nullptr; }));
    EXPECT_EQ(MessageIds(), (std::vector<int64_t>{4, 5}));
    AskForFriends();
    const Value& friends = *Event("friends_infos_update");
    EXPECT_EQ(friends["network"].AsString(), social.GetNetworkName());
    EXPECT_EQ(friends["uids"].ToString(), "[\"a\"]");
    EXPECT_EQ(friends["accepted_invites"].AsInt(), 0);

    profile::CClientSocial& section = *Profile().GetSocialClient();
    const int32_t diamonds = Profile().GetInfoClient()->GetBalance().game;
    EXPECT_TRUE(section.SendInvite("a"));
    EXPECT_EQ(section.GetAcceptedReward(), 1);
    EXPECT_EQ(Profile().GetInfoClient()->GetBalance().game, diamonds + 5);
    Flush();
    EXPECT_TRUE(Profile().GetMessagesClient()->RemoveMessages({4}));
    Flush();

    // A second game on the same store reads back the invitation and its reward, so
    // nothing is granted twice, and the message is gone.
    StartGame();
    ASSERT_TRUE(Frames([this] { return Event("update_all_messages") != nullptr; }));
    EXPECT_EQ(MessageIds(), std::vector<int64_t>{5});
    AskForFriends();
    EXPECT_EQ((*Event("friends_infos_update"))["accepted_invites"].AsInt(), 1);
    EXPECT_EQ(Profile().GetSocialClient()->GetAcceptedReward(), 1);
    const size_t batches = Logged("cmd:3");
    Profile().GetProtocol()->FlushDeferred();
    app->Update();
    EXPECT_EQ(Logged("cmd:3"), batches); // nothing was queued: no second reward
}

} // namespace
} // namespace game
