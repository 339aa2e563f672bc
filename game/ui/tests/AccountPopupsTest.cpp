/*
 * Drives the account popups: the logout and reset confirmations, the login notice and the services
 * window. The fixture supplies their layouts as text and puts a fake plug-in into the host, so a
 * test sets the login state by hand and counts the calls that come back. Input arrives either as a
 * press on a named child or as an event sent through the application. Results are read from
 * closing flags, child flags, the account button's text and picture, the requested scene and the
 * notices that open on later frames.
 */
#include "PopupTestSupport.h"

#include "engine/core/TextConversion.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/app/SceneManager.h"
#include "game/app/api/CounterPlugin.h"
#include "game/ui/AccountPopups.h"
#include "game/ui/Button.h"
#include "game/ui/Image.h"
#include "game/ui/InfoPopups.h"
#include "game/ui/Label.h"

#include <string>

namespace game::ui::test {
namespace {

using zj::res::MakeKey;
using WindowPtr = zj::misc::CRefPtr<CWindow>;

// A game-services plug-in whose login state the test sets; it counts the calls.
class CFakeGameServices : public api::ICounterPlugin {
public:
    void Update() override {}
    void Count(int32_t, int32_t) override {}
    void Login() override { ++logins; }
    void Logout() override { ++logouts; }
    bool IsLoggedIn() override { return loggedIn; }
    void ShowAchievements() override { ++achievements; }

    bool loggedIn = false;
    int logins = 0;
    int logouts = 0;
    int achievements = 0;
};

// The "other" button gives each layout a sender that the window has no answer for, so a handler
// that reacts to any press is caught.
const char* const kYesNo = "<button id='yes' width='20' height='20'/><button id='no' width='20' height='20'/>"
                           "<button id='other' width='20' height='20'/>";

// The label starts as "layout" and no picture is set, which lets a test tell an untouched button
// from one that was switched on (green, "Sign out") or off (blue, "Sign in").
const char* const kAccountButton =
    "<button id='account_button' width='60' height='24'><properties on_image='kit_green' off_image='kit_blue' "
    "on_text='Sign out' off_text='Sign in'/><label id='text' text='layout' width='50' height='20'/></button>";

// With false the account panel stays but is empty, while the achievements button is there in both
// forms.
std::string ServicesWindow(bool withAccountButton)
{
    return std::string("<window id='google_play_services_window' width='200' height='100' orient='vertical'>") +
        "<widget id='account_panel' width='200' height='40'>" + (withAccountButton ? kAccountButton : "") +
        "</widget><button id='achievements_button' width='60' height='24'/></window>";
}

class AccountPopupsTest : public CPopupTest {
protected:
    AccountPopupsTest()
    {
        popupLayouts["logout_confiramtion"] = "<widget id='logout_confiramtion' width='120' height='40'>" +
            std::string(kYesNo) + "</widget>";
        popupLayouts["reset_profile_confiramtion"] = "<widget id='reset_profile_confiramtion' width='120' "
            "height='40'>" + std::string(kYesNo) + "</widget>";
        popupLayouts["no_google_play_games_login"] = "<widget id='no_google_play_games_login' width='120' "
            "height='40'><button id='ok' width='20' height='20'/><button id='other' width='20' height='20'/></widget>";
        popupLayouts["google_play_services_window"] = ServicesWindow(true);
    }
    void SetUp() override
    {
        CPopupTest::SetUp();
        // The splash flag is global and outlives the fixture, so its old value is kept here and
        // put back in TearDown.
        m_splash = g_splash_shown_flag;
        g_splash_shown_flag = true;
        Host().counter = &services;
    }
    void TearDown() override
    {
        // The host holds a plain pointer to a member of this fixture, so it is cleared before the
        // fixture goes. The check on app lets teardown run when there is no application.
        if (app)
            Host().counter = nullptr;
        g_splash_shown_flag = m_splash;
        CPopupTest::TearDown();
    }

    // A scene request the windows under test never make, so that a request they make shows.
    void ResetSceneRequest() { GetSceneManager()->SwitchToScene(CSceneManager::kSceneLogout + 1, Value()); }
    // Gives null when the child is missing or is not a CButton; the text and picture helpers turn
    // that into "(none)" instead of crashing.
    CButton* AccountButton(CWindow& window)
    {
        return dynamic_cast<CButton*>(window.FindChild(MakeKey("account_button"), true).get());
    }
    std::string AccountText(CWindow& window)
    {
        CButton* button = AccountButton(window);
        const auto* label = button ? dynamic_cast<CLabel*>(button->FindChild(MakeKey("text"), false).get()) : nullptr;
        return label ? zj::core::WideToUtf8(label->GetText()) : std::string("(none)");
    }
    std::string AccountImage(CWindow& window)
    {
        CButton* button = AccountButton(window);
        return button ? PictureOf(button->GetBackground()) : std::string("(none)");
    }
    void Send(const Value& event) { GetGameApplication()->Transmit(event); }
    // Builds the event that reports the end of a login. It carries only the outcome; the fake's
    // loggedIn is separate and a test has to set it itself.
    Value LoginResult(bool success)
    {
        Value event(Value::ValueTypeObject);
        event["id"] = Value("gameplay_integration_login_result");
        event["success"] = Value(success);
        return event;
    }
    // The notices the windows manager opens, one per frame, each closed again.
    int QueuedNotices()
    {
        int notices = 0;
        // Five frames leave room for more notices than the two that a test here expects at most,
        // so a surplus one is counted too. Closing the modal after each frame makes way for the
        // next.
        for (int frame = 0; frame < 5; ++frame) {
            RunFrame();
            if (dynamic_cast<CNoGooglePlayGamesLoginWindow*>(RootModal()))
                ++notices;
            root->CloseModal();
        }
        return notices;
    }

    CFakeGameServices services;

private:
    bool m_splash = false;
};

// One press and its expected outcome: window picks the class ("logout" or else the restart
// window), sender is the child pressed, closes and switches are what must follow.
struct CConfirmationCase {
    const char* window;
    const char* sender;
    bool closes;
    bool switches;
};

TEST_F(AccountPopupsTest, ConfirmationsCloseOrGoToTheLogoutScene)
{
    const CConfirmationCase cases[] = {
        {"logout", "no", true, false},
        {"logout", "close_button", true, false},
        {"logout", "yes", false, true},
        {"logout", "other", false, false},
        {"reset", "no", true, false},
        {"reset", "close_button", true, false},
        {"reset", "yes", false, true},
        {"reset", "other", false, false},
    };
    for (const CConfirmationCase& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.sender);
        const bool logout = std::string(c.window) == "logout";
        WindowPtr window(logout ? static_cast<CWindow*>(new CLogoutConfirmationWindow())
                                : static_cast<CWindow*>(new CRestartGameWindow()));
        // Finding "yes" proves that the window took its layout from popupLayouts; without it the
        // presses below would test nothing.
        ASSERT_TRUE(window->FindChild(MakeKey("yes"), true));
        root->ShowModal(window);
        Frame(1000);
        ResetSceneRequest();
        // A "released" event from the same sender must do nothing. It is sent before the press,
        // while the closing flag and the scene request are still untouched.
        window->OnEvent("released", window->FindChild(MakeKey(c.sender), true).get());
        EXPECT_FALSE(window->IsClosing());
        EXPECT_NE(GetSceneManager()->GetRequestedScene(), CSceneManager::kSceneLogout);
        Press(*window, c.sender);
        EXPECT_EQ(window->IsClosing(), c.closes);
        // ResetSceneRequest left kSceneLogout + 1 as the request, so equality with kSceneLogout
        // can only come from this press. Comparing the result with c.switches covers both outcomes
        // in one line.
        EXPECT_EQ(GetSceneManager()->GetRequestedScene() == CSceneManager::kSceneLogout, c.switches);
        if (c.switches) {
            const Value& params = GetSceneManager()->GetSceneParams();
            // Both windows ask for the same scene and differ in the parameters: a logout passes
            // null, a reset asks for the profile and the social registration to be removed as
            // well.
            if (logout) {
                EXPECT_EQ(params.GetType(), Value::ValueTypeNull);
            } else {
                EXPECT_TRUE(params["remove_profile"].AsBool());
                EXPECT_TRUE(params["unregister_social"].AsBool());
            }
        }
        root->CloseModal();
    }
}

TEST_F(AccountPopupsTest, LoginNoticeClosesOnOkThenRunsTheCommonHandling)
{
    for (const char* sender : {"ok", "close_button", "other"}) {
        SCOPED_TRACE(sender);
        WindowPtr notice(new CNoGooglePlayGamesLoginWindow());
        ASSERT_TRUE(notice->FindChild(MakeKey("ok"), true));
        root->ShowModal(notice);
        Frame(1000);
        Press(*notice, sender);
        // Two of the three senders close the notice; "other" must leave it open.
        EXPECT_EQ(notice->IsClosing(), std::string(sender) != "other");
        root->CloseModal();
    }
}

TEST_F(AccountPopupsTest, RefreshViewFollowsTheLoginState)
{
    // Each pass checks both directions. With true first, the constructor must show green and "Sign
    // out", and after the flip RefreshView must show blue and "Sign in"; the second pass runs the
    // other way round.
    for (const bool loggedIn : {true, false}) {
        SCOPED_TRACE(loggedIn);
        services.loggedIn = loggedIn;
        WindowPtr window(new CGooglePlayWindow());
        EXPECT_EQ(AccountImage(*window), loggedIn ? "kit_green" : "kit_blue");
        EXPECT_EQ(AccountText(*window), loggedIn ? "Sign out" : "Sign in");
        // The whole mask is compared, so a logged-out button that is hidden but not disabled, or
        // the reverse, fails.
        EXPECT_EQ(NamedChildFlags(*window, "achievements_button") & kHiddenDisabled, loggedIn ? 0u : kHiddenDisabled);
        // The state changes while the window is open.
        services.loggedIn = !loggedIn;
        // Changing the fake's field sends no event, so the view has to be refreshed by hand here.
        static_cast<CGooglePlayWindow&>(*window).RefreshView();
        EXPECT_EQ(AccountImage(*window), !loggedIn ? "kit_green" : "kit_blue");
        EXPECT_EQ(AccountText(*window), !loggedIn ? "Sign out" : "Sign in");
        EXPECT_EQ(NamedChildFlags(*window, "achievements_button") & kHiddenDisabled, !loggedIn ? 0u : kHiddenDisabled);
    }
}

TEST_F(AccountPopupsTest, WithoutAPluginTheLayoutStaysAsItIs)
{
    // The pointer is cleared before the window is built, so its constructor already runs without a
    // plug-in and must leave text, picture and flags alone. The presses further down must neither
    // open a wait window nor reach the fake.
    Host().counter = nullptr;
    WindowPtr window(new CGooglePlayWindow());
    EXPECT_EQ(AccountText(*window), "layout");
    EXPECT_EQ(AccountImage(*window), "");
    EXPECT_EQ(NamedChildFlags(*window, "achievements_button") & kHiddenDisabled, 0u);
    root->ShowModal(window);
    Press(*window, "account_button");
    Press(*window, "achievements_button");
    EXPECT_EQ(window->GetModalWindow().get(), nullptr);
    EXPECT_EQ(services.logins + services.logouts + services.achievements, 0);
}

class AccountPopupsWithoutButtonTest : public AccountPopupsTest {
protected:
    // The base constructor has run by now and stored the layout with the button; this assignment
    // replaces it before a window is built.
    AccountPopupsWithoutButtonTest() { popupLayouts["google_play_services_window"] = ServicesWindow(false); }
};

TEST_F(AccountPopupsWithoutButtonTest, AchievementsButtonStillFollowsTheLoginState)
{
    for (const bool loggedIn : {true, false}) {
        SCOPED_TRACE(loggedIn);
        services.loggedIn = loggedIn;
        WindowPtr window(new CGooglePlayWindow());
        // Makes sure the button really is absent, so the next check shows that the refresh gets
        // past it to the achievements button.
        ASSERT_EQ(AccountButton(*window), nullptr);
        EXPECT_EQ(NamedChildFlags(*window, "achievements_button") & kHiddenDisabled, loggedIn ? 0u : kHiddenDisabled);
    }
}

TEST_F(AccountPopupsTest, AccountButtonLogsOutOrStartsALoginBehindAWaitWindow)
{
    services.loggedIn = true;
    WindowPtr window(new CGooglePlayWindow());
    root->ShowModal(window);
    Frame(1000);
    // Logging out is a single call with no wait window, unlike the login further down.
    Press(*window, "account_button");
    EXPECT_EQ(services.logouts, 1);
    EXPECT_EQ(services.logins, 0);
    EXPECT_EQ(window->GetModalWindow().get(), nullptr);

    // The fake's Logout only counts, so the state has to be changed by hand before the login half.
    services.loggedIn = false;
    // A stray widget of the same name is not the account button.
    window->OnEvent("pressed", zj::misc::CRefPtr<zj::gui::CBaseWidget>(new CWidget(MakeKey("account_button"), 0, 0)).get());
    EXPECT_EQ(services.logins, 0);
    // The real button now starts the login: logins goes from 0 to 1 while logouts stays at the 1
    // from before.
    Press(*window, "account_button");
    EXPECT_EQ(services.logins, 1);
    EXPECT_EQ(services.logouts, 1);
    EXPECT_NE(dynamic_cast<CWaitWindow*>(window->GetModalWindow().get()), nullptr);

    // loggedIn is still false here, yet the press is passed on to the plug-in.
    Press(*window, "achievements_button");
    EXPECT_EQ(services.achievements, 1);
}

TEST_F(AccountPopupsTest, FailedLoginClosesTheWaitWindowAndQueuesOneNoticePerResult)
{
    WindowPtr window(new CGooglePlayWindow());
    root->ShowModal(window);
    Frame(1000);
    Press(*window, "account_button");
    // A plain pointer to the wait window, read only before root->CloseModal(). The first result
    // marks that window as closing, which is what IsClosing reports.
    auto* wait = dynamic_cast<CWindow*>(window->GetModalWindow().get());
    ASSERT_NE(dynamic_cast<CWaitWindow*>(wait), nullptr);
    Send(LoginResult(false));
    EXPECT_TRUE(wait->IsClosing());
    EXPECT_EQ(AccountImage(*window), "kit_blue");
    // The second failure arrives when the wait window is already closing, and it still queues its
    // own notice: two results, two notices.
    Send(LoginResult(false));
    // The services window has to leave the root first, otherwise RootModal() would return it and
    // not a notice.
    root->CloseModal();
    EXPECT_EQ(QueuedNotices(), 2);
}

TEST_F(AccountPopupsTest, SuccessfulLoginRefreshesAndQueuesNothing)
{
    WindowPtr window(new CGooglePlayWindow());
    root->ShowModal(window);
    Frame(1000);
    Press(*window, "account_button");
    auto* wait = dynamic_cast<CWindow*>(window->GetModalWindow().get());
    ASSERT_NE(wait, nullptr);
    // Set before the event is sent, because the refreshed view follows the plug-in's state.
    services.loggedIn = true;
    Send(LoginResult(true));
    EXPECT_TRUE(wait->IsClosing());
    EXPECT_EQ(AccountText(*window), "Sign out");
    EXPECT_EQ(NamedChildFlags(*window, "achievements_button") & kHiddenDisabled, 0u);
    root->CloseModal();
    EXPECT_EQ(QueuedNotices(), 0);
}

TEST_F(AccountPopupsTest, ResultWithoutAWaitWindowOnlyRefreshes)
{
    // No button is pressed, so no wait window exists when the result comes. The handler must cope
    // with that and must not close the services window in its place.
    WindowPtr window(new CGooglePlayWindow());
    root->ShowModal(window);
    Frame(1000);
    services.loggedIn = true;
    Send(LoginResult(true));
    EXPECT_FALSE(window->IsClosing());
    EXPECT_EQ(AccountText(*window), "Sign out");
    EXPECT_EQ(RootModal(), window.get());
}

TEST_F(AccountPopupsTest, LogoutResultRefreshes)
{
    services.loggedIn = true;
    // Built while logged in and never shown as a modal. It still has to receive the event, which
    // is what turns the text to "Sign in" after the state has changed.
    WindowPtr window(new CGooglePlayWindow());
    services.loggedIn = false;
    Value event(Value::ValueTypeObject);
    event["id"] = Value("gameplay_integration_logout_result");
    Send(event);
    EXPECT_EQ(AccountText(*window), "Sign in");
    EXPECT_EQ(NamedChildFlags(*window, "achievements_button") & kHiddenDisabled, kHiddenDisabled);
}

TEST_F(AccountPopupsTest, AfterDestructionAnEventReachesNothing)
{
    {
        // The window dies at the end of this block. If it were still listening, the failed login
        // sent next would queue a notice, as it does for a living window, and the count would not
        // be 0.
        WindowPtr window(new CGooglePlayWindow());
    }
    Send(LoginResult(false));
    Value logout(Value::ValueTypeObject);
    logout["id"] = Value("gameplay_integration_logout_result");
    Send(logout);
    EXPECT_EQ(QueuedNotices(), 0);
}

} // namespace
} // namespace game::ui::test
