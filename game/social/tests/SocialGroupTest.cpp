// The social groups of "social.config": the lookup, the reward through the social section
// and the joins by page or through the plug-in.
#include "game/social/SocialGroup.h"

#include "game/app/EventReceiver.h"
#include "game/app/Events.h"
#include "game/profile/tests/SectionTestHost.h"
#include "game/social/tests/SocialConfigFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;


// The host whose system answers CanOpenUrl as the test sets.
class CGroupApplication : public test::CProfileTestApplication {
public:
    bool CanOpenUrl(const std::string&) override { return canOpen; }
    bool canOpen = true;
};

class SocialGroupTest : public test::SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        test::PrimeSocialConfig();
        ASSERT_EQ(GetProjectConfig("social.config").GetType(), Value::ValueTypeObject);
        // The same host set-up on the application that answers CanOpenUrl as set.
        const std::u16string settings = app->settingsPath;
        // The event log was built on the old application, so it goes first. The settings path was
        // copied above because the application holding it is destroyed here.
        log.reset();
        app.reset();
        auto made = std::make_unique<CGroupApplication>();
        // The plain pointer stays valid after the move into app, which hands over ownership but
        // leaves the object where it is.
        groupApp = made.get();
        made->server = &server;
        made->settingsPath = settings;
        made->social = &social;
        made->statistics = &statistics;
        app = std::move(made);
        log = std::make_unique<test::CEventLog>(*app);
        social.network = "vk";
        LoadProfile();
        // Called for its effect: it empties the queue, so the commands a test compares are its
        // own.
        Queued();
        receiver = std::make_unique<CEventReceiver>();
    }
    void TearDown() override
    {
        receiver.reset();
        SectionTest::TearDown();
    }
    // Writes each call down as the flag and the code, such as "false 0". The callback holds this
    // fixture and must not outlive it.
    std::function<void(bool, int32_t)> Record()
    {
        return [this](bool success, int32_t code) {
            completions.push_back((success ? "true " : "false ") + std::to_string(code));
        };
    }

    CGroupApplication* groupApp = nullptr;
    std::unique_ptr<CEventReceiver> receiver;
    Strings completions;
};

TEST_F(SocialGroupTest, TheFirstEntryOfTheContentTypeIsFound)
{
    const std::unique_ptr<SocialGroup> group = FindSocialGroup(1);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->contentType, 1);
    EXPECT_EQ(group->rewardId, 2);
    EXPECT_EQ(group->groupId, "g1");
    EXPECT_EQ(group->link, "https://vk.example/g1");
    EXPECT_EQ(group->appLink, "");
    EXPECT_EQ(FindSocialGroup(2)->groupId, "77") << "a present key is read as text";
    EXPECT_FALSE(FindSocialGroup(9));
    // The network is read at each lookup, so switching it is enough to turn the type 1 found above
    // into a null result.
    social.network = "ok";
    EXPECT_FALSE(FindSocialGroup(1)) << "no entries for the network";
}

TEST_F(SocialGroupTest, RewardIdThreeMeansNoReward)
{
    // The award list is not empty, yet the amount is 0. A group with this reward id counts as
    // claimed from the start, so ClaimReward returns false and queues no command.
    SocialSection().GetSocialAwards() = {{9, 3, 50}};
    const SocialGroup group(Value::FromJson(R"({"custom_message_content_type": 2, "social_reward_id": 3})"));
    EXPECT_EQ(group.GetRewardAmount(), 0);
    EXPECT_TRUE(group.IsRewardClaimed());
    EXPECT_FALSE(group.ClaimReward());
    EXPECT_TRUE(Queued().empty());
}

TEST_F(SocialGroupTest, ARewardIsClaimedOnce)
{
    SocialSection().GetSocialAwards() = {{2, 2, 20}};
    const std::unique_ptr<SocialGroup> group = FindSocialGroup(1);
    const int32_t before = Info().GetBalance().game;
    EXPECT_EQ(group->GetRewardAmount(), 20);
    EXPECT_FALSE(group->IsRewardClaimed());
    EXPECT_TRUE(group->ClaimReward());
    EXPECT_EQ(Queued(), Strings{"122 {\"id\":2}"});
    EXPECT_EQ(Info().GetBalance().game, before + 20);
    EXPECT_TRUE(group->IsRewardClaimed());
    // Queued() above already took the first claim's command, so the empty queue below shows that
    // the second claim added none.
    EXPECT_FALSE(group->ClaimReward());
    EXPECT_TRUE(Queued().empty());
}

TEST_F(SocialGroupTest, OnFacebookTheJoinOpensThePageAndSucceedsAtOnce)
{
    social.network = "facebook";
    // A success is scripted although the plug-in must stay unused; the call count of 0 at the end
    // shows that this network bypasses it.
    social.answers["JoinGroup"] = test::CScriptedSocial::Answer::Success;
    const std::unique_ptr<SocialGroup> group = FindSocialGroup(1);
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->Join(*receiver, Record()));
    // While canOpen was true the link into the app was opened; now the web page is. The completion
    // runs inside Join both times, without an update of the plug-in.
    groupApp->canOpen = false;
    EXPECT_TRUE(group->Join(*receiver, Record()));
    EXPECT_EQ(groupApp->openedUrls, (Strings{"fb://group/f1", "https://fb.example/f1"}));
    EXPECT_EQ(completions, (Strings{"true 0", "true 0"}));
    EXPECT_EQ(social.CallCount("JoinGroup"), 0);
}

TEST_F(SocialGroupTest, APluginJoinReportsItsResultOnce)
{
    social.answers["JoinGroup"] = test::CScriptedSocial::Answer::Failed;
    const std::unique_ptr<SocialGroup> group = FindSocialGroup(1);
    EXPECT_TRUE(group->Join(*receiver, Record()));
    EXPECT_EQ(social.sent, Strings{"JoinGroup g1"});
    EXPECT_TRUE(completions.empty());
    social.Update();
    // The update above delivered the scripted failure. This second result finds no handler any
    // more, so one completion remains.
    SendEvent(MakeEvent("social_join_group_result"));
    EXPECT_EQ(completions, Strings{"false 0"});
    EXPECT_TRUE(groupApp->openedUrls.empty());
}

TEST_F(SocialGroupTest, WithoutAPluginTheJoinFails)
{
    // Looked up while the plug-in is still there, because without one the lookup itself gives
    // null, as the last line checks.
    const std::unique_ptr<SocialGroup> group = FindSocialGroup(1);
    app->social = nullptr;
    EXPECT_FALSE(group->Join(*receiver, Record()));
    EXPECT_EQ(completions, Strings{"false 0"});
    EXPECT_FALSE(FindSocialGroup(1));
}

} // namespace
} // namespace game
