/*
 * Drives the informational popups through their real windows. A case prepares profile, host or
 * layout state, builds a window, usually shows it as a modal of the root, runs frames and presses
 * controls by name. The checks then read the window's flags and labels and whatever the press
 * changed in the profile, the host or the scene manager. State in the profile and host lasts
 * through a test, so table rows either build on the row before or set their own starting values
 * first.
 */
#include "PopupTestSupport.h"

#include "engine/core/TextConversion.h"
#include "engine/graphics/Image.h"
#include "engine/gui/CheckboxWidget.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/Constants.h"
#include "game/app/GameAccessors.h"
#include "game/app/SceneManager.h"
#include "game/app/WindowsManager.h"
#include "game/profile/ClientSocial.h"
#include "game/profile/Profile.h"
#include "game/ui/Checkbox.h"
#include "game/ui/Image.h"
#include "game/ui/InfoPopups.h"
#include "game/ui/Label.h"

#include <string>

namespace game::ui::test {
namespace {

using zj::res::MakeKey;
using WindowPtr = zj::misc::CRefPtr<CWindow>;


// Guards the global splash flag, which the wait window tests overwrite and which would otherwise
// leak into later tests.
class InfoPopupsTest : public CPopupTest {
protected:
    void SetUp() override
    {
        CPopupTest::SetUp();
        // Read after the base set-up, so the value put back is the one in force when the test body
        // began.
        m_splash = g_splash_shown_flag;
    }
    void TearDown() override
    {
        // Put back before the base tears down, mirroring the order of SetUp.
        g_splash_shown_flag = m_splash;
        CPopupTest::TearDown();
    }

    // The queued rate dialog after one application frame, or null; it is closed again.
    bool RateQueued()
    {
        ShowRateAppIfNeeded();
        RunFrame();
        const bool queued = dynamic_cast<CRateAppDialog*>(RootModal()) != nullptr;
        root->CloseModal();
        return queued;
    }
    // Dereferences the profile's client unchecked, so call it only once the fixture has a profile
    // with a social client. Awards assigned through the reference are what the popups read.
    profile::CClientSocial& SocialClient() { return *Profile().GetSocialClient(); }

private:
    bool m_splash = false;
};

TEST_F(InfoPopupsTest, RateDialogComesOncePerVersionUntilAnswered)
{
    const struct {
        const char* name;
        const char* clientVersion;
        const char* answer; // pressed in the queued dialog, or nullptr
        bool queued;
        bool completedAfter;
    } runs[] = {
        {"a new version asks", "1.2.3.4", "ask_later", true, false},
        {"asked later comes again", "1.2.3.4", "never_ask", true, true},
        {"never asked stops it", "1.2.3.4", nullptr, false, true},
        {"a new version asks again", "1.3.0.0", "rate_now", true, true},
        {"rated stops it", "1.3.0.0", nullptr, false, true},
        {"and the next version asks again", "1.4.0.0", "other", true, false},
    };
    Profile().SetLastVersion("1.0.0.0");
    Profile().SetRateAppCompleted(true);
    int rated = 0;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        Host().clientVersion = Version(run.clientVersion);
        ShowRateAppIfNeeded();
        // The version is stored by the call itself, before the dialog appears or is answered, and
        // also when no dialog comes.
        EXPECT_EQ(Profile().GetLastVersion(), run.clientVersion);
        // The dialog is queued, so a frame has to run before the root shows it as its modal.
        RunFrame();
        auto* dialog = dynamic_cast<CRateAppDialog*>(RootModal());
        EXPECT_EQ(dialog != nullptr, run.queued);
        if (dialog && run.answer) {
            Frame(1000);
            Press(*dialog, run.answer);
            EXPECT_EQ(dialog->IsClosing(), std::string(run.answer) != "other");
        }
        // The host's counter is never reset between runs, so the expectation accumulates too: 0
        // for three runs, then 1 from "rate_now" onwards.
        if (run.answer && std::string(run.answer) == "rate_now")
            ++rated;
        EXPECT_EQ(Host().rateAppCalls, rated);
        EXPECT_EQ(Profile().GetRateAppCompleted(), run.completedAfter);
        // The unknown sender "other" leaves the last dialog open, and answered ones may still be
        // closing; the next run needs a root without a modal.
        root->CloseModal();
    }
}

// The dialog has to be answered with one of its choices: the close button neither closes it nor
// counts as rating.
TEST_F(InfoPopupsTest, RateDialogIgnoresItsCloseButton)
{
    WindowPtr dialog(new CRateAppDialog());
    root->ShowModal(dialog);
    Frame(1000);
    Press(*dialog, "close_button");
    EXPECT_FALSE(dialog->IsClosing());
    EXPECT_EQ(Host().rateAppCalls, 0);
}

TEST_F(InfoPopupsTest, UpdateNoticeRunsItsActionAndNeverCloses)
{
    // With this setting true, the child named close_button is hidden and regular_close stays
    // visible, the reverse of what the key suggests.
    SetDialog("new_update", R"({"close_button": true})");
    // Captured by reference in the notice's action, so it is declared first and outlives the
    // notice.
    int runs = 0;
    WindowPtr notice(new CUpdateVersionWindow([&runs] { ++runs; }));
    EXPECT_TRUE(NamedChildFlags(*notice, "close_button") & zj::gui::CBaseWidget::kHidden);
    EXPECT_FALSE(NamedChildFlags(*notice, "regular_close") & zj::gui::CBaseWidget::kHidden);
    root->ShowModal(notice);
    Frame(1000);
    Press(*notice, "ok");
    // Counts like "ok" even though the button is hidden: two "ok" presses and this one make 3,
    // while "other" adds nothing.
    Press(*notice, "close_button");
    Press(*notice, "ok");
    Press(*notice, "other");
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(notice->IsClosing());
    // The back key reports itself handled but neither runs the action nor closes the notice, so
    // the count stays at 3.
    EXPECT_TRUE(notice->OnKeyDown(kKeyBack, 0, 0, 0));
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(notice->IsClosing());
}

TEST_F(InfoPopupsTest, ComingSoonClosesOnYesAndClose)
{
    SetDialog("coming_soon", R"({"description": "Soon here"})");
    for (const char* sender : {"yes", "close_button", "other"}) {
        SCOPED_TRACE(sender);
        // A new window per sender, because closing one cannot be undone for the next.
        WindowPtr window(new CComingSoonWindow());
        // The setting above supplies the description alone; the "soon" text does not depend on it.
        EXPECT_EQ(NamedLabelText(*window, "soon_label"), "soon");
        EXPECT_EQ(NamedLabelText(*window, "description"), "Soon here");
        root->ShowModal(window);
        Frame(1000);
        Press(*window, sender);
        EXPECT_EQ(window->IsClosing(), std::string(sender) != "other");
        root->CloseModal();
    }
}

// An award's second number is its type and its third the amount. The login offer uses type 0, so
// 40 is passed over and 25 wins over the later 99.
TEST_F(InfoPopupsTest, GuestPopupOffersTheLoginWhenNotLoggedIn)
{
    SocialClient().GetSocialAwards() = {{7, 1, 40}, {8, 0, 25}, {9, 0, 99}};
    for (const bool loggedIn : {false, true}) {
        SCOPED_TRACE(loggedIn);
        social.loggedIn = loggedIn;
        // Built after the login state is set and never shown: the button flags and the text are
        // settled by the constructor, without a frame.
        WindowPtr popup(new CGuestNotificationPopup());
        // Compared with the whole mask, so a logged-in player's button must be both hidden and
        // disabled, and a guest's must be neither.
        EXPECT_EQ(NamedChildFlags(*popup, "mossa_login") & kHiddenDisabled, loggedIn ? kHiddenDisabled : 0u);
        EXPECT_EQ(NamedLabelText(*popup, "present_for_login_text"), loggedIn ? "Get %d crystals" : "Get 25 crystals");
    }
}

// A missing plugin is treated like a logged-in player: the button goes away and the text keeps its
// placeholder, although an award of 25 is there to fill it.
TEST_F(InfoPopupsTest, GuestPopupWithoutSocialPluginOffersNothing)
{
    Host().social = nullptr;
    SocialClient().GetSocialAwards() = {{8, 0, 25}};
    WindowPtr popup(new CGuestNotificationPopup());
    EXPECT_EQ(NamedChildFlags(*popup, "mossa_login") & kHiddenDisabled, kHiddenDisabled);
    EXPECT_EQ(NamedLabelText(*popup, "present_for_login_text"), "Get %d crystals");
}

TEST_F(InfoPopupsTest, GuestLoginGoesToTheLogoutSceneAfterTheCommonHandling)
{
    WindowPtr popup(new CGuestNotificationPopup());
    root->ShowModal(popup);
    Frame(1000);
    const int requested = GetSceneManager()->GetRequestedScene();
    // Without this the later check for the logout scene could pass before the login button did
    // anything.
    ASSERT_NE(requested, CSceneManager::kSceneLogout);
    Press(*popup, "other");
    EXPECT_EQ(GetSceneManager()->GetRequestedScene(), requested);
    Press(*popup, "mossa_login");
    EXPECT_EQ(GetSceneManager()->GetRequestedScene(), CSceneManager::kSceneLogout);
    // The scene parameter tells this request apart from a plain logout.
    EXPECT_EQ(GetSceneManager()->GetSceneParams().AsString(), "login");
    // Login requests the scene but leaves the popup open; the close button is what closes it.
    EXPECT_FALSE(popup->IsClosing());
    Press(*popup, "close_button");
    EXPECT_TRUE(popup->IsClosing());
}

// The lookup goes by type, not by the award's first number: asking for 1 gives 0 although an award
// starts with 1. With two awards of type 0 the result is 25, neither 30 nor the sum 55, and an
// empty list gives 0.
TEST_F(InfoPopupsTest, InviteRewardAmountIsTheFirstAwardOfTheType)
{
    EXPECT_EQ(SocialClient().GetInviteRewardAmount(0), 0);
    SocialClient().GetSocialAwards() = {{1, 2, 5}, {2, 0, 25}, {3, 0, 30}};
    EXPECT_EQ(SocialClient().GetInviteRewardAmount(0), 25);
    EXPECT_EQ(SocialClient().GetInviteRewardAmount(2), 5);
    EXPECT_EQ(SocialClient().GetInviteRewardAmount(1), 0);
}

TEST_F(InfoPopupsTest, FillLoginPresentTextReplacesOnlyTheFirstNumber)
{
    SocialClient().GetSocialAwards() = {{1, 0, 25}};
    const struct {
        const char* text; // nullptr: no label
        const char* expected;
    } cases[] = {{"%d and %d", "25 and %d"}, {"no number", "no number"}, {nullptr, "(none)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "no label");
        WindowPtr window(new CWindow(zj::res::EmptyKey()));
        zj::gui::CWidgetPtr holder(new CWidget(MakeKey("holder"), 0, 0));
        // The label goes below this holder, so filling the text must search deeper than the
        // window's direct children.
        window->AddChild(holder);
        if (c.text) {
            zj::misc::CRefPtr<CLabel> label(new CLabel());
            label->SetName(MakeKey("present_for_login_text"));
            label->SetText(zj::core::Utf8ToWide(c.text));
            holder->AddChild(label);
        }
        FillLoginPresentText(window.get());
        EXPECT_EQ(NamedLabelText(*window, "present_for_login_text"), c.expected);
    }
    // A null window is accepted and ignored; returning without a crash is the whole check.
    FillLoginPresentText(nullptr);
}

// An engine check box, or the game's, as the window's "do_not_show".
void AddDoNotShow(CWindow& window, bool engineBox, bool ticked)
{
    // Both kinds carry the same name, so the type of the box is the difference the rules window
    // can act on.
    if (engineBox) {
        zj::misc::CRefPtr<zj::gui::CCheckboxWidget> box(new zj::gui::CCheckboxWidget(
            zj::graphics::CImage(), zj::graphics::CImage(), nullptr, u"", MakeKey("do_not_show"), 0, 0));
        box->SetCheck(ticked, false);
        window.AddChild(box);
    } else {
        zj::misc::CRefPtr<CCheckbox> box(new CCheckbox(MakeKey("do_not_show"), 0, 0));
        box->SetChecked(ticked);
        window.AddChild(box);
    }
}

// Closing can store true but never clears it: an unticked box leaves an earlier choice standing.
TEST_F(InfoPopupsTest, RulesWindowKeepsATickedChoiceAtItsClose)
{
    const struct {
        const char* name;
        bool engineBox;
        bool ticked;
        bool earlier;
        bool stored;
    } cases[] = {
        {"ticked", true, true, false, true},
        {"unticked", true, false, false, false},
        {"unticked keeps an earlier choice", true, false, true, true},
        {"a game check box does not count", false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty value wipes what the previous row stored; otherwise the "unticked" row would
        // start with the choice kept by "ticked".
        Profile().SetUserData(g_rules_do_not_show_key, c.earlier ? Value(true) : Value());
        EXPECT_EQ(ShouldShowRules20(), !c.earlier);
        {
            WindowPtr rules(new CRules20Window());
            AddDoNotShow(*rules, c.engineBox, c.ticked);
            // Neither building the window nor adding a ticked box stores anything yet; the choice
            // is kept at the close.
            EXPECT_EQ(ShouldShowRules20(), !c.earlier);
            root->ShowModal(rules);
            Frame(1000);
            // The block ends here so that the test's own reference does not keep the window alive
            // through the frames that finish its closing.
            rules->OnBack();
        }
        // Closing takes several frames at most; the limit of 200 makes a window that never leaves
        // fail the test instead of hanging it.
        ASSERT_TRUE([this] {
            for (int i = 0; i < 200 && RootModal(); ++i)
                Frame();
            return RootModal() == nullptr;
        }());
        EXPECT_EQ(Profile().GetUserData(g_rules_do_not_show_key).AsBool(), c.stored);
        EXPECT_EQ(ShouldShowRules20(), !c.stored);
    }
}

TEST_F(InfoPopupsTest, FaqWindowItemsAreLaidOutAfterConstruction)
{
    WindowPtr faq(new CFaqWindow());
    const auto second = faq->FindChild(MakeKey("second_item"), true);
    ASSERT_TRUE(second);
    // No frame has run, so the second item's place below the first comes from the constructor's
    // layout.
    EXPECT_EQ(second->GetPosition(false).y, 20);
    // The items stretch to the group, which the list stretches: only a deep layout after
    // the whole tree is loaded gives them the list's width.
    EXPECT_EQ(second->GetSize().x, 200);
    EXPECT_EQ(faq->FindChild(MakeKey("first_item"), true)->GetSize().x, 200);
}

TEST_F(InfoPopupsTest, WaitWindowNeverDimsItsOwner)
{
    // With the flag false the wait window would be hidden and the dimming check would prove
    // nothing.
    g_splash_shown_flag = true;
    WindowPtr owner(new CWindow(zj::res::EmptyKey()));
    owner->SetSize(root->GetSize().x, root->GetSize().y);
    zj::misc::CRefPtr<CImage> white(new CImage(MakeKey("kit_white"), MakeKey("white"), 1, 0));
    white->SetSize(root->GetSize().x, root->GetSize().y);
    owner->AddChild(white);
    root->ShowModal(owner);
    Frame();
    // Taken before the wait window exists, so the same white at the same point later means that
    // nothing was dimmed.
    EXPECT_EQ(Render().At(500, 400), kKitWhite);
    WindowPtr wait(new CWaitWindow());
    EXPECT_FALSE(wait->GetDimOwner());
    EXPECT_FALSE(wait->GetFlags() & zj::gui::CBaseWidget::kHidden);
    owner->ShowModal(wait);
    for (int i = 0; i < 5; ++i)
        Frame(100);
    // The spinner shows at the window's place; around it the owner stays white.
    const CFrame frame = Render();
    EXPECT_EQ(frame.At(30, 30), 0xFF0000u);
    EXPECT_EQ(frame.At(500, 400), kKitWhite);
    // The back key is swallowed: the player cannot dismiss the wait.
    EXPECT_TRUE(wait->OnKeyDown(kKeyBack, 0, 0, 0));
    EXPECT_FALSE(wait->IsClosing());
}

// The hidden state must also survive being shown and a long frame, not just construction.
TEST_F(InfoPopupsTest, WaitWindowOverTheSplashStaysHidden)
{
    g_splash_shown_flag = false;
    WindowPtr wait(new CWaitWindow());
    root->ShowModal(wait);
    Frame(1000);
    EXPECT_TRUE(wait->GetFlags() & zj::gui::CBaseWidget::kHidden);
}

} // namespace
} // namespace game::ui::test
