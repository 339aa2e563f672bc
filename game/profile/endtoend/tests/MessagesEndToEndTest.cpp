// The messages manager through the real command server plug-in against the command server
// stand-in on 127.0.0.1: accepted messages credit the client and, once removed, the stored
// profile, so that a second game reads the same balances and only the messages left.
#include "game/profile/endtoend/tests/StandInProfileTest.h"

#include "game/app/MessagesManager.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/MessageReaders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

namespace game {
namespace {

using Ids = std::vector<int64_t>;

class MessagesEndToEndTest : public test::CStandInProfileTest {
protected:
    void SetUp() override
    {
        CStandInProfileTest::SetUp();
        // 4294967300 shares its low 32 bits with 4; 7 would take diamonds away.
        std::ofstream(Data() / "profile.json", std::ios::binary)
            << R"({"messages": [{"id": 4294967300, "type": 9}, {"id": 4, "type": 3, "content_type": 0, "data": 2},
                                {"id": 7, "type": 3, "content_type": 2, "data": -50}],
                  "cash": {"life": 1, "max_life": 5, "real_game": 10, "time_last_life_create": 1000000}})";
        WriteDictionaries(Value::FromJson(test::kDictionaries));
        StartStandIn(1000000);
    }
    void TearDown() override
    {
        manager.reset();
        CStandInProfileTest::TearDown();
    }
    // A game on the stand-in with a messages manager, logged in, frames on until the
    // server's list has arrived.
    void StartGame(size_t expected)
    {
        manager.reset();
        app.reset();
        MakeApplication();
        manager = std::make_unique<CMessagesManager>();
        LogIn("token");
        ASSERT_TRUE(Frames([&] { return manager->GetMessages().size() == expected; }));
    }
    Ids MessageIds() const
    {
        Ids ids;
        for (const Value& message : manager->GetMessages())
            ids.push_back(profile::GetMessageId(message));
        return ids;
    }
    const profile::CClientInfo::UserProfileInfo& Block() { return Profile().GetInfoClient()->GetUserProfileInfo(); }

    std::unique_ptr<CMessagesManager> manager;
};

TEST_F(MessagesEndToEndTest, AcceptedMessagesAreCreditedOnceOnBothSides)
{
    StartGame(3);
    EXPECT_EQ(MessageIds(), (Ids{4294967300, 4, 7}));
    EXPECT_EQ(Block().lives, 1);
    std::vector<bool> done;
    manager->AcceptMessages({4}, [&done](bool ok, int32_t) { done.push_back(ok); });
    manager->AcceptMessages({7}, [&done](bool ok, int32_t) { done.push_back(ok); });
    EXPECT_EQ(done, (std::vector<bool>{true, true}));
    EXPECT_EQ(Block().lives, 3);
    EXPECT_EQ(Profile().GetInfoClient()->GetBalance().game, 10);
    EXPECT_EQ(MessageIds(), Ids{4294967300});
    Flush();

    StartGame(1);
    EXPECT_EQ(MessageIds(), Ids{4294967300});
    EXPECT_EQ(Block().lives, 3);
    EXPECT_EQ(Profile().GetInfoClient()->GetBalance().game, 10);
}

} // namespace
} // namespace game
