#include "game/social/SocialManager.h"

#include "engine/core/TextConversion.h"
#include "engine/core/tests/SteppedTime.h"
#include "game/app/Events.h"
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
        platform::window::SetWindowBackend(&backend);
        app = std::make_unique<test::CTestGameApplication>();
        app->settingsPath = zj::core::Utf8ToWide(m_tree / "settings");
        app->social = &social;
        social.userInfo = Value::FromJson(R"({"user_id": "win_auto_77", "nickname": "Ann"})");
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
        Send(R"({"id": "social_login_result", "success": true, "access_token": "tok"})");
        Send(R"({"id": "social_user_info_result", "success": true})");
    }
    bool HasDebugLine(const std::string& line) const
    {
        return std::find(app->debugLines.begin(), app->debugLines.end(), line) != app->debugLines.end();
    }

    gemk::testing::CTempTree m_tree;
    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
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
    social.userInfo = Value::FromJson(R"({"user_id": 77})");
    EXPECT_EQ(Manager().GetNetworkUserId(), "") << "a number is no text";
    social.userInfo = Value::FromJson(R"({"user_id": "x"})");
    app->social = nullptr;
    EXPECT_EQ(Manager().GetNetworkUserId(), "");
    app->social = &social;
    EXPECT_EQ(Manager().GetNetworkUserId(), "x");
}

struct EndCase {
    const char* name;
    const char* event;
    int state;       // afterwards
    bool keepsToken; // the access token stays
    const char* sent; // an event the manager raises, or ""
};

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
    if (!sent.empty()) {
        EXPECT_NE(std::find(record.begin(), record.end(), "log " + sent), record.end());
    }
    EXPECT_EQ(std::count_if(record.begin(), record.end(),
                            [](const std::string& line) { return line == "log social_error_login_needed"; }),
              sent.empty() ? 0 : 1);
}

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
    Send(R"({"id": "social_logout_result", "success": false})");
    EXPECT_TRUE(HasDebugLine("CSocialManager::ReceiveEvent Logout error!"));
}

} // namespace
} // namespace game
