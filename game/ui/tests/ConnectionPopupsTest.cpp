/*
 * Drives the connection error dialogs and the Wi-Fi notice on a test root window, checking which
 * dialog appears, how its buttons act on the profile, and what gets stored. An error test first
 * raises an error, then calls ShowConnectionErrorIfNeeded and looks at the root's modal child. The
 * Wi-Fi tests vary the configuration value, the profile's choice and the host's connection type.
 * Parsed configuration and the remembered Wi-Fi setting outlive a single test, so the fixture puts
 * both back. Loops over cases likewise close the modal and clear or reset the profile before the
 * next row.
 */
#include "PopupTestSupport.h"

#include "game/app/ConfigManager.h"
#include "game/app/Events.h"
#include "game/profile/Profile.h"
#include "game/ui/Checkbox.h"
#include "game/ui/ConnectionPopups.h"

#include <optional>
#include <string>

namespace game::ui::test {
namespace {

using WindowPtr = zj::misc::CRefPtr<CWindow>;


// How a case raises its error: Event sends "server_error" through NetworkError, Answer goes
// through ErrorAnswer, and None raises nothing.
enum class ErrorBy { None, Event, Answer };

class ConnectionPopupsTest : public CPopupTest {
protected:
    void SetUp() override
    {
        CPopupTest::SetUp();
        // An earlier test in the same process may have left a remembered reading, which would hide
        // this test's configuration.
        ResetWifiWarningSetting();
    }
    void TearDown() override
    {
        // Filled only if the test called CheckConnection, so other tests leave the configuration
        // alone. That call rewrites the project file, so it comes before the base fixture is torn
        // down.
        if (m_savedCheck)
            CheckConnection() = *m_savedCheck;
        ResetWifiWarningSetting();
        CPopupTest::TearDown();
    }

    // The parsed "check_connection": the configuration keeps its first parse of a file for
    // the process, so the file holds the binary's one text and tests change the value.
    Value& CheckConnection()
    {
        WriteProjectFile("misc.config", kMiscConfigText);
        Value& config = GetProjectConfig("misc.config");
        EXPECT_EQ(config.GetType(), Value::ValueTypeObject) << "misc.config is not read";
        Value& check = config["config"]["wifi_settings"]["check_connection"];
        // Only the first call saves. Later calls, including the one in TearDown, may find a value
        // the test has already changed.
        if (!m_savedCheck)
            m_savedCheck = check;
        return check;
    }
    // The profile's stored choices back to the defaults.
    void ResetLocalProfile()
    {
        Profile().ParseLocalProfile(ByteBuffer(std::string("{}")));
        Profile().SetModified();
    }

    // The "server_error" event of a failed request; code < 0 leaves the code out.
    void NetworkError(int code)
    {
        Value event = MakeEvent("server_error");
        EventParam(event, "message") = "Network error";
        // Without a code the profile is expected to report 0, the same as an explicit code 0.
        if (code >= 0)
            EventParam(event, "code") = code;
        SendEvent(event);
    }
    void MakeError(ErrorBy by, int code)
    {
        if (by == ErrorBy::Event)
            NetworkError(code);
        else if (by == ErrorBy::Answer)
            ErrorAnswer(code);
    }
    // Frames until the root has no modal child; false when it keeps one.
    bool RunUntilNoModal()
    {
        // The bound turns a dialog that never goes away into a failed expectation instead of a
        // hang. With no modal child at the start, no frame is run.
        for (int i = 0; i < 200 && RootModal(); ++i)
            Frame();
        return RootModal() == nullptr;
    }

private:
    // The value of "check_connection" before the test changed it; empty until CheckConnection is
    // first called.
    std::optional<Value> m_savedCheck;
};

enum class Made { None, NoConnection, Busy, Other };

// Sorts the root's modal child by dynamic type. The window shown before the call is passed as
// before, or null if there was none.
Made Kind(zj::gui::CBaseWindow* window, zj::gui::CBaseWindow* before)
{
    // Null is tested before the comparison: with no earlier window both pointers can be null, and
    // that must give None, not Other.
    if (!window)
        return Made::None;
    if (window == before)
        return Made::Other;
    if (dynamic_cast<CNoConnectionWindow*>(window))
        return Made::NoConnection;
    if (dynamic_cast<CServerIsBusyWindow*>(window))
        return Made::Busy;
    return Made::Other;
}

struct ErrorCase {
    const char* name;
    ErrorBy by;
    int code; // -1: the event has no code
    // A dialog of this type exists but is not shown on the root.
    bool noConnectionElsewhere;
    bool busyElsewhere;
    bool modalChild;
    bool result;
    Made made;
};

// Codes 6 and 8 give the busy dialog; 0, 7 and no code give the no-connection one. A living
// no-connection dialog suppresses another, while a living busy dialog does not. An existing modal
// child blocks the call and stays in place.
TEST_F(ConnectionPopupsTest, ShowConnectionErrorIfNeededPicksTheDialog)
{
    const ErrorCase cases[] = {
        {"no error", ErrorBy::None, 0, false, false, false, false, Made::None},
        {"network failure without code", ErrorBy::Event, -1, false, false, false, true, Made::NoConnection},
        {"code 0", ErrorBy::Event, 0, false, false, false, true, Made::NoConnection},
        {"code 7", ErrorBy::Event, 7, false, false, false, true, Made::NoConnection},
        {"code 6 answered", ErrorBy::Answer, 6, false, false, false, true, Made::Busy},
        {"code 8", ErrorBy::Event, 8, false, false, false, true, Made::Busy},
        {"no-connection alive elsewhere", ErrorBy::Event, 0, true, false, false, false, Made::None},
        {"busy alive elsewhere", ErrorBy::Answer, 6, false, true, false, true, Made::Busy},
        {"modal child", ErrorBy::Event, 0, false, false, true, false, Made::Other},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeError(c.by, c.code);
        EXPECT_EQ(Profile().HasError(), c.by != ErrorBy::None);
        EXPECT_EQ(Profile().GetLastErrorCode(), c.code < 0 ? 0 : c.code);
        WindowPtr elsewhere;
        // Constructing the dialog is enough to make it count as alive; it is never given to the
        // root.
        if (c.noConnectionElsewhere)
            elsewhere = new CNoConnectionWindow();
        if (c.busyElsewhere)
            elsewhere = new CServerIsBusyWindow();
        WindowPtr child;
        if (c.modalChild) {
            child = new CWindow(zj::res::EmptyKey());
            root->ShowModal(child);
        }
        EXPECT_EQ(ShowConnectionErrorIfNeeded(root.get()), c.result);
        EXPECT_EQ(Kind(RootModal(), child.get()), c.made);
        // The root must show a new dialog, not the one held here. The no-connection row passes
        // with a null modal child.
        if (elsewhere) {
            EXPECT_NE(RootModal(), elsewhere.get());
        }
        // All references go before the alive check below. A surviving no-connection dialog would
        // suppress the one expected in the next row.
        root->CloseModal();
        child.reset();
        elsewhere.reset();
        Profile().ClearError();
        EXPECT_FALSE(CNoConnectionWindow::IsAlive());
    }
}

// The error is cleared exactly when the dialog closes, so an unrelated sender leaves both the
// dialog and the error as they were.
TEST_F(ConnectionPopupsTest, NoConnectionButtonsClearTheErrorAndCloseOnlyForOkAndClose)
{
    const struct {
        const char* sender;
        bool closes;
    } cases[] = {{"ok", true}, {"close_button", true}, {"other", false}, {"stray", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sender);
        NetworkError(-1);
        ASSERT_TRUE(ShowConnectionErrorIfNeeded(root.get()));
        auto* dialog = dynamic_cast<CNoConnectionWindow*>(RootModal());
        ASSERT_NE(dialog, nullptr);
        int handled = 0;
        dialog->SetEventHandler([&handled](CCommonDialog*, const char*, zj::gui::CWidget*) {
            ++handled;
            return false;
        });
        Frame();
        Press(*dialog, c.sender);
        EXPECT_EQ(dialog->IsClosing(), c.closes);
        EXPECT_EQ(Profile().HasError(), !c.closes);
        // The common handling (its handler first) never runs.
        EXPECT_EQ(handled, 0);
        // Needed for the senders that do nothing: their dialog is still open and their error still
        // set.
        root->CloseModal();
        Profile().ClearError();
    }
}

// The key counts as handled, yet the dialog stays open.
TEST_F(ConnectionPopupsTest, BackKeyCallsTheMapReactionAndKeepsTheDialog)
{
    const WindowPtr dialogs[] = {WindowPtr(new CNoConnectionWindow()), WindowPtr(new CServerIsBusyWindow())};
    int calls = 0;
    for (const WindowPtr& dialog : dialogs) {
        root->ShowModal(dialog);
        Frame(1000);
        EXPECT_TRUE(dialog->OnKeyDown(kKeyBack, 0, 0, 0));
        // The count runs on across both dialogs, so 1 is expected after the first and 2 after the
        // second.
        EXPECT_EQ(Host().mapBackKeys, ++calls);
        EXPECT_FALSE(dialog->IsClosing());
        EXPECT_EQ(RootModal(), dialog.get());
        root->CloseModal();
    }
}

TEST_F(ConnectionPopupsTest, AliveFlagFollowsTheNoConnectionDialog)
{
    EXPECT_FALSE(CNoConnectionWindow::IsAlive());
    WindowPtr busy(new CServerIsBusyWindow());
    EXPECT_FALSE(CNoConnectionWindow::IsAlive());
    WindowPtr dialog(new CNoConnectionWindow());
    EXPECT_TRUE(CNoConnectionWindow::IsAlive());
    // The flag follows the object's lifetime, not its display: this dialog was never shown, and
    // dropping its last reference clears the flag.
    dialog.reset();
    EXPECT_FALSE(CNoConnectionWindow::IsAlive());
}

TEST_F(ConnectionPopupsTest, ClosingTheBusyDialogEndsTheError)
{
    ErrorAnswer(6);
    ASSERT_TRUE(ShowConnectionErrorIfNeeded(root.get()));
    auto* dialog = dynamic_cast<CServerIsBusyWindow*>(RootModal());
    ASSERT_NE(dialog, nullptr);
    Frame(1000);
    // Its close button works through the common handling.
    Press(*dialog, "close_button");
    EXPECT_TRUE(dialog->IsClosing());
    // The test holds only a raw pointer to the dialog, so it must not be used once the root has
    // let the window go.
    ASSERT_TRUE(RunUntilNoModal());
    EXPECT_FALSE(Profile().HasError());
    EXPECT_FALSE(ShowConnectionErrorIfNeeded(root.get()));
    EXPECT_EQ(RootModal(), nullptr);

    // A later error brings up the busy dialog again, so closing it once does not silence it.
    ErrorAnswer(8);
    EXPECT_TRUE(ShowConnectionErrorIfNeeded(root.get()));
    EXPECT_NE(dynamic_cast<CServerIsBusyWindow*>(RootModal()), nullptr);
}

// Of the twelve combinations only two expect a warning: the check on, the profile's choice not
// made, and connection kind 4 or 5.
TEST_F(ConnectionPopupsTest, WifiWarningNeedsTheSettingTheProfileAndAMobileConnection)
{
    // The profile's choice cannot be taken back, so the rows that keep it off come first.
    for (const bool disabled : {false, true}) {
        if (disabled)
            Profile().DisableWifiWindow();
        for (const bool check : {false, true}) {
            CheckConnection() = check;
            // Without this the reading taken while check was false would still be used after it
            // turns true.
            ResetWifiWarningSetting();
            for (const int kind : {3, 4, 5}) {
                SCOPED_TRACE(testing::Message() << "disabled " << disabled << " check " << check << " kind " << kind);
                Host().connectionType = kind;
                EXPECT_EQ(ShouldShowWifiWarning(), check && !disabled && kind != 3);
            }
        }
    }
}

TEST_F(ConnectionPopupsTest, WifiSettingIsReadOncePerRun)
{
    Host().connectionType = 4;
    CheckConnection() = true;
    EXPECT_TRUE(ShouldShowWifiWarning());
    // The changed value goes unnoticed until the reset below, because the first reading is kept.
    CheckConnection() = false;
    EXPECT_TRUE(ShouldShowWifiWarning());
    ResetWifiWarningSetting();
    EXPECT_FALSE(ShouldShowWifiWarning());
}

bool StoredDisableWifi(const std::string& text)
{
    // Empty text counts as not disabled and never reaches the parser.
    return !text.empty() && Value::FromJson(text)["settings"]["disable_wifi_window"].AsBool();
}

// Both buttons store a ticked box. The unticked row comes last, so it also shows that the reset
// between rows took away the earlier choice.
TEST_F(ConnectionPopupsTest, WifiNoticeStoresATickedBox)
{
    const struct {
        const char* sender;
        bool ticked;
        bool stored;
    } cases[] = {{"ok", true, true}, {"close_button", true, true}, {"ok", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sender << " ticked " << c.ticked);
        WindowPtr popup(new CWifiConnectionPopup());
        auto* notice = static_cast<CWifiConnectionPopup*>(popup.get());
        ASSERT_NE(notice->GetCheckbox(), nullptr);
        notice->GetCheckbox()->SetChecked(c.ticked);
        root->ShowModal(popup);
        Frame(1000);
        Press(*notice, c.sender);
        EXPECT_TRUE(notice->IsClosing());
        EXPECT_EQ(Profile().GetDisableWifiWindow(), c.stored);
        // The profile changes at the press, but the stored text is checked only after a frame has
        // run.
        RunFrame();
        EXPECT_EQ(StoredDisableWifi(LocalProfileText()), c.stored);
        root->CloseModal();
        ResetLocalProfile();
        RunFrame();
    }
}

// Tries an unrelated sender, a "released" event from the real ok button, and a press with no
// sender. The box is ticked so that a wrongly accepted event would show in the profile.
TEST_F(ConnectionPopupsTest, WifiNoticeIgnoresOtherEvents)
{
    WindowPtr popup(new CWifiConnectionPopup());
    auto* notice = static_cast<CWifiConnectionPopup*>(popup.get());
    notice->GetCheckbox()->SetChecked(true);
    root->ShowModal(popup);
    Frame(1000);
    Press(*notice, "other");
    notice->OnEvent("released", notice->FindChild(zj::res::MakeKey("ok"), true).get());
    notice->OnEvent("pressed", nullptr);
    EXPECT_FALSE(notice->IsClosing());
    EXPECT_FALSE(Profile().GetDisableWifiWindow());
}

class WifiWithoutBoxTest : public ConnectionPopupsTest {
protected:
    // The constructor runs before SetUp, so the layout without a checkbox is in place before the
    // fixture is set up.
    WifiWithoutBoxTest()
    {
        popupLayouts["wifi_template"] = "<widget id='wifi_template' width='120' height='40'>"
                                        "<button id='ok' width='20' height='20'/></widget>";
    }
};

// With no checkbox GetCheckbox returns null; ok must still close the notice and leave the choice
// unset.
TEST_F(WifiWithoutBoxTest, WifiNoticeWithoutTheBoxStoresNothing)
{
    WindowPtr popup(new CWifiConnectionPopup());
    auto* notice = static_cast<CWifiConnectionPopup*>(popup.get());
    EXPECT_EQ(notice->GetCheckbox(), nullptr);
    root->ShowModal(popup);
    Frame(1000);
    Press(*notice, "ok");
    EXPECT_TRUE(notice->IsClosing());
    RunFrame();
    EXPECT_FALSE(Profile().GetDisableWifiWindow());
    EXPECT_FALSE(StoredDisableWifi(LocalProfileText()));
}

} // namespace
} // namespace game::ui::test
