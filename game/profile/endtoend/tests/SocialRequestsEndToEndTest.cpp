// The social manager's requests through the real profile and command server plug-in
// against the command server stand-in on 127.0.0.1: lives sent and keys asked, the batch
// that carries them, and a second game that reads back what the stand-in stored.
#include "game/profile/endtoend/tests/StandInProfileTest.h"

#include "game/profile/ClientSocial.h"
#include "game/social/SocialManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;

class SocialRequestsEndToEndTest : public test::CStandInProfileTest {
protected:
    void SetUp() override
    {
        CStandInProfileTest::SetUp();
        Value dictionaries = Value::FromJson(test::kDictionaries);
        for (const char* key : {"max_key_request_day", "max_ask_live_request_day"}) {
            Value constant(Value::ValueTypeObject);
            constant["key"] = key;
            constant["value"] = 5;
            dictionaries["constants"][dictionaries["constants"].Size()] = constant;
        }
        WriteDictionaries(dictionaries);
        StartStandIn(1000000);
    }

    // A game on the stand-in with the profile loaded and the player logged in to the
    // network with five friends a-e (game ids 1-5).
    void StartGame()
    {
        app.reset();
        MakeApplication();
        social.network = "xj";
        social.userInfo = Value::FromJson(R"({"user_id": "me", "nickname": "Ann"})");
        social.friendsInfo = Value::FromJson(R"([{"user_id": "a", "game_id": 1}, {"user_id": "b", "game_id": 2},
            {"user_id": "c", "game_id": 3}, {"user_id": "d", "game_id": 4}, {"user_id": "e", "game_id": 5}])");
        LogIn("token");
        ASSERT_TRUE(Manager().Login(false));
        ASSERT_TRUE(Frames([this] { return Manager().GetNetworkFriends().size() == 5; }));
    }
    CSocialManager& Manager() { return *app->GetSocialManager(); }
    CSocialManager::SocialInfoList Pick(const Strings& ids)
    {
        CSocialManager::SocialInfoList list;
        for (const std::string& id : ids)
            list.push_back(Manager().GetNetworkFriends()[FindUserIndex(Manager().GetNetworkFriends(), id) - 1]);
        return list;
    }
    // The logged batches that carry a command of that number.
    size_t BatchesWith(int command) const
    {
        size_t count = 0;
        const std::string marker = "\\\"cmd\\\":" + std::to_string(command) + ",";
        const std::string plain = "\"cmd\":" + std::to_string(command) + ",";
        for (const std::string& line : services::testing::ReadLines(LogPath())) {
            if (line.find("\tcmd:3\t") != std::string::npos
                && (line.find(marker) != std::string::npos || line.find(plain) != std::string::npos))
                ++count;
        }
        return count;
    }
};

TEST_F(SocialRequestsEndToEndTest, SentLivesAndAskedKeysReachTheServer)
{
    StartGame();
    social.answers["SendGiftLifeMessage"] = test::CScriptedSocial::Answer::Success;
    social.answers["SendAskKeyMessage"] = test::CScriptedSocial::Answer::Success;
    Strings callbacks;
    Manager().GiveLives(Pick({"a", "b"}), [&](bool ok, int32_t code) {
        callbacks.push_back("lives " + std::to_string(ok) + " " + std::to_string(code));
    });
    Manager().AskKeys(Pick({"c", "d"}), 2, [&](bool ok, int32_t code) {
        callbacks.push_back("keys " + std::to_string(ok) + " " + std::to_string(code));
    });
    ASSERT_TRUE(Frames([&] { return callbacks.size() == 2; }));
    EXPECT_EQ(callbacks, (Strings{"lives 1 0", "keys 1 0"}));
    // A command of the profile's own may have flushed one of them already.
    Flush();
    ASSERT_TRUE(Frames([this] {
        return BatchesWith(profile::CClientSocial::kGiftLivesCommand) > 0
               && BatchesWith(profile::CClientSocial::kAskKeysCommand) > 0;
    }));
    EXPECT_EQ(BatchesWith(profile::CClientSocial::kGiftLivesCommand), 1u);
    EXPECT_EQ(BatchesWith(profile::CClientSocial::kAskKeysCommand), 1u);

    // A new game reads back the helpers and today's key requests the stand-in stored.
    StartGame();
    profile::CClientSocial& section = *Profile().GetSocialClient();
    EXPECT_TRUE(section.IsBlockerHelper(3));
    EXPECT_TRUE(section.IsBlockerHelper(4));
    EXPECT_FALSE(section.IsBlockerHelper(1));
    bool answered = false;
    CEventReceiver receiver;
    receiver.AddEventHandler("friends_infos_update", [&](const Value&) { answered = true; }, true);
    ASSERT_TRUE(section.RequestFriends({"a"}));
    ASSERT_TRUE(Frames([&] { return answered; }));
    EXPECT_EQ(section.GetKeyRequestsCount(), 2);
}

} // namespace
} // namespace game
