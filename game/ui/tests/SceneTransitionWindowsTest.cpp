#include "PopupTestSupport.h"

#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameHooks.h"
#include "game/app/SceneManager.h"
#include "game/profile/Profile.h"
#include "game/social/SocialManager.h"
#include "game/ui/SceneTransitionWindows.h"
#include "game/ui/SceneWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace game::ui::test {
namespace {

using Answer = game::test::CScriptedSocial::Answer;

// The scene windows run through the real scene manager on the creators the game
// registers; the profile is logged in on the recording server and the social manager
// through the scripted plug-in.
class SceneTransitionWindowsTest : public CPopupTest {
protected:
    SceneTransitionWindowsTest()
    {
        popupLayouts["load_window"] = "<window id='load_window' width='200' height='150'/>";
    }
    void SetUp() override
    {
        server.SetReady(true);
        social.network = "xj";
        social.userInfo = Value::FromJson(R"({"user_id": "win_auto_5"})");
        CPopupTest::SetUp();
        // The base puts the hook table back as it was; the game's own scene windows are
        // registered here, except those that would replace the ones under test: a request
        // for them stays pending, and a busy request gets no load window.
        CGameHooks& hooks = GetGameHooks();
        RegisterSceneWindows(hooks);
        hooks.createSplashWindow = nullptr;
        hooks.createLoadWindow = nullptr;
        hooks.createStartWindow = nullptr;
        hooks.createGameWindow = nullptr;
    }
    CSocialManager& Social() { return *GetSocialManager(); }
    CLogoutSceneWindow* LogoutWindow() const { return dynamic_cast<CLogoutSceneWindow*>(GetRootWidget()); }
    // How often the scene of that type has been requested so far.
    long Requests(int sceneType)
    {
        const std::string line = "CSceneManager::SwitchToScene SceneType " + std::to_string(sceneType);
        return std::count(Host().debugLines.begin(), Host().debugLines.end(), line);
    }
    bool HasCommand(int command) const
    {
        for (size_t index = 0; index < server.GetSentCount(); ++index) {
            if (server.GetSent(index).data["cmd"].AsInt() == command)
                return true;
        }
        return false;
    }
    // The social login runs through its results, one per frame, to the friends request.
    void LogInSocial()
    {
        social.loggedIn = true;
        ASSERT_TRUE(Social().Login(false));
        for (int frame = 0; frame < 3 && social.QueuedResults() > 0; ++frame)
            RunFrame();
        ASSERT_EQ(Social().GetLoginState(), CSocialManager::StateLoggedIn);
        ASSERT_EQ(social.QueuedResults(), 0u);
        social.calls.clear();
    }
    // The server login is answered with the user id and every later request with "{}".
    void LogInServer()
    {
        ASSERT_TRUE(Profile().SocialLogin("xj/win_auto_5", "v", "t"));
        ASSERT_TRUE(server.Answer(server.GetSentCount() - 1, Value::FromJson(R"({"user_id": 8})")));
        for (int frame = 0; frame < 4; ++frame) {
            for (size_t index = 0; index < server.GetSentCount(); ++index)
                server.Answer(index, Value::FromJson("{}"));
            RunFrame();
        }
        ASSERT_TRUE(Profile().HasUserId());
        ASSERT_FALSE(Profile().IsWaitingForServer());
    }
    void SetLoginSettings()
    {
        Profile().AcceptUserAgreement();
        Profile().SetUserLogin("ann");
        Profile().SetAutoLogin(true);
    }
    // Frames until the scene manager has made the logout window; null when it has not.
    CLogoutSceneWindow* AwaitLogoutWindow()
    {
        for (int frame = 0; frame < 3 && !LogoutWindow(); ++frame)
            RunFrame();
        return LogoutWindow();
    }
};

struct LogoutRow {
    const char* name;
    const char* params; // JSON, or a text when it does not start with "{"
    const char* call;   // the social plug-in's call at step 0
    bool forgets;       // the server user is forgotten before the session ends
    bool keepsAgreement;
    // How the scene is reached: the social manager's login error, or a direct request.
    bool byLoginError;
};

void PrintTo(const LogoutRow& row, std::ostream* out)
{
    *out << row.name;
}

Value ParamsOf(const LogoutRow& row)
{
    return row.params[0] == '{' ? Value::FromJson(row.params) : Value(row.params);
}

class LogoutSceneTest : public SceneTransitionWindowsTest, public ::testing::WithParamInterface<LogoutRow> {};

TEST_P(LogoutSceneTest, OneStepPerFrameToTheStartScene)
{
    const LogoutRow& row = GetParam();
    LogInServer();
    LogInSocial();
    SetLoginSettings();
    if (row.byLoginError)
        SendEvent(MakeEvent("social_error_login_needed"));
    else
        GetSceneManager()->SwitchToScene(CSceneManager::kSceneLogout, ParamsOf(row));
    CLogoutSceneWindow* window = AwaitLogoutWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsLayoutLoaded());

    // Step 0 has run: the social session is ending.
    ASSERT_EQ(window->GetStep(), 1);
    EXPECT_EQ(social.calls, std::vector<std::string>{row.call});
    EXPECT_EQ(Social().GetLoginState(), CSocialManager::StatePending);
    EXPECT_TRUE(Profile().HasUserId());

    // The plug-in's result comes in this frame's plug-in update; step 1 follows it.
    RunFrame();
    EXPECT_EQ(Social().GetLoginState(), CSocialManager::StateLoggedOut);
    ASSERT_EQ(window->GetStep(), 2);
    EXPECT_FALSE(Profile().HasUserId()) << "the session is reset";
    EXPECT_EQ(HasCommand(14), row.forgets) << "only a forgotten user is logged out before the reset";
    EXPECT_EQ(Profile().GetUserLogin(), row.forgets ? "" : "ann");
    EXPECT_TRUE(Profile().GetAutoLogin());
    EXPECT_TRUE(Profile().GetUserAgreement());

    RunFrame();
    ASSERT_EQ(window->GetStep(), 3);
    EXPECT_EQ(Profile().GetUserAgreement(), row.keepsAgreement);
    EXPECT_EQ(Profile().GetUserLogin(), "");
    EXPECT_FALSE(Profile().GetAutoLogin());
    EXPECT_EQ(Requests(CSceneManager::kSceneStart), 0);

    const Value params = ParamsOf(row);
    const bool handsOn = params.GetType() == Value::ValueTypeString;
    for (long frame = 1; frame <= 3; ++frame) {
        RunFrame();
        ASSERT_EQ(LogoutWindow(), window) << "no start window is registered here";
        EXPECT_EQ(window->GetStep(), 3);
        EXPECT_EQ(Requests(CSceneManager::kSceneStart), frame) << "step 3 repeats every frame";
        EXPECT_EQ(GetSceneManager()->GetRequestedScene(), CSceneManager::kSceneStart);
        const Value& sent = GetSceneManager()->GetSceneParams();
        if (handsOn)
            EXPECT_EQ(sent.AsString(), params.AsString());
        else
            EXPECT_EQ(sent.GetType(), Value::ValueTypeNull);
    }
    EXPECT_EQ(social.calls.size(), 1u) << "the social plug-in is called once";
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, LogoutSceneTest,
    ::testing::Values(LogoutRow{"Unregister", R"({"unregister_social": true})", "Unregister", false, false, false},
                      LogoutRow{"Logout", "{}", "Logout", false, false, false},
                      LogoutRow{"RemoveProfile", R"({"remove_profile": true})", "Logout", true, false, false},
                      LogoutRow{"SwitchToLogin", "login", "Logout", false, true, false},
                      LogoutRow{"AccountDetached", "account_detached", "Logout", false, false, true}),
    [](const ::testing::TestParamInfo<LogoutRow>& info) { return std::string(info.param.name); });

TEST_F(SceneTransitionWindowsTest, TheLogoutWaitsWhileTheSocialLogoutIsPending)
{
    LogInServer();
    LogInSocial();
    SetLoginSettings();
    social.answers["Logout"] = Answer::Silent;
    GetSceneManager()->SwitchToScene(CSceneManager::kSceneLogout, Value());
    CLogoutSceneWindow* window = AwaitLogoutWindow();
    ASSERT_NE(window, nullptr);
    for (int frame = 0; frame < 4; ++frame) {
        RunFrame();
        EXPECT_EQ(window->GetStep(), 1);
    }
    EXPECT_EQ(Social().GetLoginState(), CSocialManager::StatePending);
    EXPECT_TRUE(Profile().HasUserId()) << "nothing of the profile changes while waiting";
    EXPECT_EQ(Profile().GetUserLogin(), "ann");

    SendEvent(Value::FromJson(R"({"id": "social_logout_result", "success": true})"));
    RunFrame();
    EXPECT_EQ(window->GetStep(), 2);
    EXPECT_FALSE(Profile().HasUserId());
}

// A player who never logged in to a network, on a host without a social plug-in.
TEST_F(SceneTransitionWindowsTest, WithoutASocialPluginTheLogoutGoesOnFromStateZero)
{
    Host().social = nullptr;
    SetLoginSettings();
    GetSceneManager()->SwitchToScene(CSceneManager::kSceneLogout, Value());
    CLogoutSceneWindow* window = AwaitLogoutWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Social().GetLoginState(), CSocialManager::StateNeverLoggedIn);
    RunFrame();
    RunFrame();
    EXPECT_EQ(window->GetStep(), 3);
    EXPECT_FALSE(Profile().GetUserAgreement());
    RunFrame();
    EXPECT_EQ(GetSceneManager()->GetRequestedScene(), CSceneManager::kSceneStart);
    EXPECT_TRUE(social.calls.empty());
}

TEST_F(SceneTransitionWindowsTest, TheRestartingSceneAsksForTheLevelAgainAtEveryUpdate)
{
    const Value params = Value::FromJson(R"({"mission": 12})");
    GetSceneManager()->SwitchToScene(CSceneManager::kSceneRestarting, params);
    for (int frame = 0; frame < 3 && !dynamic_cast<CRestartingSceneWindow*>(GetRootWidget()); ++frame)
        RunFrame();
    auto* window = dynamic_cast<CRestartingSceneWindow*>(GetRootWidget());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsLayoutLoaded());
    const long before = Requests(CSceneManager::kSceneLevel);
    EXPECT_GE(before, 1);
    for (long frame = 1; frame <= 3; ++frame) {
        RunFrame();
        ASSERT_EQ(GetRootWidget(), window) << "no level window is registered here";
        EXPECT_EQ(Requests(CSceneManager::kSceneLevel), before + frame);
        EXPECT_EQ(GetSceneManager()->GetRequestedScene(), CSceneManager::kSceneLevel);
        EXPECT_EQ(GetSceneManager()->GetSceneParams().ToString(), params.ToString())
            << "the stored parameters, unchanged by its own requests";
    }
}

} // namespace
} // namespace game::ui::test
