// The social list entries over the real profile and social manager: who may be sent to,
// the cooldowns from the friends' records and the social constants, the per-frame tick
// and the friend re-read from the manager.
#include "game/social/MessageModels.h"

#include "game/profile/tests/SectionTestHost.h"
#include "game/social/SocialManager.h"
#include "game/social/tests/SocialConfigFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace game {
namespace {

using FriendPtr = CSendMessageModel::FriendPtr;

// The server time is the fixture's 2000 and "send_heart_delay" 600: f's heart is free
// since 100 seconds, g's in 100 seconds; h refuses messages; i was invited.
const char kModelFriends[] = R"([
  {"user_id": "f", "game_id": 12, "game_install": true, "last_heart_sent_time": 1300, "value": 4},
  {"user_id": "g", "game_id": 13, "game_install": true, "last_heart_sent_time": 1500},
  {"user_id": "h", "game_id": 14, "game_install": true, "message_blocked": true},
  {"user_id": "i", "game_id": 15, "game_install": false, "invite_status": true}])";

// Stands in for a cell and counts the refreshes a model asks for. The model is given its plain
// address, so it should be detached with SetCell(nullptr) before the cell is used no more.
class CTestCell : public IMessageCellView {
public:
    void Refresh() override { ++refreshes; }
    int refreshes = 0;
};

// Exposes the cooldown arithmetic.
class CProbeModel : public CSendMessageModel {
public:
    // Remaining is called on the class without an object, so its result depends on its three
    // arguments alone.
    CProbeModel() : CSendMessageModel(0, nullptr, kNoMessage) {}
    using CSendMessageModel::Remaining;
};

class MessageModelsTest : public test::SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        test::PrimeSocialConfig();
        // The three delays differ, so a cooldown shows which constant a model used. They are set
        // before LoadProfile, which fetches the server's data.
        server.SetDictionaries(DictionariesPlus(R"({"constants": [{"key": "send_heart_delay", "value": 600},
            {"key": "ask_heart_delay", "value": 50}, {"key": "send_present_delay", "value": 70}]})"));
        social.network = "xj";
        social.userInfo = Value::FromJson(R"({"user_id": "me", "nickname": "Ann"})");
        social.friendsInfo = Value::FromJson(kModelFriends);
        LoadProfile();
        ASSERT_TRUE(Manager().Login(false));
        // The scripted network gives its results from Update, and the manager then takes them over
        // in its own Update; before that the friends list can't be relied on.
        for (int result = 0; result < 3; ++result)
            social.Update();
        Manager().Update();
        ASSERT_EQ(Manager().GetNetworkFriends().size(), 4u);
        ASSERT_EQ(Block().serverTime, kNow);
    }
    CSocialManager& Manager() { return *app->GetSocialManager(); }
    // Returns the manager's own record, so a test can change a time in it and have the models see
    // it. An unknown id gives null without a failure.
    FriendPtr Friend(const std::string& id)
    {
        for (const FriendPtr& user : Manager().GetNetworkFriends())
            if (user->identity["user_id"].AsString() == id)
                return user;
        return nullptr;
    }
    // A copy of the record, as a list built before the manager's last update holds it.
    FriendPtr Copy(const std::string& id) { return std::make_shared<CSocialManager::SocialInfo>(*Friend(id)); }
    // The model is refreshed once after it is made, since the cooldown and the current record are
    // taken then.
    template <typename Model>
    std::shared_ptr<Model> Made(const FriendPtr& user)
    {
        auto model = std::make_shared<Model>(user);
        model->Refresh();
        return model;
    }
};

TEST_F(MessageModelsTest, ThePlayersOwnEntryIsNeverSendable)
{
    const auto own = Made<CSendLiveModel>(Manager().GetPlayerInfo());
    EXPECT_TRUE(own->IsSelf());
    // The player's record has no last send, which counts as 0: 0 + 600 - 2000 = -1400. The
    // cooldown is long over, so it is being the player's own entry that forbids sending.
    EXPECT_EQ(own->GetCooldown(), -static_cast<int32_t>(kNow) + 600);
    EXPECT_FALSE(own->CanSend());
    EXPECT_FALSE(Made<CSendLiveModel>(Friend("f"))->IsSelf());
}

TEST_F(MessageModelsTest, AFriendRefusingMessagesIsNeverSendable)
{
    // h has no last send either, so IsUsed is false and the refusal alone makes CanSend false.
    const auto blocked = Made<CSendLiveModel>(Friend("h"));
    EXPECT_TRUE(blocked->IsBlocked());
    EXPECT_FALSE(blocked->IsUsed());
    EXPECT_FALSE(blocked->CanSend());
}

TEST_F(MessageModelsTest, TheLifeCooldownRunsFromTheLastSend)
{
    const auto free = Made<CSendLiveModel>(Friend("f"));
    // 1300 + 600 - 2000 = -100: a negative rest is kept as it is and means free.
    EXPECT_EQ(free->GetCooldown(), -100);
    EXPECT_FALSE(free->IsUsed());
    EXPECT_TRUE(free->CanSend());
    const auto used = Made<CSendLiveModel>(Friend("g"));
    // 1500 + 600 - 2000 = 100, so g is still used.
    EXPECT_EQ(used->GetCooldown(), 100);
    EXPECT_TRUE(used->IsUsed());
    EXPECT_FALSE(used->CanSend());
    // Each kind of entry reads its own time and delay: the present gives 1950 + 70 - 2000 = 20,
    // the request for a life 1900 + 50 - 2000 = -50. g's life cooldown of 100 affects neither.
    Friend("g")->info["last_present_sent_time"] = 1950;
    Friend("g")->info["last_heart_ask_time"] = 1900;
    EXPECT_EQ(Made<CSendPresentModel>(Friend("g"))->GetCooldown(), 20);
    EXPECT_EQ(Made<CAskLiveModel>(Friend("g"))->GetCooldown(), -50);
}

TEST_F(MessageModelsTest, TickRefreshesTheCellOnceWhenTheCooldownEnds)
{
    // 1401 + 600 - 2000 = 1, the last second before the heart is free. The server time stands
    // still in this test, so the last send is moved back instead.
    Friend("g")->info["last_heart_sent_time"] = 1401;
    const auto model = Made<CSendLiveModel>(Friend("g"));
    ASSERT_EQ(model->GetCooldown(), 1);
    CTestCell cell;
    model->SetCell(&cell);
    model->Tick();
    EXPECT_EQ(model->GetCooldown(), 1);
    EXPECT_EQ(cell.refreshes, 0);
    // A second of server time later.
    Friend("g")->info["last_heart_sent_time"] = 1400;
    // The rest falls from 1 to 0 here, and that step refreshes the cell. The next Tick finds 0
    // again and leaves the cell alone, so an idle list isn't redrawn each frame.
    model->Tick();
    EXPECT_EQ(model->GetCooldown(), 0);
    EXPECT_EQ(cell.refreshes, 1);
    model->Tick();
    EXPECT_EQ(cell.refreshes, 1);
    // A change of selection refreshes at once, without waiting for a Tick. After SetCell(nullptr)
    // the selection still changes but no cell is called.
    model->SetSelected(true);
    EXPECT_TRUE(model->IsSelected());
    EXPECT_EQ(cell.refreshes, 2);
    model->SetCell(nullptr);
    model->SetSelected(false);
    EXPECT_EQ(cell.refreshes, 2);
}

TEST_F(MessageModelsTest, AnInvitedFriendStaysUsedForGood)
{
    // The invite_status of the record makes the entry used, not a running time, so the cooldown is
    // 0 and a Tick doesn't free it.
    const auto invited = Made<CInviteFriendModel>(Friend("i"));
    EXPECT_TRUE(invited->IsUsed());
    EXPECT_FALSE(invited->CanSend());
    EXPECT_EQ(invited->GetCooldown(), 0);
    invited->Tick();
    EXPECT_EQ(invited->GetCooldown(), 0);
    EXPECT_FALSE(Made<CInviteFriendModel>(Friend("f"))->IsUsed());
}

TEST_F(MessageModelsTest, GroupAndPresentsEntriesAreNeverSelectable)
{
    test::PrimeSocialConfig();
    // The type numbers 1, 2 and 3 expected below come from the model classes, not from the
    // message, whose type is 1000 in both texts.
    const Value message = Value::FromJson(R"({"id": -2147483647, "type": 1000, "content_type": 1})");
    const CJoinSocialGroupMessageModel group(message);
    const CJoinGameGroupMessageModel gameGroup(message);
    const COpenPresentWindowModel presents(Value::FromJson(R"({"id": -2147483645, "type": 1000})"));
    EXPECT_FALSE(group.CanSend());
    EXPECT_TRUE(group.IsRemovedAfterSend());
    EXPECT_EQ(group.GetType(), 1);
    EXPECT_EQ(gameGroup.GetType(), 2);
    EXPECT_EQ(group.GetMessageId(), -2147483647);
    EXPECT_FALSE(presents.CanSend());
    EXPECT_FALSE(presents.IsRemovedAfterSend());
    EXPECT_EQ(presents.GetType(), 3);
    // The network is changed before a new model is made, because the group depends on the network
    // in force; the same message finds one on "vk" and none on "ok".
    social.network = "vk";
    EXPECT_TRUE(CJoinSocialGroupMessageModel(message).GetGroup()) << "vk has a group of content type 1";
    social.network = "ok";
    EXPECT_FALSE(CJoinSocialGroupMessageModel(message).GetGroup());
}

TEST_F(MessageModelsTest, MessengerEntriesNameTheirSenderWhenKnown)
{
    // 4294967300 is 2^32 + 4, so an id cut to 32 bits would read as 4. The sender 99 is nobody's
    // game_id; the entry can still be sent, with no friend to be blocked or to be the player.
    const CMessengerMessageModel unknown(9, Value::FromJson(R"({"id": 4294967300, "type": 12, "from_fid": 99})"));
    EXPECT_FALSE(unknown.GetFriend());
    EXPECT_FALSE(unknown.IsSelf());
    EXPECT_FALSE(unknown.IsBlocked());
    EXPECT_TRUE(unknown.CanSend());
    EXPECT_TRUE(unknown.IsRemovedAfterSend());
    EXPECT_EQ(unknown.GetMessageId(), 4294967300) << "all 64 bits";
    EXPECT_FALSE(CMessengerMessageModel(4, Value::FromJson(R"({"id": 1, "from_fid": 12})")).GetFriend())
        << "f has no supported device";
    // The message has no type of its own, so the 8 comes from the class.
    const CMessengerNewsMessageModel news(Value::FromJson(R"({"id": 8})"));
    EXPECT_EQ(news.GetType(), 8);
    EXPECT_TRUE(news.IsRemovedAfterSend());
}

TEST_F(MessageModelsTest, RefreshTakesTheManagersCurrentRecord)
{
    // The copy has equal contents but another address, so comparing the pointers proves that
    // Refresh swapped it for the manager's record.
    const auto model = Made<CSendLiveModel>(Copy("g"));
    EXPECT_EQ(model->GetFriend(), Friend("g"));
    // The manager has no "zz", so Refresh drops the friend and leaves a cooldown of 0. The second
    // Refresh shows that an entry without a friend can be refreshed again.
    const auto gone = std::make_shared<CSendLiveModel>(
        std::make_shared<CSocialManager::SocialInfo>(Value::FromJson(R"({"user_id": "zz"})"), 0));
    gone->Refresh();
    EXPECT_FALSE(gone->GetFriend());
    EXPECT_EQ(gone->GetCooldown(), 0);
    gone->Refresh();
}

TEST_F(MessageModelsTest, CooldownsHoldTo32Bits)
{
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // The rest is the first argument plus the second minus the third. Here -2147483648 +
    // 2147483647 - 0 = -1 fits. The next sum, -4294967295, is held at the minimum, and the last,
    // 6442450942, at the maximum; plain 32-bit arithmetic would overflow on both.
    EXPECT_EQ(CProbeModel::Remaining(kMin, kMax, 0), -1);
    EXPECT_EQ(CProbeModel::Remaining(kMin, 0, kMax), kMin);
    EXPECT_EQ(CProbeModel::Remaining(kMax, kMax, kMin), kMax);
}

} // namespace
} // namespace game
