/*
 * Checks how the login state, access token, ids and friends list of the social manager follow the
 * plug-in's result events. Events reach the manager in two ways: sent by hand as JSON, or queued
 * by the scripted plug-in and handed out one per social.Update(). A login goes from pending
 * through the token and the user data to logged in, and the parameterised suites start from a
 * chosen state and compare the state after a call or a result. The table rows write the states as
 * numbers: 0 never logged in, 1 logged out, 2 logged in, 3 pending.
 */
#include "game/social/SocialManager.h"

#include "engine/core/TextConversion.h"
#include "engine/core/tests/SteppedTime.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/SceneManager.h"
#include "game/app/Value.h"
#include "game/app/api/testing/ScriptedSocial.h"
#include "game/app/testing/TestGameApplication.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "platform/window/ScriptedWindowBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

class SocialManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window backend is in place before the application is made and is taken away after it
        // is destroyed, so the application has it for its whole life.
        platform::window::SetWindowBackend(&backend);
        app = std::make_unique<test::CTestGameApplication>();
        app->settingsPath = zj::core::Utf8ToWide(m_tree / "settings");
        app->social = &social;
        social.userInfo = Value::FromJson(R"({"user_id": "win_auto_77", "nickname": "Ann"})");
        // Writes each event it receives into record as "log " and the event's name, which is how
        // the tests see what the manager raises.
        receiver = std::make_unique<test::CRecordingReceiver>("log", record);
    }
    void TearDown() override
    {
        receiver.reset();
        app.reset();
        platform::window::SetWindowBackend(nullptr);
    }

    CSocialManager& Manager() { return *app->GetSocialManager(); }
    static void Send(const std::string& json) { SendEvent(Value::FromJson(json)); }
    // Logs in and receives the user's data.
    void LogIn()
    {
        // Sent by hand, so no social.Update() is needed. The first result stores the token and
        // makes the manager ask for the user's data; the second moves it to StateLoggedIn.
        Send(R"({"id": "social_login_result", "success": true, "access_token": "tok"})");
        Send(R"({"id": "social_user_info_result", "success": true})");
    }
    // Puts the manager into a login state by the plug-in's results or its own Login; the
    // plug-in has nothing queued afterwards.
    void Reach(int state)
    {
        switch (state) {
        case CSocialManager::StateLoggedOut:
            Send(R"({"id": "social_logout_result", "success": true})");
            break;
        case CSocialManager::StateLoggedIn:
            // Login, user data and friends results, one per update.
            Manager().Login(false);
            for (int frame = 0; frame < 3; ++frame)
                social.Update();
            break;
        case CSocialManager::StatePending:
            Manager().Login(false);
            break;
        // StateNeverLoggedIn needs no step, since a fresh manager starts there.
        default:
            break;
        }
        // A failed ASSERT leaves this helper but not the test that called it, which then runs on
        // from the wrong state.
        ASSERT_EQ(Manager().GetLoginState(), state);
        // A pending login still has its result waiting in the plug-in, so the next social.Update()
        // would deliver it and move the manager on.
        ASSERT_EQ(social.QueuedResults(), state == CSocialManager::StatePending ? 1u : 0u);
    }
    bool HasDebugLine(const std::string& line) const
    {
        return std::find(app->debugLines.begin(), app->debugLines.end(), line) != app->debugLines.end();
    }

    gemk::testing::CTempTree m_tree;
    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    // The application keeps a plain pointer to this plug-in, which must therefore outlive it.
    // Tests set that pointer to null to play a game without a plug-in.
    test::CScriptedSocial social;
    std::unique_ptr<test::CTestGameApplication> app;
    std::vector<std::string> record;
    std::unique_ptr<test::CRecordingReceiver> receiver;
};

TEST_F(SocialManagerTest, TheUserIdIsGivenOnlyOnceTheUserDataHasArrived)
{
    EXPECT_EQ(Manager().GetLoginState(), CSocialManager::StateNeverLoggedIn);
    EXPECT_EQ(Manager().GetNetworkUserId(), "");
    Send(R"({"id": "social_login_result", "success": true, "access_token": "tok"})");
    EXPECT_EQ(Manager().GetAccessToken(), "tok");
    EXPECT_EQ(social.CallCount("RequestUserInfo"), 1) << "the login asks for the user's data";
    EXPECT_EQ(Manager().GetNetworkUserId(), "") << "not logged in before the data came";
    Send(R"({"id": "social_user_info_result", "success": true})");
    EXPECT_EQ(Manager().GetLoginState(), CSocialManager::StateLoggedIn);
    EXPECT_EQ(Manager().GetNetworkUserId(), "win_auto_77");
    EXPECT_TRUE(HasDebugLine("CSocialManager::ReceiveEvent social_user_info_result"));
}

TEST_F(SocialManagerTest, NoPluginOrNoUserIdGivesAnEmptyId)
{
    LogIn();
    social.userInfo = Value::FromJson(R"({"nickname": "Ann"})");
    EXPECT_EQ(Manager().GetNetworkUserId(), "");
    // The id is read from the plug-in's user info on each call, so a changed userInfo shows at
    // once, without a new login or event.
    social.userInfo = Value::FromJson(R"({"user_id": 77})");
    EXPECT_EQ(Manager().GetNetworkUserId(), "") << "a number is no text";
    social.userInfo = Value::FromJson(R"({"user_id": "x"})");
    app->social = nullptr;
    EXPECT_EQ(Manager().GetNetworkUserId(), "");
    // Taking the plug-in away did not end the session: with the pointer back, the id is given
    // again without another login.
    app->social = &social;
    EXPECT_EQ(Manager().GetNetworkUserId(), "x");
}

// One result event sent to a manager that is logged in with the token "tok", and what it must
// leave behind.
struct EndCase {
    const char* name;
    const char* event;
    int state;       // afterwards
    bool keepsToken; // the access token stays
    // A non-empty name also means that IsLoginNeeded() must be true afterwards, because the
    // manager hears the event it raised.
    const char* sent; // an event the manager raises, or ""
};

// GoogleTest finds this overload through the namespace of EndCase and uses it to name the
// parameter in failure messages; without it the struct is printed as raw bytes.
void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.event;
}

class SocialManagerEndTest : public SocialManagerTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SocialManagerEndTest, ResultsMoveTheLoginState)
{
    LogIn();
    Send(GetParam().event);
    EXPECT_EQ(Manager().GetLoginState(), GetParam().state);
    EXPECT_EQ(Manager().GetAccessToken(), GetParam().keepsToken ? "tok" : "");
    EXPECT_EQ(Manager().GetNetworkUserId(), GetParam().state == CSocialManager::StateLoggedIn ? "win_auto_77" : "");
    const std::string sent = GetParam().sent;
    EXPECT_EQ(Manager().IsLoginNeeded(), !sent.empty()) << "the raised event comes back to the manager";
    if (!sent.empty()) {
        EXPECT_NE(std::find(record.begin(), record.end(), "log " + sent), record.end());
    }
    // The search above proves that the event was raised; the count proves that it was raised once,
    // and not at all in the rows without one.
    EXPECT_EQ(std::count_if(record.begin(), record.end(),
                            [](const std::string& line) { return line == "log social_error_login_needed"; }),
              sent.empty() ? 0 : 1);
}

// State and token do not always change together. A failed login ends in state 1 and drops the
// token, while user data failing with code 2 also ends in state 1 but keeps it. With code 1 the
// state stays 2 and the login-needed event is raised instead.
INSTANTIATE_TEST_SUITE_P(
    Events, SocialManagerEndTest,
    ::testing::Values(EndCase{"Logout", R"({"id": "social_logout_result", "success": true})", 1, false, ""},
                      EndCase{"Unregister", R"({"id": "social_unregister_result", "success": true})", 1, false, ""},
                      EndCase{"FailedLogout", R"({"id": "social_logout_result", "success": false})", 2, true, ""},
                      EndCase{"FailedLogin", R"({"id": "social_login_result", "success": false})", 1, false, ""},
                      EndCase{"UserDataNeedsLogin", R"({"id": "social_user_info_result", "success": false, "code": 1})", 2, true,
                              "social_error_login_needed"},
                      EndCase{"UserDataFailed", R"({"id": "social_user_info_result", "success": false, "code": 2})", 1, true, ""},
                      EndCase{"OtherEvent", R"({"id": "social_check_login_result", "success": false})", 2, true, ""}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(SocialManagerTest, AFailedLogoutIsReportedAndChangesNothing)
{
    LogIn();
    // That state and token stay as they were is checked by the FailedLogout row above; this test
    // adds the line written to the debug output.
    Send(R"({"id": "social_logout_result", "success": false})");
    EXPECT_TRUE(HasDebugLine("CSocialManager::ReceiveEvent Logout error!"));
}

// One call of Login from the state "from", with the plug-in's scripted answer and the state
// expected right after the call, before any result is delivered.
struct LoginCase {
    const char* name;
    int from;
    bool force;
    test::CScriptedSocial::Answer answer;
    bool calls;  // the plug-in's Login is called
    bool result;
    int to;
};

void PrintTo(const LoginCase& c, std::ostream* out)
{
    *out << c.name;
}

class SocialManagerLoginTest : public SocialManagerTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(SocialManagerLoginTest, LoginCallsThePluginOnlyWhenLoggedOutOrForced)
{
    const LoginCase& c = GetParam();
    Reach(c.from);
    // Reach may have called Login itself. Without clearing, ForcedWhileLoggedIn would count 2
    // calls instead of 1.
    social.calls.clear();
    // Set after Reach, which needs a login that is taken: a refusal scripted earlier would keep
    // ForcedButRefused from getting to state 2.
    social.answers["Login"] = c.answer;
    EXPECT_EQ(Manager().Login(c.force), c.result);
    EXPECT_EQ(social.CallCount("Login"), c.calls ? 1 : 0);
    EXPECT_EQ(Manager().GetLoginState(), c.to);
}

using Answer = test::CScriptedSocial::Answer;
// States 0 and 1 call the plug-in, states 2 and 3 do so when forced. A call that is taken gives
// true and state 3. A refused one gives false and leaves the state alone, so a forced login that
// is refused keeps the running session at 2.
INSTANTIATE_TEST_SUITE_P(
    States, SocialManagerLoginTest,
    ::testing::Values(LoginCase{"NeverLoggedIn", 0, false, Answer::Success, true, true, 3},
                      LoginCase{"LoggedOut", 1, false, Answer::Success, true, true, 3},
                      LoginCase{"RefusedKeepsTheState", 1, false, Answer::Refused, true, false, 1},
                      LoginCase{"RefusedInStateZero", 0, false, Answer::Refused, true, false, 0},
                      LoginCase{"LoggedIn", 2, false, Answer::Success, false, false, 2},
                      LoginCase{"Pending", 3, false, Answer::Success, false, false, 3},
                      LoginCase{"ForcedWhileLoggedIn", 2, true, Answer::Success, true, true, 3},
                      LoginCase{"ForcedButRefused", 2, true, Answer::Refused, true, false, 2}),
    [](const ::testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

TEST_F(SocialManagerTest, WithoutAPluginNothingIsCalledAndNothingIsNamed)
{
    app->social = nullptr;
    // Forced, so the state cannot be what stops the call; the false comes from the missing
    // plug-in.
    EXPECT_FALSE(Manager().Login(true));
    Manager().Logout();
    Manager().Unregister();
    EXPECT_EQ(Manager().GetLoginState(), CSocialManager::StateNeverLoggedIn);
    EXPECT_EQ(Manager().GetNetworkName(), "");
    EXPECT_TRUE(social.calls.empty());
}

// The plug-in's results arrive one per update, each asking for the next part.
TEST_F(SocialManagerTest, ALoginRunsThroughTheUserDataToTheFriends)
{
    social.network = "xj";
    social.userInfo = Value::FromJson(R"({"user_id": "win_auto_5"})");
    ASSERT_TRUE(Manager().Login(false));
    EXPECT_EQ(social.calls, (std::vector<std::string>{"Login"}));
    social.Update();
    // The login result alone does not end the pending state. It brings the token and starts the
    // request for the user data, whose result then makes the state StateLoggedIn.
    EXPECT_EQ(Manager().GetLoginState(), CSocialManager::StatePending);
    EXPECT_EQ(Manager().GetAccessToken(), "scripted_token");
    EXPECT_EQ(Manager().GetSocialId(), "");
    EXPECT_EQ(social.calls, (std::vector<std::string>{"Login", "RequestUserInfo"}));
    social.Update();
    EXPECT_EQ(Manager().GetLoginState(), CSocialManager::StateLoggedIn);
    EXPECT_EQ(social.calls, (std::vector<std::string>{"Login", "RequestUserInfo", "RequestFriendsInfo"}));
    // Made of the network name, a slash and the user id, here "xj" and "win_auto_5".
    EXPECT_EQ(Manager().GetSocialId(), "xj/win_auto_5");
    EXPECT_EQ(Manager().GetNetworkName(), "xj");
    for (const std::string& line : app->debugLines)
        EXPECT_EQ(line.find("scripted_token"), std::string::npos) << "the token is never written: " << line;
}

TEST_F(SocialManagerTest, TheSocialIdNeedsTheUserDataAndItsUserId)
{
    social.network = "xj";
    social.userInfo = Value::FromJson(R"({"user_id": "win_auto_5"})");
    EXPECT_EQ(Manager().GetSocialId(), "") << "never logged in";
    Reach(CSocialManager::StateLoggedIn);
    EXPECT_EQ(Manager().GetSocialId(), "xj/win_auto_5");
    social.userInfo = Value::FromJson(R"({"nickname": "Ann"})");
    EXPECT_EQ(Manager().GetSocialId(), "");
    social.userInfo = Value::FromJson(R"({"user_id": "win_auto_5"})");
    // The user id is valid again, so the empty result below comes from the state alone: the forced
    // login moved the manager from 2 to 3.
    Manager().Login(true);
    EXPECT_EQ(Manager().GetSocialId(), "") << "pending";
}

// One Logout or Unregister from the logged-in state. afterCall is the state when the call returns,
// afterResult the state after one update of the plug-in.
struct LogoutCase {
    const char* name;
    bool unregister;
    bool loggedIn;  // the plug-in's flag
    Answer answer;
    const char* call; // the plug-in's call, or ""
    int afterCall;
    int afterResult;
};

void PrintTo(const LogoutCase& c, std::ostream* out)
{
    *out << c.name;
}

class SocialManagerLogoutTest : public SocialManagerTest, public ::testing::WithParamInterface<LogoutCase> {};

TEST_P(SocialManagerLogoutTest, LogoutWaitsForThePluginOnlyWhileItIsLoggedIn)
{
    const LogoutCase& c = GetParam();
    Reach(CSocialManager::StateLoggedIn);
    // Puts a record into the manager's own list, so that its clearing can be seen whatever the
    // login itself brought.
    Manager().GetNetworkFriends().push_back(std::make_shared<CSocialManager::SocialInfo>());
    social.calls.clear();
    // Set apart from the manager's state, which stays logged in. The rows with false cover a
    // session that the plug-in has already ended by itself.
    social.loggedIn = c.loggedIn;
    social.answers[c.unregister ? "Unregister" : "Logout"] = c.answer;
    if (c.unregister)
        Manager().Unregister();
    else
        Manager().Logout();
    EXPECT_EQ(social.calls, std::string(c.call).empty() ? std::vector<std::string>() : std::vector<std::string>{c.call});
    EXPECT_EQ(Manager().GetLoginState(), c.afterCall);
    social.Update();
    EXPECT_EQ(Manager().GetLoginState(), c.afterResult);
    const bool ended = c.afterResult == CSocialManager::StateLoggedOut;
    EXPECT_EQ(Manager().GetAccessToken(), ended ? "" : social.accessToken);
    EXPECT_EQ(Manager().GetNetworkFriends().empty(), ended) << "the social data goes with the session";
    // A failed Unregister writes the same line as a failed Logout, so both Failed rows expect it.
    EXPECT_EQ(HasDebugLine("CSocialManager::ReceiveEvent Logout error!"), c.answer == Answer::Failed);
}

// With the plug-in logged out, no call is made and state 1 follows at once. Otherwise the manager
// goes to 3 and waits for a successful result to reach 1; a failed, missing or refused answer
// leaves it at 3 with token and friends kept.
INSTANTIATE_TEST_SUITE_P(
    Calls, SocialManagerLogoutTest,
    ::testing::Values(LogoutCase{"LoggedOutPlugin", false, false, Answer::Success, "", 1, 1},
                      LogoutCase{"Logout", false, true, Answer::Success, "Logout", 3, 1},
                      LogoutCase{"FailedLogout", false, true, Answer::Failed, "Logout", 3, 3},
                      LogoutCase{"UnansweredLogout", false, true, Answer::Silent, "Logout", 3, 3},
                      LogoutCase{"RefusedLogoutStillWaits", false, true, Answer::Refused, "Logout", 3, 3},
                      LogoutCase{"UnregisterLoggedOutPlugin", true, false, Answer::Success, "", 1, 1},
                      LogoutCase{"Unregister", true, true, Answer::Success, "Unregister", 3, 1},
                      LogoutCase{"FailedUnregister", true, true, Answer::Failed, "Unregister", 3, 3}),
    [](const ::testing::TestParamInfo<LogoutCase>& info) { return std::string(info.param.name); });

TEST_F(SocialManagerTest, ANewLoginErrorLeavesTheSessionOnceUntilTheNextLogin)
{
    // Counts the switches over the whole test, so the expected numbers below add up: 1, still 1,
    // 2, still 2.
    const auto switches = [this] {
        return std::count(app->debugLines.begin(), app->debugLines.end(), "CSceneManager::SwitchToScene SceneType 6");
    };
    const auto loginNeeded = [] { SendEvent(MakeEvent("social_error_login_needed")); };
    loginNeeded();
    EXPECT_TRUE(Manager().IsLoginNeeded());
    // The event just sets the flag. The scene change happens in the next Update, which also clears
    // the flag.
    Manager().Update();
    EXPECT_FALSE(Manager().IsLoginNeeded());
    EXPECT_EQ(switches(), 1);
    EXPECT_EQ(GetSceneManager()->GetRequestedScene(), CSceneManager::kSceneLogout);
    EXPECT_EQ(GetSceneManager()->GetSceneParams().AsString(), "account_detached");
    loginNeeded();
    Manager().Update();
    // A second update shows that the ignored error is not kept back and acted on a frame later.
    Manager().Update();
    EXPECT_EQ(switches(), 1) << "the second error before a login";

    social.answers["Login"] = Answer::Refused;
    Manager().Login(false);
    loginNeeded();
    Manager().Update();
    EXPECT_EQ(switches(), 2) << "a login, even a refused one, lets the next error through";

    loginNeeded();
    // Comes between the error and the Update that would act on it, so no switch follows although
    // the refused login above had already let one through.
    Manager().Login(false);
    Manager().Update();
    EXPECT_EQ(switches(), 2) << "the login clears a pending error";
}

} // namespace
} // namespace game
