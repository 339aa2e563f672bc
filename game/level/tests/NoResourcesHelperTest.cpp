// The shortage helper: which window entry each application event reaches, the window
// queued and shown a frame later, and its registration through the application link.
#include "BriefingTestSupport.h"

#include "game/app/ApplicationLink.h"
#include "game/app/EventReceiverList.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameHooks.h"
#include "game/app/WindowsManager.h"
#include "game/level/NoResourcesHelper.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using Strings = std::vector<std::string>;

class NoResourcesHelperTest : public test::CBriefingTest {
protected:
    void SetUp() override
    {
        // The base set-up must come first, since the helper joins the receivers of the application
        // link as it is built. A fatal assertion inside a called function ends only that function,
        // so its failure has to be asked for here.
        CBriefingTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        RecordWindowEntries();
        helper = std::make_unique<CNoResourcesHelper>();
    }
    void TearDown() override
    {
        // The helper goes while the application still exists, so it can take itself off the
        // receiver list. The opposite order has its own test at the end.
        helper.reset();
        CBriefingTest::TearDown();
    }
    void SetLives(int32_t lives, int32_t maxLives)
    {
        profile::CClientInfo::UserProfileInfo* info = GetUserProfileInfo();
        ASSERT_NE(info, nullptr);
        info->lives = lives;
        info->maxLives = maxLives;
    }

    std::unique_ptr<CNoResourcesHelper> helper;
};

TEST_F(NoResourcesHelperTest, EachShortageOpensItsWindowAFrameLater)
{
    // A missing count reads as 0, and so does a count given as the string "7". For no_more_lives
    // the profile decides: 0 of 5 lives opens the regeneration window, 5 of 5 the plain one.
    const struct {
        const char* event;
        int32_t lives;
        const char* call;
    } cases[] = {
        {R"({"id": "no_stars", "count": 12})", 5, "makeNoStarsPopup(12)"},
        {R"({"id": "no_diamonds"})", 5, "makeNoDiamondsPopup(0)"},
        {R"({"id": "no_diamonds", "count": "7"})", 5, "makeNoDiamondsPopup(0)"},
        {R"({"id": "no_more_lives"})", 0, "makeMoreLivesRegenerationPopup()"},
        {R"({"id": "no_more_lives"})", 5, "makeMoreLivesPopup()"},
        {R"({"id": "ask_lives"})", 5, "makeAskLivesWindow()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // Both logs are emptied for each case, so the call list must hold exactly one entry and
        // made.front() is the window of this case.
        hookCalls.clear();
        made.clear();
        SetLives(c.lives, 5);
        SendEvent(Value::FromJson(c.event));
        ASSERT_EQ(hookCalls, Strings{c.call});
        EXPECT_NE(RootModal(), made.front()) << "queued, not shown at once";
        RunFrame();
        EXPECT_EQ(RootModal(), made.front());
        root->CloseModal();
    }
}

TEST_F(NoResourcesHelperTest, OtherEventsAndEmptyEntriesQueueNothing)
{
    // Two ways of having no window: an empty entry, which must not be called, and an entry that
    // returns null. The log therefore ends with the single line of the second one, and neither may
    // leave anything in the queue.
    GetGameHooks().makeNoDiamondsPopup = nullptr;
    GetGameHooks().makeAskLivesWindow = [this]() -> ui::CWindow* {
        hookCalls.push_back("null window");
        return nullptr;
    };
    for (const char* event : {R"({"id": "other", "count": 3})", R"({"id": "no_diamonds", "count": 3})",
             R"({"id": "ask_lives"})"})
        SendEvent(Value::FromJson(event));
    EXPECT_EQ(hookCalls, Strings{"null window"});
    EXPECT_TRUE(GetWindowsManager()->IsEmpty());
    RunFrame();
    EXPECT_EQ(RootModal(), nullptr);
}

TEST_F(NoResourcesHelperTest, TheHelperLeavesTheReceiversWhenItGoes)
{
    CEventReceiverList* receivers = GetApplicationLink()->receivers;
    ASSERT_TRUE(receivers->Contains(helper.get()));
    // The address is kept only to look it up in the list after the object is gone; the test does
    // not read through it.
    const CNoResourcesHelper* gone = helper.get();
    helper.reset();
    EXPECT_FALSE(receivers->Contains(gone));
    // With a helper alive this event would have called makeNoStarsPopup, as in the first test, so
    // an empty log shows that nobody received it.
    SendEvent(Value::FromJson(R"({"id": "no_stars", "count": 1})"));
    EXPECT_TRUE(hookCalls.empty());
}

TEST_F(NoResourcesHelperTest, AHelperThatOutlivesTheApplicationGoesQuietly)
{
    // The application lets go of the root window before the root is freed, and only then goes
    // itself. From there on the link is null while the helper still lives.
    app->SetRootWindow(nullptr);
    root.reset();
    app.reset();
    EXPECT_EQ(GetApplicationLink(), nullptr);
    // Under the address sanitizer a removal from the freed application's list fails here.
    helper.reset();
    // A helper must also bear being built and destroyed with no application to register with.
    std::make_unique<CNoResourcesHelper>().reset();
}

} // namespace
} // namespace game
