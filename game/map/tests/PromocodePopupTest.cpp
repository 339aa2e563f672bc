// The promo code popup over the real profile's promo code section on the recording server:
// what the field takes, when the code is sent, the four states and the close after a valid
// code, the text-input hook and the keys.
#include "QuestUiTestSupport.h"

#include "engine/res/KeyStringValue.h"
#include "game/app/GameAccessors.h"
#include "game/map/PromocodePopup.h"
#include "game/profile/ClientPromocode.h"
#include "game/profile/Profile.h"
#include "game/ui/Button.h"
#include "game/ui/Edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

using zj::res::MakeKey;

constexpr uint32_t kHidden = zj::gui::CBaseWidget::kHidden;
constexpr uint32_t kDisabled = zj::gui::CBaseWidget::kDisabled;

// Starts each test logged in, with the popup already shown on the root. The fixture holds a
// reference of its own, so the popup can still be examined after the root has let it go.
class PromocodePopupTest : public test::CQuestUiTest {
protected:
    void SetUp() override
    {
        CQuestUiTest::SetUp();
        LogIn();
        popup.reset(new CPromocodePopup());
        root->ShowModal(zj::gui::CWindowPtr(popup.get()));
        // The show is done on the next update.
        RunFrame();
    }
    void TearDown() override
    {
        // Released before the base class takes the host down, so that the popup doesn't outlive it
        // through this reference.
        popup.reset();
        CQuestUiTest::TearDown();
    }

    bool Shown(const char* name)
    {
        const auto child = popup->FindChild(MakeKey(name), true);
        // A child the layout lacks counts as not shown, so the helper also works with a reduced
        // layout.
        return child && !(child->GetFlags() & kHidden);
    }
    // The edit by its flag, a button by its state.
    bool Enabled(const char* name)
    {
        const auto child = popup->FindChild(MakeKey(name), true);
        // A button keeps its own enabled state, so the widget flag is asked for other widgets
        // alone. A missing child counts as disabled.
        if (auto* button = dynamic_cast<ui::CButton*>(child.get()))
            return button->IsEnabled();
        return child && !(child->GetFlags() & kDisabled);
    }
    // The state whose row the popup shows, or -1.
    int State()
    {
        // The order of the marks is the order of the columns in the rows below; change both
        // together.
        const bool marks[] = {Shown("background_valid"), Shown("background_invalid"), Shown("valid"),
            Shown("invalid"), Shown("wait")};
        // Two separate values, because the button and the field could disagree. Then both are
        // false, no row matches and the result is -1.
        const bool input = Enabled("ok") && Enabled("code");
        const bool inputOff = !Enabled("ok") && !Enabled("code");
        // The row number is the state compared with the popup's constants: nothing shown is input,
        // "wait" alone is waiting, then valid and invalid. With "wait" shown and both inputs off
        // the result is 1; with "wait" shown and the inputs on it is -1.
        const std::vector<std::vector<bool>> rows = {{false, false, false, false, false},
            {false, false, false, false, true}, {true, false, true, false, false}, {false, true, false, true, false}};
        // The inputs are on in the first and last states: after a refused code the player can edit
        // and send again.
        const bool inputs[] = {true, false, false, true};
        for (int state = 0; state < 4; ++state) {
            if (std::vector<bool>(std::begin(marks), std::end(marks)) == rows[static_cast<size_t>(state)] &&
                (inputs[state] ? input : inputOff))
                return state;
        }
        return -1;
    }
    // The data of each command 15 sent.
    std::vector<std::string> PromoCommands()
    {
        std::vector<std::string> sent;
        for (size_t index = 0; index < server.GetSentCount(); ++index) {
            // The check for a command comes first, so "cmd" is read from commands alone.
            if (server.GetSent(index).isCommand && server.GetSent(index).data["cmd"].AsInt() == 15)
                sent.push_back(server.GetSent(index).data["data"].ToString());
        }
        return sent;
    }
    void Answer(const char* json)
    {
        const int sent = LastCommand(15);
        // Checked before the cast below, where a negative index would turn into a huge one.
        ASSERT_GE(sent, 0);
        ASSERT_TRUE(server.Answer(static_cast<size_t>(sent), Value::FromJson(json)));
    }
    // The reference is to the shell's live list, so a call after an action sees the new entries. 1
    // is recorded when text entry is asked for and 0 when it ends.
    const std::vector<int32_t>& Hooks() { return Host().GetShell().textInputHooks; }
    ui::CEdit* Edit() { return popup->GetCodeEdit(); }

    zj::misc::CRefPtr<CPromocodePopup> popup;
};

TEST_F(PromocodePopupTest, OpensForInputWithTheFocusOnTheField)
{
    EXPECT_EQ(State(), CPromocodePopup::kInput);
    ASSERT_NE(Edit(), nullptr);
    EXPECT_EQ(popup->GetFocusedWidget(), Edit());
    // Showing the popup gives the field the focus, and that alone asks for text entry once.
    EXPECT_EQ(Hooks(), std::vector<int32_t>{1});
    EXPECT_FALSE(popup->IsWaiting());
    EXPECT_EQ(popup->GetCloseTime(), -1);
}

TEST_F(PromocodePopupTest, TheFieldTakesLowerCaseLettersAndDigits)
{
    Type("A1B2c");
    // Capitals are dropped, not turned into small letters: A and B leave no trace.
    EXPECT_EQ(Edit()->GetText(), u"12c");
}

TEST_F(PromocodePopupTest, AValidCodeClosesTheWindowASecondLater)
{
    Type("spring10");
    Press(*popup, "ok");
    // The command is sent by the press itself, before another frame runs.
    EXPECT_EQ(PromoCommands(), std::vector<std::string>{R"({"code":"spring10","user_id":8})"});
    EXPECT_EQ(State(), CPromocodePopup::kWaiting);
    // Sending also ends the text entry, hence the 0 after the 1 of the opening.
    EXPECT_EQ(Hooks(), (std::vector<int32_t>{1, 0}));
    const int32_t before = GetUserProfileInfo()->diamonds;
    RunFrame();
    // A frame without an answer changes nothing; the popup waits for the server and not for time.
    EXPECT_EQ(State(), CPromocodePopup::kWaiting);
    Answer(R"({"success": true, "reward": [{"amount": 30}]})");
    RunFrame();
    EXPECT_EQ(State(), CPromocodePopup::kValid);
    EXPECT_EQ(GetUserProfileInfo()->diamonds, before + 30);
    // The second is counted from the frame that showed the code as valid: 984 ms is 16 short of
    // it, and the next 16 complete the 1000.
    RunFrame(984);
    EXPECT_FALSE(popup->IsClosing());
    RunFrame(16);
    EXPECT_TRUE(popup->IsClosing());
    EXPECT_EQ(PromoCommands().size(), 1u);
}

TEST_F(PromocodePopupTest, ARefusedCodeAnswersAtOnceWhenSentAgain)
{
    Type("spring10");
    Press(*popup, "ok");
    Answer(R"({"success": false})");
    RunFrame();
    EXPECT_EQ(State(), CPromocodePopup::kInvalid);
    // The section remembers the refusal. The popup still passes through waiting, shows the refusal
    // on the next frame, and the count of commands stays at one.
    Press(*popup, "ok");
    EXPECT_EQ(State(), CPromocodePopup::kWaiting);
    RunFrame();
    EXPECT_EQ(State(), CPromocodePopup::kInvalid);
    EXPECT_EQ(PromoCommands().size(), 1u);
    // Editing the code clears the mark.
    Type("x");
    EXPECT_EQ(State(), CPromocodePopup::kInput);
}

TEST_F(PromocodePopupTest, ASecondOkWhileWaitingIsIgnored)
{
    Type("spring10");
    Press(*popup, "ok");
    Press(*popup, "ok");
    RunFrame();
    // The first press has already sent the code, so a second command here would mean that the
    // waiting state let the press through.
    EXPECT_EQ(PromoCommands().size(), 1u);
    EXPECT_EQ(State(), CPromocodePopup::kWaiting);
}

TEST_F(PromocodePopupTest, AnEmptyCodeIsRefusedWithoutARequest)
{
    Press(*popup, "ok");
    RunFrame();
    // The refusal looks the same to the player as one from the server, but no command was sent for
    // it.
    EXPECT_EQ(State(), CPromocodePopup::kInvalid);
    EXPECT_EQ(PromoCommands(), std::vector<std::string>());
}

TEST_F(PromocodePopupTest, EnterAndEscTakeTheFocusOff)
{
    Type("spring10");
    popup->OnKeyDown(10012, 0, 0, 0);
    // This key takes the focus off and leaves the window open; the typed code isn't sent.
    EXPECT_EQ(popup->GetFocusedWidget(), nullptr);
    EXPECT_FALSE(popup->IsClosing());
    EXPECT_EQ(PromoCommands(), std::vector<std::string>());
    // The focus is put back because the first key removed it; otherwise the check after the second
    // key would hold without that key doing anything.
    popup->SetFocusedWidget(Edit());
    popup->OnKeyDown(10014, 0, 0, 0);
    EXPECT_EQ(popup->GetFocusedWidget(), nullptr);
    EXPECT_TRUE(popup->IsClosing());
    EXPECT_EQ(PromoCommands(), std::vector<std::string>());
}

TEST_F(PromocodePopupTest, APressOnTheFieldAsksForTheTextEntry)
{
    // The rectangle is the field's place when the popup was made.
    zj::misc::CRefPtr<CPromocodePopup> other(new CPromocodePopup());
    const zj::misc::CVector2 at = other->GetCodeEdit()->GetScreenPosition(false);
    // The fixture's own popup recorded a 1 when it was shown; the list is emptied so that what
    // follows comes from the other popup.
    Host().GetShell().textInputHooks.clear();
    // The same point is pressed twice and the last argument alone differs: with 1 nothing is asked
    // for, with 0 the text entry is.
    other->OnMouseDown({static_cast<int>(at.x) + 5, static_cast<int>(at.y) + 5}, 0, 0, 1);
    EXPECT_EQ(Hooks(), std::vector<int32_t>());
    other->OnMouseDown({static_cast<int>(at.x) + 5, static_cast<int>(at.y) + 5}, 0, 0, 0);
    EXPECT_EQ(Hooks(), std::vector<int32_t>{1});
    // One pixel left of the field and 100 to the right of its left edge are both outside, at a
    // height that is inside. The list must not grow.
    other->OnMouseDown({static_cast<int>(at.x) - 1, static_cast<int>(at.y) + 5}, 0, 0, 0);
    other->OnMouseDown({static_cast<int>(at.x) + 100, static_cast<int>(at.y) + 5}, 0, 0, 0);
    EXPECT_EQ(Hooks(), std::vector<int32_t>{1});
    other->OnEvent("lost_focus", other->GetCodeEdit());
    EXPECT_EQ(Hooks(), (std::vector<int32_t>{1, 0}));
}

TEST_F(PromocodePopupTest, ClosedWhileWaitingTheAnswerStillReachesTheSection)
{
    Type("spring10");
    Press(*popup, "ok");
    Press(*popup, "close_button");
    EXPECT_TRUE(popup->IsClosing());
    // Closing takes some frames. The loop ends as soon as the root has no modal window, and the
    // limit of ten keeps a popup that never closes from hanging the test.
    for (int frame = 0; frame < 10 && RootModal(); ++frame)
        RunFrame(100);
    EXPECT_EQ(RootModal(), nullptr);
    // The fixture's reference goes before the answer arrives, so the section has to take the
    // answer without it.
    popup.reset();
    Answer(R"({"success": true, "reward": [{"amount": 30}]})");
    RunFrame();
    RunFrame();
    // Asked again, the section answers from what it kept: the code is accepted at once and no
    // second command is sent.
    EXPECT_EQ(Profile().GetPromocodeClient()->ApplyPromoCode(u"spring10"), profile::CClientPromocode::kAccepted);
    EXPECT_EQ(PromoCommands().size(), 1u);
}

class PromocodePopupWithoutFieldTest : public PromocodePopupTest {
protected:
    PromocodePopupWithoutFieldTest()
    {
        // Set in the constructor because the inherited SetUp makes the popup, and by then the
        // layout has to be known. It has no "code" field and no marks for a valid code.
        popupLayouts["promocode_popup"] = "<window id='promocode_popup' width='300' height='200'>"
            "<button id='ok' width='20' height='20'/><widget id='wait' width='10' height='10'/>"
            "<widget id='invalid' width='10' height='10'/></window>";
    }
};

TEST_F(PromocodePopupWithoutFieldTest, OkIsRefusedWithoutARequest)
{
    EXPECT_EQ(popup->GetCodeEdit(), nullptr);
    Press(*popup, "ok");
    RunFrame();
    // The marks are checked one by one because State() can't match here: without the field "ok" is
    // on and "code" counts as off, which gives -1.
    EXPECT_TRUE(Shown("invalid"));
    EXPECT_FALSE(Shown("wait"));
    EXPECT_TRUE(Enabled("ok"));
    EXPECT_EQ(PromoCommands(), std::vector<std::string>());
}

} // namespace
} // namespace game
