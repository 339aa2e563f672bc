// The messages manager over the real profile and social manager: the list with its local
// entries, the effects of accepted messages, their removal on the server, and the answers
// to friends' requests and the group joins.
#include "game/app/MessagesManager.h"

#include "game/app/ConfigManager.h"
#include "game/app/Events.h"
#include "game/app/GameHooks.h"
#include "game/app/WindowsManager.h"
#include "game/app/api/CounterPlugin.h"
#include "game/profile/tests/SectionTestHost.h"
#include "game/social/tests/SocialConfigFixture.h"
#include "game/social/SocialManager.h"
#include "game/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;
using MessageIds = std::vector<int64_t>;
using Answer = test::CScriptedSocial::Answer;

// f and g have supported devices; h has not.
const char kManagerFriends[] = R"([
  {"user_id": "f", "game_id": 12, "game_install": true, "supported_device": true},
  {"user_id": "g", "game_id": 13, "game_install": true, "supported_device": true},
  {"user_id": "h", "game_id": 14, "game_install": true}])";

// Records each Count as "kind amount", so "2 1" is kind 2 by 1. The fixture lends it to the
// application by address and takes it back in TearDown.
class CCountingPlugin : public api::ICounterPlugin {
public:
    void Update() override {}
    void Count(int32_t kind, int32_t amount) override { counts.push_back(std::to_string(kind) + " " + std::to_string(amount)); }
    void Login() override {}
    void Logout() override {}
    bool IsLoggedIn() override { return false; }
    void ShowAchievements() override {}
    Strings counts;
};

// Blocker 1 has one free slot left, blocker 2 all three, blocker 3 none (it is opened).
const char kBlockers[] = R"({"blockers": [[], [{"user_id": 5}, {"user_id": 6}], [],
  [{"user_id": 5}, {"user_id": 6}, {"user_id": 7}]]})";

// Restores a project configuration's member of a network when it goes.
class CScopedNetworkEntry {
public:
    // Copies the member before a test writes to it. No copy means that it was absent, which the
    // destructor has to tell apart from an empty value. The parent is held by reference and must
    // outlive this object.
    CScopedNetworkEntry(Value& parent, std::string network) : m_parent(parent), m_network(std::move(network))
    {
        if (m_parent.HasKey(m_network))
            m_saved = std::make_unique<Value>(m_parent[m_network]);
    }
    // Puts the copy back, or removes the member if there was none before. The type is checked
    // first, because a key can be removed only from an object. Without this, one test's settings
    // would reach the next through the process-wide configuration.
    ~CScopedNetworkEntry()
    {
        if (m_saved)
            m_parent[m_network] = *m_saved;
        else if (m_parent.GetType() == Value::ValueTypeObject)
            m_parent.RemoveKey(m_network);
    }
    // Looks the member up anew at each call, so no reference into the parent is kept that a later
    // change could make stale.
    Value& Entry() { return m_parent[m_network]; }

private:
    Value& m_parent;
    std::string m_network;
    std::unique_ptr<Value> m_saved;
};

class MessagesManagerTest : public test::SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        test::PrimeProjectConfig("messenger.config", "{}");
        test::PrimeSocialConfig();
        // Both entries are taken for the fixture's network, so a derived fixture has to set
        // network in its constructor, before SetUp runs. The copies are made before the two
        // assignments below overwrite the members.
        m_messenger = std::make_unique<CScopedNetworkEntry>(GetProjectConfig("messenger.config"), network);
        m_groups = std::make_unique<CScopedNetworkEntry>(GetProjectConfig("social.config")["social_groups"], network);
        m_messenger->Entry() = Value::FromJson(R"({"open_presents_window": true})");
        // An empty array means no group to join, so the presents invitation is the local entry
        // unless a test adds a group.
        m_groups->Entry() = Value(Value::ValueTypeArray);
        social.network = network;
        social.userInfo = Value::FromJson(R"({"user_id": "me", "nickname": "Ann"})");
        social.friendsInfo = Value::FromJson(kManagerFriends);
        app->counter = &counter;
        LoadProfile(AnswerPlus(kBlockers));
        ASSERT_TRUE(app->GetSocialManager()->Login(false));
        for (int result = 0; result < 3; ++result)
            social.Update();
        app->GetSocialManager()->Update();
        // Two of the three friends, since h has no supported device; this is the list in which
        // senders are looked up.
        ASSERT_EQ(app->GetSocialManager()->GetFriendsWithSupportedDevice().size(), 2u);
        ASSERT_TRUE(social.loggedIn);
        ASSERT_TRUE(GetProjectConfig("messenger.config")[network]["open_presents_window"].AsBool());
        // Queued returns the waiting server commands and clears them. Dropping those of the login
        // here lets a test compare its own commands exactly.
        Queued();
        // Counts the windows asked for and hands over an empty one, which is enough to see whether
        // something was queued.
        GetGameHooks().makeSendPresentWindow = [this]() -> ui::CWindow* {
            ++presentWindows;
            return new ui::CWindow(zj::res::EmptyKey());
        };
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it is cleared before anything goes. The manager
        // follows while the application is still up, then the configuration is restored and the
        // counter detached before the base TearDown.
        GetGameHooks().makeSendPresentWindow = nullptr;
        manager.reset();
        m_groups.reset();
        m_messenger.reset();
        app->counter = nullptr;
        SectionTest::TearDown();
    }
    // The manager, made now, with the server's list handed to it as the section does.
    void Receive(const std::string& listJson)
    {
        // Made at the first call rather than in SetUp, so a test can set awards, groups or the
        // login state beforehand. It has to exist before the response is processed to hear of the
        // new list. Later calls feed the same manager.
        if (!manager)
            manager = std::make_unique<CMessagesManager>();
        Messages().ProcessResponse(profile::CClientMessages::kListCommand, Value(),
                                   Value::FromJson("{\"list\": " + listJson + "}"));
    }
    // Appends to the network's groups: writing at index Size() adds an element. The reward id
    // links the group to an award of the social section.
    void AddGroup(int32_t contentType, int32_t rewardId)
    {
        Value entry(Value::ValueTypeObject);
        entry["custom_message_content_type"] = contentType;
        entry["social_reward_id"] = rewardId;
        entry["group_id"] = "g" + std::to_string(contentType);
        Value& groups = m_groups->Entry();
        groups[groups.Size()] = entry;
    }
    // Keeps the manager's order and includes local entries, so a comparison checks the place of
    // the invitation too.
    MessageIds ListIds() const
    {
        MessageIds ids;
        for (const Value& message : manager->GetMessages())
            ids.push_back(message["id"].AsInt64());
        return ids;
    }
    // The callback adds a line such as "true 0" to done, so the size of done also shows how often
    // it was called.
    CSocialManager::SocialCallback Record()
    {
        return [this](bool ok, int32_t code) { done.push_back((ok ? "true " : "false ") + std::to_string(code)); };
    }
    int32_t Lives() { return Block().lives; }
    int32_t Diamonds() { return Info().GetBalance().game; }
    // True for any queued window; the tests that use it check that nothing else would have queued
    // one.
    bool WindowQueued() { return !app->GetWindowsManager()->IsEmpty(); }

    // Joins by page on "xj", through the plug-in elsewhere.
    std::string network = "xj";
    std::unique_ptr<CMessagesManager> manager;
    CCountingPlugin counter;
    Strings done;
    int presentWindows = 0;

private:
    std::unique_ptr<CScopedNetworkEntry> m_messenger;
    std::unique_ptr<CScopedNetworkEntry> m_groups;
};

// Local ids have the top bit of 32 set: LocalId(3) is 0x80000003, which is -2147483645 as a signed
// number.
const int64_t kPresents = CMessagesManager::LocalId(3);

TEST_F(MessagesManagerTest, TheSendPresentsInvitationLeadsAndIsNotCounted)
{
    Receive(R"([{"id": 21, "type": 9}, {"id": 22, "type": 12}])");
    EXPECT_EQ(ListIds(), (MessageIds{kPresents, 21, 22}));
    EXPECT_EQ(kPresents, static_cast<int32_t>(0x80000003u));
    // The list holds three entries but the count is 2, and the event sent to the interface carries
    // the same number.
    EXPECT_EQ(manager->GetMessagesCount(), 2);
    EXPECT_EQ(log->Named("update_messages_count").back(), R"({"count":2,"id":"update_messages_count"})");
    ASSERT_TRUE(manager->FindMessage(22));
    EXPECT_EQ(manager->FindMessage(22)->ToString(), R"({"id":22,"type":12})");
    EXPECT_FALSE(manager->FindMessage(23));
}

TEST_F(MessagesManagerTest, AnUnclaimedGroupRewardIsInvitedToInsteadOfPresents)
{
    // Of the two groups added, the first has reward 2, which matches the award set here; 3 matches
    // none. One entry results, with the group's content type and its reward id as data, and no
    // presents invitation beside it.
    SocialSection().GetSocialAwards() = {{2, 2, 2}};
    AddGroup(1, 2);
    AddGroup(2, 3);
    Receive("[]");
    ASSERT_EQ(manager->GetMessages().size(), 1u);
    const Value& entry = manager->GetMessages().front();
    EXPECT_EQ(entry["content_type"].AsInt(), 1);
    EXPECT_EQ(entry["data"].AsInt(), 2);
    // The id is kept as a 32-bit integer: LocalId(1) is 0x80000001, or -2147483647.
    EXPECT_EQ(entry["id"].GetType(), Value::ValueTypeInt);
    EXPECT_EQ(entry["id"].AsInt(), -2147483647);
    EXPECT_EQ(manager->GetMessagesCount(), 0);
}

TEST_F(MessagesManagerTest, LocalEntriesNeedALoggedInUserAndServerMessagesAList)
{
    // With nobody logged in, the server's message stands alone, with no invitation in front of it.
    social.loggedIn = false;
    Receive(R"([{"id": 21, "type": 9}])");
    EXPECT_EQ(ListIds(), MessageIds{21});
    social.loggedIn = true;
    // The event carries no list, so when the manager rebuilds from it, message 21 goes, the
    // invitation appears and the count falls to 0.
    Value event = MakeEvent("update_all_messages");
    SendEvent(event);
    EXPECT_EQ(ListIds(), MessageIds{kPresents});
    EXPECT_EQ(log->Named("update_messages_count").back(), R"({"count":0,"id":"update_messages_count"})");
}

TEST_F(MessagesManagerTest, BadOrRepeatedServerIdsAreDroppedOnArrival)
{
    // Of the five, one copy of 5 is kept. The others are its repeat, an id equal to the presents
    // invitation's own, an id given as text and a message with no id.
    Receive(R"([{"id": 5, "type": 3, "content_type": 0, "data": 1}, {"id": 5, "type": 3, "content_type": 0, "data": 1},
               {"id": -2147483645, "type": 1000, "content_type": 3}, {"id": "6", "type": 9}, {"type": 9}])");
    EXPECT_EQ(ListIds(), (MessageIds{kPresents, 5}));
    const int32_t lives = Lives();
    // Naming 5 twice credits its data of 1 once, yet the removal sent to the server repeats the id
    // as it was passed.
    manager->ApplyMessages({5, 5});
    EXPECT_EQ(Lives(), lives + 1) << "credited once";
    EXPECT_EQ(Queued(), Strings{"117 {\"all\":0,\"ids\":[5,5]}"}) << "the section's copies both go";
}

TEST_F(MessagesManagerTest, HelpForAnOpenedBlockerIsRemovedOnArrival)
{
    ASSERT_TRUE(Levels().FindBlocker(3)->opened);
    // The helps are for blocker 3, already opened, for 7, which doesn't exist, and for 1, still
    // closed. Just the first is pointless, so it is removed on the server without anyone accepting
    // it.
    Receive(R"([{"id": 31, "type": 11, "data": 3, "from_fid": 12}, {"id": 32, "type": 11, "data": 7},
               {"id": 33, "type": 11, "data": 1}])");
    EXPECT_EQ(ListIds(), (MessageIds{kPresents, 32, 33})) << "an unknown blocker is left alone";
    EXPECT_EQ(Queued(), Strings{"117 {\"all\":0,\"ids\":[31]}"});
}

TEST_F(MessagesManagerTest, GiftsAreCreditedOnlyInRange)
{
    // The amounts are 2, 0, -5, 20000, 20000 and 7. The first and last are credited, as lives for
    // content type 0 and diamonds for 2.
    Receive(R"([{"id": 1, "type": 3, "content_type": 0, "data": 2}, {"id": 2, "type": 3, "content_type": 0, "data": 0},
               {"id": 3, "type": 3, "content_type": 2, "data": -5}, {"id": 4, "type": 3, "content_type": 2, "data": 20000},
               {"id": 5, "type": 13, "content_type": 1, "text": "3", "data": 20000},
               {"id": 6, "type": 3, "content_type": 2, "data": 7}])");
    const int32_t lives = Lives();
    const int32_t diamonds = Diamonds();
    EXPECT_EQ(manager->ApplyMessages({1}), MessageIds{1});
    EXPECT_EQ(Lives(), lives + 2);
    EXPECT_EQ(Queued(), Strings{"117 {\"all\":0,\"ids\":[1]}"});
    // Five server messages are left of six; the invitation isn't among them.
    EXPECT_EQ(log->Named("update_messages_count").back(), R"({"count":5,"id":"update_messages_count"})");
    // Messages with an unusable amount are still returned and removed, so a bad gift doesn't come
    // back with the next list. The returned ids tell what was handled, not what was credited.
    EXPECT_EQ(manager->ApplyMessages({2, 3, 4, 5}), (MessageIds{2, 3, 4, 5}));
    EXPECT_EQ(Lives(), lives + 2);
    EXPECT_EQ(Diamonds(), diamonds);
    EXPECT_TRUE(counter.counts.empty());
    EXPECT_TRUE(HasDebugLine("Message 4 ignored: amount 20000"));
    EXPECT_EQ(Queued(), Strings{"117 {\"all\":0,\"ids\":[2,3,4,5]}"});
    manager->ApplyMessages({6});
    EXPECT_EQ(Diamonds(), diamonds + 7);
    EXPECT_EQ(ListIds(), MessageIds{kPresents});
}

TEST_F(MessagesManagerTest, LivesPresentsAndRewards)
{
    Receive(R"([{"id": 1, "type": 9}, {"id": 2, "type": 12}, {"id": 3, "type": 13, "content_type": 1, "text": "3", "data": 5},
               {"id": 4, "type": 77, "data": 5}])");
    const int32_t lives = Lives();
    const int32_t diamonds = Diamonds();
    // The unknown type 77 is handled like the rest and removed. Messages 3 and 4 both carry 5, so
    // a gain of 5 diamonds rather than 10 shows that one of them gives nothing.
    EXPECT_EQ(manager->ApplyMessages({1, 2, 3, 4}), (MessageIds{1, 2, 3, 4}));
    EXPECT_EQ(Lives(), lives + 2);
    EXPECT_EQ(Diamonds(), diamonds + 5);
    EXPECT_EQ(counter.counts, Strings{"2 1"});
    // The caller learns of the removed messages from the returned ids, so no list change is
    // announced.
    EXPECT_TRUE(log->Named("messages_list_changed").empty());
}

TEST_F(MessagesManagerTest, TheKeyFillingTheLastSlotTakesEveryHelpForItsBlocker)
{
    ASSERT_FALSE(Levels().FindBlocker(1)->opened);
    Receive(R"([{"id": 41, "type": 11, "data": 1, "from_fid": 12}, {"id": 42, "type": 11, "data": 1, "from_fid": 13},
               {"id": 43, "type": 9}])");
    // Message 41 takes the last slot and opens the blocker, which makes 42 useless: it is returned
    // as handled, but its sender 13 gets no slot, as the last one belongs to 12. Message 43 isn't
    // about a blocker and stays.
    EXPECT_EQ(manager->ApplyMessages({41, 42}), (MessageIds{41, 42}));
    EXPECT_TRUE(Levels().FindBlocker(1)->opened);
    EXPECT_EQ(Levels().FindBlocker(1)->keySlots.back().userId, 12);
    EXPECT_TRUE(WindowQueued()) << "one congratulation";
    EXPECT_EQ(log->Named("messages_list_changed").size(), 1u);
    EXPECT_EQ(ListIds(), (MessageIds{kPresents, 43}));
}

TEST_F(MessagesManagerTest, AKeyLeavingAFreeSlotRemovesOnlyItsMessage)
{
    Receive(R"([{"id": 41, "type": 11, "data": 2, "from_fid": 12}, {"id": 42, "type": 11, "data": 2, "from_fid": 13}])");
    // Blocker 2 had three free slots, so two are left after this key and the help from 13 can
    // still be used.
    EXPECT_EQ(manager->ApplyMessages({41}), MessageIds{41});
    EXPECT_EQ(Levels().FindBlocker(2)->keySlots.front().userId, 12);
    EXPECT_FALSE(Levels().FindBlocker(2)->opened);
    EXPECT_FALSE(WindowQueued());
    EXPECT_EQ(ListIds(), (MessageIds{kPresents, 42}));
}

TEST_F(MessagesManagerTest, AcceptingThePresentsInvitationKeepsItAndQueuesTheWindow)
{
    Receive("[]");
    // The callback comes before AcceptMessages returns. The invitation is made locally, so no
    // removal is queued for the server, and it stays so that it can be accepted again.
    manager->AcceptMessages({kPresents}, Record());
    EXPECT_EQ(done, Strings{"true 0"});
    EXPECT_EQ(ListIds(), MessageIds{kPresents});
    EXPECT_EQ(presentWindows, 1);
    EXPECT_TRUE(WindowQueued());
    EXPECT_TRUE(Queued().empty());
}

TEST_F(MessagesManagerTest, AJoinedGroupClaimsItsReward)
{
    SocialSection().GetSocialAwards() = {{2, 2, 2}};
    AddGroup(1, 2);
    Receive("[]");
    const int32_t diamonds = Diamonds();
    // On "xj" the join finishes within the call, so done is filled with no Update in between.
    manager->AcceptMessages({CMessagesManager::LocalId(1)}, Record());
    EXPECT_EQ(done, Strings{"true 0"});
    // Reward 2 is claimed with command 122 and its diamonds are credited at once. A removal isn't
    // sent, because the entry was local.
    EXPECT_EQ(Queued(), Strings{"122 {\"id\":2}"});
    EXPECT_EQ(Diamonds(), diamonds + 2);
    EXPECT_EQ(ListIds(), MessageIds{kPresents}) << "the group is done; the presents invitation follows";
    EXPECT_EQ(log->Named("messages_list_changed").size(), 1u);
}

class MessagesManagerPluginJoinTest : public MessagesManagerTest {
protected:
    // Set in the constructor because the base SetUp already uses it for the configuration entries
    // and the login.
    MessagesManagerPluginJoinTest() { network = "vk"; }
};

TEST_F(MessagesManagerPluginJoinTest, AFailedJoinLeavesTheInvitation)
{
    SocialSection().GetSocialAwards() = {{2, 2, 2}};
    AddGroup(1, 2);
    Receive("[]");
    // The answer has to be scripted before the join is asked for. The callback then waits: done is
    // empty until the network's result has been handed over and the result event sent.
    social.answers["JoinGroup"] = Answer::Failed;
    manager->AcceptMessages({CMessagesManager::LocalId(1)}, Record());
    EXPECT_TRUE(done.empty());
    social.Update();
    SendEvent(MakeEvent("social_join_group_result"));
    EXPECT_EQ(done, Strings{"false 0"});
    // The reward is neither claimed nor credited and the entry keeps its place, so the player can
    // try again.
    EXPECT_EQ(ListIds(), MessageIds{CMessagesManager::LocalId(1)});
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(log->Named("messages_list_changed").empty());
}

TEST_F(MessagesManagerTest, FriendsRequestsAreAnsweredInOneGiftThenRemoved)
{
    // The senders 12, 13 and 14 are the game ids of f, g and h. Message 53 isn't accepted below,
    // so it has to survive.
    Receive(R"([{"id": 51, "type": 8, "from_fid": 12}, {"id": 52, "type": 10, "data": 3, "from_fid": 13},
               {"id": 53, "type": 8, "from_fid": 14}])");
    social.answers["SendGiftLifeMessage"] = Answer::Success;
    social.answers["SendGiftKeyMessage"] = Answer::Success;
    // Both gifts go out at once, but the callback waits for the last result and comes once for the
    // two. Until then nothing is removed.
    manager->AcceptMessages({51, 52}, Record());
    EXPECT_EQ(social.sent, (Strings{"SendGiftLifeMessage f", "SendGiftKeyMessage g"}));
    EXPECT_TRUE(done.empty());
    while (social.QueuedResults() > 0)
        social.Update();
    EXPECT_EQ(done, Strings{"true 0"});
    EXPECT_EQ(ListIds(), (MessageIds{kPresents, 53}));
    const Strings queued = Queued();
    // Searched for rather than compared as a whole, so other commands and their order don't
    // matter. The key request's data, 3, becomes the blocker_id and its from_fid the user_id.
    EXPECT_NE(std::find(queued.begin(), queued.end(), "117 {\"all\":0,\"ids\":[51,52]}"), queued.end());
    EXPECT_NE(std::find(queued.begin(), queued.end(), "155 {\"blocker_id\":3,\"user_id\":13}"), queued.end());
}

TEST_F(MessagesManagerTest, RequestsOfUnknownFriendsAndUnknownIdsNeedNoSocialCall)
{
    // 99 is no friend at all and 14 is h, who has no supported device, so neither can be sent a
    // gift. The requests are removed all the same and count as a success.
    Receive(R"([{"id": 61, "type": 8, "from_fid": 99}, {"id": 62, "type": 10, "from_fid": 14}])");
    manager->AcceptMessages({61, 62}, Record());
    EXPECT_TRUE(social.sent.empty());
    EXPECT_EQ(done, Strings{"true 0"});
    EXPECT_EQ(ListIds(), MessageIds{kPresents});
    Queued();
    // Neither id is in the list. The callback must still come, or the caller would wait for good,
    // but nothing is sent to the server.
    manager->AcceptMessages({1, 2}, Record());
    EXPECT_EQ(done, (Strings{"true 0", "true 0"}));
    EXPECT_TRUE(Queued().empty());
}

TEST_F(MessagesManagerTest, IdsAreComparedOnSixtyFourBits)
{
    // The first id is 2^32 + 4, so its lower 32 bits equal the second. Accepting 4 must leave the
    // larger one in place.
    Receive(R"([{"id": 4294967300, "type": 9}, {"id": 4, "type": 9}])");
    manager->AcceptMessages({4}, Record());
    EXPECT_EQ(ListIds(), (MessageIds{kPresents, 4294967300}));
    EXPECT_EQ(Queued(), Strings{"117 {\"all\":0,\"ids\":[4]}"});
}

TEST_F(MessagesManagerTest, WithoutASocialPlugInNoLocalEntriesAreMade)
{
    // Taken away before the manager is made, so that it starts without a plug-in too, and put back
    // at the end for TearDown.
    app->social = nullptr;
    manager = std::make_unique<CMessagesManager>();
    EXPECT_FALSE(manager->IsOpenPresentsWindow());
    Receive(R"([{"id": 1, "type": 9}])");
    EXPECT_EQ(ListIds(), MessageIds{1});
    app->social = &social;
}

TEST_F(MessagesManagerTest, FindFriendByIdSeesOnlyFriendsWithSupportedDevices)
{
    ASSERT_TRUE(FindFriendById(12));
    EXPECT_EQ(FindFriendById(12)->identity["user_id"].AsString(), "f");
    // h is among the network friends but has no supported device, so the lookup gives null, just
    // as for the unknown 99.
    EXPECT_FALSE(FindFriendById(14));
    EXPECT_FALSE(FindFriendById(99));
}

} // namespace
} // namespace game
