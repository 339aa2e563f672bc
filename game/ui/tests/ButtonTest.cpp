/*
 * Checks the button from input to pixels. The fixture shows a window on a 400 by 300 screen with a
 * recording parent inside it, and loads buttons from layout text into that parent. Some tests send
 * mouse input through the widget manager, others call the button's handlers directly, and presses
 * are then counted in the parent's event list, the callback and the recorded sounds. The drawing
 * tests render a red picture and measure how far the red reaches, which turns the scale factors
 * into pixel widths and heights.
 */
#include "UiTestSupport.h"

#include "engine/gui/CursorManager.h"
#include "engine/gui/WidgetManager.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/misc/anim/tests/RecordingAudioManager.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/AnimatedValues.h"
#include "game/ui/Button.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/Widget.h"
#include "game/ui/WidgetPath.h"
#include "game/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace game::ui {
namespace {

using zj::res::MakeKey;
using ButtonPtr = zj::misc::CRefPtr<CButton>;

// A game widget that records the events its children send.
class CRecordingParent : public CWidget {
public:
    CRecordingParent() : CWidget(zj::res::EmptyKey(), 0, 0) {}
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override
    {
        events.emplace_back(name, sender);
    }
    // The senders are plain pointers that do not keep a widget alive; the tests only compare them.
    std::vector<std::pair<std::string, zj::gui::CBaseWidget*>> events;
};

class ButtonTest : public test::CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        // Written before any button is loaded, because the bounce and the named effects take their
        // settings from it; TearDown removes it again.
        test::WriteEffectsConfig();
        AddImage("red", 8, 8, [](int, int) { return 0xFFFF0000u; });
        AddImage("green", 8, 8, [](int, int) { return 0xFF00FF00u; });
        AddStrings({{12, "Twelve"}});
        Start(400, 300);
        // Held in an optional so that it can be created after the host has started and destroyed
        // before the host goes down.
        audio.emplace();
        audio->types["click"];
        window = new CWindow(zj::res::EmptyKey());
        window->SetSize(400, 300);
        parent = new CRecordingParent;
        parent->SetPositionXY(50, 50);
        parent->SetSize(200, 100);
        window->AddChild(parent);
        root->ShowModal(window);
        Frame();
    }
    void TearDown() override
    {
        audio.reset();
        // The window leaves the root and the fixture drops its own references before the base
        // class takes the host down.
        root->CloseModal();
        parent.reset();
        window.reset();
        test::RemoveEffectsConfig();
        CUiTest::TearDown();
    }

    // A button from the layout text, in the parent at (x, y).
    ButtonPtr Button(const std::string& xml, float x = 10, float y = 10)
    {
        ButtonPtr button(new CButton(zj::res::EmptyKey(), 1, 0));
        const zj::gui::test::CLayout layout(xml);
        button->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        // Set after Load, so the place given by the test wins over one from the layout.
        button->SetPositionXY(x, y);
        parent->AddChild(button);
        return button;
    }
    size_t Presses() const
    {
        // The parent records other events as well, so only those named "pressed" are counted.
        return static_cast<size_t>(std::count_if(parent->events.begin(), parent->events.end(),
            [](const auto& event) { return event.first == "pressed"; }));
    }

    std::optional<zj::misc::anim::test::CRecordingAudioManager> audio;
    test::CWidgetRegistryGuard registry;
    zj::misc::CRefPtr<CWindow> window;
    zj::misc::CRefPtr<CRecordingParent> parent;
};

// kMoveParent is not mouse input: it shifts the parent one pixel to the right and ignores the
// coordinates given with it.
enum Kind { kDown, kUp, kMove, kDouble, kMoveParent };
struct Input {
    Kind kind;
    int x;
    int y;
    uint32_t button = 0;
};

// The button covers (60, 60) to (140, 100) on the screen.
TEST_F(ButtonTest, ScriptedInputPresses)
{
    // Leaving the button cancels the press even if the pointer comes back. Moving the parent
    // cancels it too, although the release at 71 hits the same spot on the button: 70 - 60 and 71
    // - 61 are both 10. The second click of a pair arrives as a double click, so without
    // enable_double_click the release after it presses nothing and the count stays 1.
    const struct {
        const char* what;
        const char* attributes;
        std::vector<Input> inputs;
        int presses;
    } cases[] = {
        {"down and up inside", "", {{kDown, 70, 70}, {kUp, 72, 71}}, 1},
        {"out and back", "", {{kDown, 70, 70}, {kMove, 200, 70}, {kMove, 70, 70}, {kUp, 70, 70}}, 0},
        {"parent moved", "", {{kDown, 70, 70}, {kMoveParent, 0, 0}, {kUp, 71, 70}}, 0},
        {"right button", "", {{kDown, 70, 70, 1}, {kUp, 70, 70, 1}}, 1},
        {"middle button", "", {{kDown, 70, 70, 2}, {kUp, 70, 70, 2}}, 1},
        {"double click off", "", {{kDown, 70, 70}, {kUp, 70, 70}, {kDouble, 70, 70}, {kUp, 70, 70}}, 1},
        {"double click on", "enable_double_click='true'",
            {{kDown, 70, 70}, {kUp, 70, 70}, {kDouble, 70, 70}, {kUp, 70, 70}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The "parent moved" case leaves the parent at 51, so each case puts it back and starts
        // with an empty event list.
        parent->SetPositionXY(50, 50);
        parent->events.clear();
        int callbacks = 0;
        ButtonPtr button = Button(std::string("<button width='80' height='40' sound_on_press='click' ") +
            c.attributes + "/>");
        button->SetOnPress([&] { ++callbacks; });
        // Throws away calls recorded during the setup, so the count below belongs to this case
        // alone.
        audio->Take();
        zj::gui::CWidgetManager& manager = app->GetWidgetManager();
        for (const Input& input : c.inputs) {
            const platform::POINT point{input.x, input.y};
            switch (input.kind) {
            case kDown: manager.OnMouseDown(point, input.button, 0); break;
            case kUp: manager.OnMouseUp(point, input.button, 0); break;
            case kMove: manager.OnMouseMove(point, 0); break;
            case kDouble: manager.OnDoubleClick(point, 0); break;
            case kMoveParent: parent->SetPositionXY(51, 50); break;
            }
        }
        // The callback, the parent's event and the sound must agree: each happens once per press
        // and not at all for a cancelled one.
        EXPECT_EQ(callbacks, c.presses);
        EXPECT_EQ(Presses(), static_cast<size_t>(c.presses));
        for (const auto& event : parent->events)
            EXPECT_EQ(event.second, button.get());
        const std::vector<std::string> calls = audio->Take();
        EXPECT_EQ(static_cast<int>(std::count(calls.begin(), calls.end(), "Play(click, -2, -2, -2, -2, -2)")),
            c.presses);
        // The next case puts its button on the same spot, so the old one must not stay there to
        // catch the input.
        parent->RemoveAllChildren(false);
    }
}

TEST_F(ButtonTest, AReleaseSeenInBothPassesPressesOnce)
{
    ButtonPtr button = Button("<button width='80' height='40'/>");
    // The last argument is the pass. Pass 0 handles the release and returns true; pass 1 sees the
    // same release, returns false and must not press again.
    EXPECT_TRUE(button->OnMouseDown({5, 5}, 0, 0, 0));
    EXPECT_TRUE(button->OnMouseUp({5, 5}, 0, 0, 0));
    EXPECT_FALSE(button->OnMouseUp({5, 5}, 0, 0, 1));
    EXPECT_EQ(Presses(), 1u);
}

TEST_F(ButtonTest, AHiddenOrDisabledAncestorOrDisableRefusesPresses)
{
    for (uint32_t flag : {1u, 2u}) {
        ButtonPtr button = Button("<button width='80' height='40'/>");
        parent->AddFlags(flag);
        // GetState reports 3 because of the parent's flag, while the stored state stays 0. The
        // button itself is not changed, so nothing has to be restored when the flag is cleared.
        EXPECT_EQ(button->GetState(), 3) << flag;
        EXPECT_EQ(button->GetStoredState(), 0);
        button->Press();
        EXPECT_EQ(Presses(), 0u);
        EXPECT_FALSE(button->OnMouseDown({5, 5}, 0, 0, 0));
        EXPECT_FALSE(button->OnMouseUp({5, 5}, 0, 0, 0));
        EXPECT_FALSE(button->OnMouseMove({5, 5}, 0, 0));
        parent->SetFlags(0);
        parent->RemoveAllChildren(false);
    }
    ButtonPtr button = Button("<button width='80' height='40'/>");
    button->Disable();
    // A button turned off with Disable still takes the input and returns true, unlike one under a
    // flagged ancestor, but it does not press.
    EXPECT_TRUE(button->OnMouseDown({5, 5}, 0, 0, 0));
    EXPECT_TRUE(button->OnMouseMove({5, 5}, 0, 0));
    EXPECT_TRUE(button->OnMouseUp({5, 5}, 0, 0, 0));
    EXPECT_FALSE(button->OnMouseUp({5, 5}, 0, 0, 1));
    button->Press();
    EXPECT_EQ(Presses(), 0u);
    button->Enable();
    EXPECT_EQ(button->GetState(), 0);
    button->Press();
    EXPECT_EQ(Presses(), 1u);
}

TEST_F(ButtonTest, HoverShowsTheHandAndLeavingEndsIt)
{
    ButtonPtr button = Button("<button width='80' height='40'/>");
    // The cursor is shared by the whole process. It is set to 0 first so that 101 can only come
    // from hovering, and reset at the end for the tests that follow.
    zj::gui::CCursorManager::Instance().SetCursor(0);
    app->GetWidgetManager().OnMouseMove({70, 70}, 0);
    EXPECT_EQ(zj::gui::CCursorManager::Instance().GetCursorId(), 101);
    EXPECT_EQ(button->GetState(), 1);
    // (300, 250) is outside the parent too, so no other move inside it ends the hover.
    app->GetWidgetManager().OnMouseMove({300, 250}, 0);
    EXPECT_EQ(button->GetState(), 0);
    zj::gui::CCursorManager::Instance().SetCursor(0);
}

TEST_F(ButtonTest, HitTestUsesThePictureOrTheWholeSizeWithItsFarEdges)
{
    ButtonPtr plain = Button("<button width='80' height='40'/>");
    // Without a picture the far edges count as inside: (80, 40) hits and (81, 40) misses. With a
    // picture of 20 by 20 the picture decides, so (19, 19) hits while (30, 10) misses although it
    // is within the button's size.
    const struct {
        platform::POINT point;
        bool plain;
        bool pictured;
    } cases[] = {
        {{0, 0}, true, true}, {{80, 40}, true, false}, {{81, 40}, false, false},
        {{-1, 0}, false, false}, {{19, 19}, true, true}, {{30, 10}, true, false},
    };
    ButtonPtr pictured =
        Button("<button width='80' height='40'><image id='image_button' image='red' width='20' height='20'/></button>");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(plain->HitTest(c.point), c.plain);
        EXPECT_EQ(pictured->HitTest(c.point), c.pictured);
    }
}

TEST_F(ButtonTest, TextAndImageGoThroughTheirChildren)
{
    AddTestFont();
    ButtonPtr button = Button("<button width='80' height='40'><label id='text_button' text=''/>"
                              "<image id='image_button' image='red'/></button>");
    // "$12" is looked up as string 12, which the fixture defined as "Twelve", so the getter
    // returns the resolved text.
    button->SetText(u"$12");
    EXPECT_EQ(button->GetText(), u"Twelve");
    EXPECT_NE(button->GetImage().GetTexture(), nullptr);
    button->SetImage(MakeKey("green"));
    // The button and its image child must report the same texture, which shows that the new
    // picture went to the child.
    EXPECT_EQ(button->GetImage().GetTexture(),
        static_cast<CImage*>(button->FindChild(MakeKey("image_button"), false).get())->GetImage().GetTexture());
    EXPECT_EQ(button->GetContentSize().x, 0.0f);
    EXPECT_EQ(button->GetContentSize().y, 0.0f);

    // With no label or image child the setters have nowhere to put their values: nothing is stored
    // and nothing crashes.
    ButtonPtr bare = Button("<button width='80' height='40'/>");
    bare->SetText(u"x");
    bare->SetImage(MakeKey("green"));
    EXPECT_EQ(bare->GetText(), u"");
    EXPECT_EQ(bare->GetImage().GetTexture(), nullptr);
    // The pattern matches both buttons made here, which are still children of the parent.
    EXPECT_EQ(FindButtons("*", parent.get()).size(), 2u);
}

TEST_F(ButtonTest, LoadReadsTheButtonAttributes)
{
    // Each entry loads a fresh button with just these attributes and runs its own check on it.
    const struct {
        const char* attributes;
        std::function<void(CButton&)> check;
    } cases[] = {
        {"press_align='{0.25;0.75}'",
            [](CButton& b) {
                EXPECT_FLOAT_EQ(b.GetPressAnchorX(), 0.25f);
                EXPECT_FLOAT_EQ(b.GetPressAnchorY(), 0.75f);
            }},
        {"press_align='0.25;0.75'", [](CButton& b) { EXPECT_FLOAT_EQ(b.GetPressAnchorY(), 0.75f); }},
        {"press_align='{1}'",
            [](CButton& b) {
                // With a single number the second anchor falls back to 0.
                EXPECT_FLOAT_EQ(b.GetPressAnchorX(), 1);
                EXPECT_FLOAT_EQ(b.GetPressAnchorY(), 0);
            }},
        {"bounce_params='{4;8}'", [](CButton& b) { EXPECT_EQ(b.GetBounce(), nullptr); }},
        {"bounce='true' bounce_params='{4;8}'",
            [](CButton& b) {
                ASSERT_NE(b.GetBounce(), nullptr);
                // The pixel amounts are divided by the button's size: 4 / 80 = 0.05 and 8 / 40 =
                // 0.2. Doubling the size to 160 by 80 halves both, so the amplitudes have to be
                // worked out again on every resize.
                EXPECT_FLOAT_EQ(b.GetBounce()->GetXAmplitude(), 0.05f);
                EXPECT_FLOAT_EQ(b.GetBounce()->GetYAmplitude(), 0.2f);
                b.SetSize(160, 80);
                EXPECT_FLOAT_EQ(b.GetBounce()->GetXAmplitude(), 0.025f);
                EXPECT_FLOAT_EQ(b.GetBounce()->GetYAmplitude(), 0.1f);
            }},
        {"press_scale='0.7' scale='1.2' sound_on_press='click' enable_double_click='yes'",
            [](CButton& b) {
                EXPECT_FLOAT_EQ(b.GetPressScale(), 0.7f);
                EXPECT_FLOAT_EQ(b.GetXFactor(), 1.2f);
                EXPECT_FLOAT_EQ(b.GetYFactor(), 1.2f);
                EXPECT_STREQ(b.GetPressSound().GetText(), "click");
                // "yes" does not switch the option on; the input test above uses "true".
                EXPECT_FALSE(b.IsDoubleClickEnabled());
            }},
        {"mouse_down_effect='missing' mouse_up_effect='not_object' normal_effect=''",
            [](CButton& b) {
                EXPECT_TRUE(b.HasPressParameters());
                EXPECT_TRUE(b.HasReleaseParameters());
                EXPECT_FALSE(b.HasIdleParameters());
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        c.check(*Button(std::string("<button width='80' height='40' ") + c.attributes + "/>"));
    }
}

class ButtonDrawTest : public ButtonTest {
protected:
    // A 100 x 50 red picture at (100, 100) on the screen.
    ButtonPtr Pictured(const std::string& attributes)
    {
        // With the parent at the origin and as large as the screen, button positions are screen
        // positions and a scaled-up picture has room to grow.
        parent->SetPositionXY(0, 0);
        parent->SetSize(400, 300);
        return Button("<button width='100' height='50' " + attributes +
                "><image id='image_button' image='red' width='100' height='50'/></button>",
            100, 100);
    }
    // The red extent along the row and the column through (x, y).
    static std::pair<int, int> RedSpan(const test::CFrame& frame, int y, bool horizontal, int through)
    {
        // For a row only y is used and for a column only through, so callers pass 0 for the other.
        // Without any red the result is {-1, -1}, which the width formula turns into 1, and gaps
        // between the first and last red pixel go unnoticed.
        int first = -1;
        int last = -1;
        for (int i = 0; i < (horizontal ? 400 : 300); ++i) {
            const uint32_t pixel = horizontal ? frame.At(i, y) : frame.At(through, i);
            if (test::Near(pixel, 0xFF0000u, 40)) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        return {first, last};
    }
};

TEST_F(ButtonDrawTest, AScaleShowsTwiceWithoutEffects)
{
    ButtonPtr button = Pictured("scale='1.2'");
    Frame();
    const test::CFrame frame = Render();
    const auto row = RedSpan(frame, 125, true, 0);
    const auto column = RedSpan(frame, 0, false, 150);
    // The scale is applied twice: 100 * 1.2 * 1.2 = 144 wide and 50 * 1.2 * 1.2 = 72 high. The
    // centre stays at 100 + 100 / 2 = 150.
    EXPECT_NEAR(row.second - row.first + 1, 144, 1);
    EXPECT_NEAR(column.second - column.first + 1, 72, 1);
    EXPECT_NEAR((row.first + row.second + 1) / 2.0, 150, 1);
}

TEST_F(ButtonDrawTest, TheIdlePulseReplacesTheOwnScaling)
{
    ButtonPtr button = Pictured("scale='1.2' bounce='true' normal_effect='pulse'");
    Frame(500);
    // Halfway through the pulse x has lost a tenth and y has gained a fifth, which is 10 pixels on
    // either side length: 100 * 0.1 and 50 * 0.2.
    EXPECT_FLOAT_EQ(button->GetPulseXFactor(), 0.9f);
    EXPECT_FLOAT_EQ(button->GetPulseYFactor(), 1.2f);
    const test::CFrame frame = Render();
    const auto row = RedSpan(frame, 125, true, 0);
    const auto column = RedSpan(frame, 0, false, 150);
    // The pulse takes the place of one of the two scalings: 100 * 1.2 * 0.9 = 108 wide and 50 *
    // 1.2 * 1.2 = 72 high.
    EXPECT_NEAR(row.second - row.first + 1, 108, 1);
    EXPECT_NEAR(column.second - column.first + 1, 72, 1);
}

TEST_F(ButtonDrawTest, APressedButtonKeepsItsPressAnchor)
{
    ButtonPtr button = Pictured("press_scale='0.8' press_align='{0;1}'");
    app->GetWidgetManager().OnMouseDown({150, 125}, 0, 0);
    ASSERT_EQ(button->GetState(), 2);
    const test::CFrame frame = Render();
    // The anchor {0;1} holds the left and bottom edges. At 0.8 the picture is 80 by 40, so it
    // covers 100 to 180 across and 110 to 150 down. Row 140 and column 120 were chosen to lie
    // inside that smaller area.
    const auto row = RedSpan(frame, 140, true, 0);
    const auto column = RedSpan(frame, 0, false, 120);
    EXPECT_NEAR(row.first, 100, 1);
    EXPECT_NEAR(row.second + 1, 180, 1);
    EXPECT_NEAR(column.first, 110, 1);
    EXPECT_NEAR(column.second + 1, 150, 1);
}

TEST_F(ButtonDrawTest, ThePressAnimationStartsLowOnEveryPress)
{
    ButtonPtr button = Pictured("mouse_down_effect='press'");
    // Renders a new frame on every call, so each check sees the animation as the last Frame left
    // it.
    const auto width = [&] {
        const auto row = RedSpan(Render(), 125, true, 0);
        return row.second - row.first + 1;
    };
    app->GetWidgetManager().OnMouseDown({150, 125}, 0, 0);
    // The press alone changes nothing on screen. The first update, even with no time passed,
    // brings the low start of 0.8, and 300 ms later the full width is back.
    EXPECT_NEAR(width(), 100, 1);
    Frame(0);
    EXPECT_NEAR(width(), 80, 1);
    Frame(300);
    EXPECT_NEAR(width(), 100, 1);
    app->GetWidgetManager().OnMouseUp({150, 125}, 0, 0);
    // A long wait lets the first animation run out, so 80 at the next press shows that it started
    // over and did not stay at its end.
    Frame(5000);
    app->GetWidgetManager().OnMouseDown({150, 125}, 0, 0);
    Frame(0);
    EXPECT_NEAR(width(), 80, 1);
}

TEST_F(ButtonTest, ThePulseEndsAtThePressUnlessThePressAnimationRestartsIt)
{
    ButtonPtr lone = Button("<button width='80' height='40' normal_effect='pulse'/>");
    ButtonPtr paired = Button("<button width='80' height='40' normal_effect='pulse' mouse_down_effect='press'/>", 100);
    Frame(250);
    // Both pulses have run for the same 250 ms, and a factor below 1 proves that they are moving
    // before the press interrupts them.
    EXPECT_FLOAT_EQ(lone->GetPulseXFactor(), paired->GetPulseXFactor());
    EXPECT_LT(lone->GetPulseXFactor(), 1.0f);
    for (CButton* button : {lone.get(), paired.get()}) {
        button->OnMouseDown({5, 5}, 0, 0, 0);
        button->OnMouseUp({5, 5}, 0, 0, 0);
    }
    EXPECT_EQ(lone->GetIdlePulse(), nullptr);
    EXPECT_EQ(paired->GetIdlePulse(), nullptr);
    // In this time the press animation of the paired button runs out and brings its pulse back;
    // the lone button has nothing to restart it.
    Frame(250);
    EXPECT_EQ(lone->GetIdlePulse(), nullptr);
    ASSERT_NE(paired->GetIdlePulse(), nullptr);
    // Restarted at clock 0 in that update.
    EXPECT_FLOAT_EQ(paired->GetPulseXFactor(), 1.0f);
    // Two more seconds show that the lone button's pulse is gone for good and not merely late.
    Frame(2000);
    EXPECT_EQ(lone->GetIdlePulse(), nullptr);
}

// A button loaded before its layout is arranged has no size: its first pulse moves nothing,
// and the next starts from the size it has then.
TEST_F(ButtonTest, APulseOnAButtonOfNoSizeStaysFinite)
{
    ButtonPtr button = Button("<button normal_effect='pulse'/>");
    // The size comes after Load, when the first pulse has already been set up for a button without
    // one. Its factors must stay finite and at 1 even though the size is now known.
    button->SetSize(100, 50);
    for (int i = 0; i < 3; ++i) {
        Frame(250);
        EXPECT_TRUE(std::isfinite(button->GetPulseXFactor()));
        EXPECT_TRUE(std::isfinite(button->GetPulseYFactor()));
        EXPECT_FLOAT_EQ(button->GetPulseXFactor(), 1.0f);
    }
    Frame(250); // the first pulse ends and the next starts
    // Half of the second pulse, which was set up for 100 by 50 and so reaches its full 0.9 and
    // 1.2.
    Frame(500);
    EXPECT_FLOAT_EQ(button->GetPulseXFactor(), 0.9f);
    EXPECT_FLOAT_EQ(button->GetPulseYFactor(), 1.2f);
}

// The press empties the list that held the button; the release ends on a live button.
TEST_F(ButtonTest, AButtonFreedByItsOwnPressFinishesTheRelease)
{
    // The returned reference ends with this statement, leaving the parent's as the one that keeps
    // the button alive. Removing the children during the press would then free the button in the
    // middle of its own release, unless the dispatch holds on to it.
    CButton* button = Button("<button width='80' height='40'/>").get();
    bool pressed = false;
    button->SetOnPress([&] {
        pressed = true;
        parent->RemoveAllChildren(false);
    });
    app->GetWidgetManager().OnMouseDown({70, 70}, 0, 0);
    app->GetWidgetManager().OnMouseUp({70, 70}, 0, 0);
    // The callback must have run, or the emptied list below would prove nothing about the release.
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(parent->GetChildIterator().empty());
}

} // namespace
} // namespace game::ui
