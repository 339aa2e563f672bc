// Clip buttons over clips made from clip XML through the clips factory, driven through
// the widget manager's two input passes: shared state clips, sizing, the hover and press
// state machine, disabled and hidden starts, hits by the clip's pixels, the hand cursor,
// copies and dependencies.
#include "engine/core/GlobalKeys.h"
#include "engine/graphics/ClipsFactory.h"
#include "engine/gui/ClipButtonWidget.h"
#include "engine/gui/tests/ControlTestSupport.h"
#include "engine/misc/anim/tests/ClipContentTestSupport.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <memory>

namespace zj::gui {
namespace {

using test::CImage;
using zj::misc::anim::test::ClipXml;
using zj::misc::anim::test::Kp;

using namespace zj::graphics::test::colours;

// "four" gives each state its own clip. "shared" names one clip for normal and over and none for
// disabled. "mixed" has an over clip of another size and a pressed clip that no asset provides.
// "labelled" refers to a label template, and "half" turns on hits by alpha.
constexpr const char* kClipButtonTemplates =
    "<templates>"
    "<clip_button_template id=\"four\" clip_normal=\"c_red\" clip_over=\"c_green\" clip_pressed=\"c_blue\" "
    "clip_disabled=\"c_grey\" sound_on_press=\"s_press\" sound_on_over=\"s_over\" "
    "sound_on_disabled_press=\"s_disabled\"/>"
    "<clip_button_template id=\"shared\" clip_normal=\"c_red\" clip_over=\"c_red\" clip_pressed=\"c_blue\"/>"
    "<clip_button_template id=\"mixed\" clip_normal=\"c_red\" clip_over=\"c_wide\" clip_pressed=\"c_missing\"/>"
    "<label_template id=\"text\" font=\"test_font\"/>"
    "<clip_button_template id=\"labelled\" label_template=\"text\" clip_normal=\"c_red\"/>"
    "<clip_button_template id=\"half\" clip_normal=\"c_half\" clip_over=\"c_half\" clip_pressed=\"c_half\" use_alpha=\"true\"/>"
    "</templates>";

// Fixture that writes one single-image clip per colour, so a drawn pixel identifies the state's
// clip and the one object's time tells how long that clip has played.
class ClipButtonTest : public test::CControlTest {
protected:
    ClipButtonTest() : m_clips(std::make_unique<zj::res::CClipsFactory>()) {}
    // Runs before the base fixture's destructor, so the clips factory is gone while the base's
    // members still exist.
    ~ClipButtonTest() override { m_clips.reset(); }

    void SetUp() override
    {
        Start([this] {
            AddImage("red", 8, 8, [](int, int) { return kRed; });
            AddImage("green", 8, 8, [](int, int) { return kGreen; });
            AddImage("blue", 8, 8, [](int, int) { return kBlue; });
            AddImage("grey", 8, 8, [](int, int) { return kGrey; });
            // Columns 0 to 3 are red and 4 to 7 fully transparent. Stretched to a clip 100 wide,
            // the border falls at x = 50.
            AddImage("halves", 8, 8, [](int x, int) { return x < 4 ? kRed : 0x00000000u; });
            AddClip("c_red", "red", 100, 40);
            AddClip("c_green", "green", 100, 40);
            AddClip("c_blue", "blue", 100, 40);
            AddClip("c_grey", "grey", 100, 40);
            AddClip("c_wide", "green", 120, 30);
            AddClip("c_half", "halves", 100, 40);
        });
    }

    // A clip of one image filling its w x h box, held there over a second of keypoints so
    // that the object's time shows how long the clip has played.
    void AddClip(const std::string& id, const std::string& image, float w, float h)
    {
        // The keypoint position is the image's centre: for a 100 x 40 clip it is (50, 20), which
        // fills the box from (0, 0). Both keypoints have the same geometry, so time passes without
        // changing a pixel.
        const std::string object = "<image id=\"o\" i_id=\"" + image + "\" vis=\"true\">" +
            Kp(0, w / 2, h / 2, w, h, 0, 0xFFFFFFFFu, "itpl=\"true\"") + Kp(1000, w / 2, h / 2, w, h) + "</image>";
        WriteAsset("Clip", id, "file=\"" + id + ".clip.xml\">");
        Write(std::string(zj::graphics::test::kCollection) + id + ".clip.xml", ClipXml(object, 0, 0, w, h));
        m_ids.push_back(id);
    }

    // The attributes must name the template themselves. The button is loaded but not placed, which
    // suits tests of size, labels and dependencies that need no input.
    zj::misc::CRefPtr<CClipButtonWidget> Button(const std::string& attributes)
    {
        return Load<CClipButtonWidget>(
            "clip_button_widget", "<clip_button_widget id=\"btn\" " + attributes + "/>", kClipButtonTemplates);
    }

    // The button placed at (20, 20) in the root window.
    zj::misc::CRefPtr<CClipButtonWidget> Placed(const std::string& attributes)
    {
        zj::misc::CRefPtr<CClipButtonWidget> button = Button(attributes);
        Place(*button, 20, 20);
        manager.Update();
        return button;
    }

    // Needs a clip with at least one object, which AddClip guarantees. The cast is there because
    // the part is taken as const while the clip is reached through a non-const widget.
    static int32_t PlayedTime(const CClipWidget& part)
    {
        return const_cast<CClipWidget&>(part).GetClip().GetObjects().front()->GetCurrentTime();
    }

    // A state without a part counts as not shown, so loops over all states need no separate null
    // check.
    static bool Shown(const zj::misc::CRefPtr<CClipWidget>& part)
    {
        return part && (part->GetFlags() & CBaseWidget::kHidden) == 0;
    }

    std::unique_ptr<zj::res::CClipsFactory> m_clips;
};

TEST_F(ClipButtonTest, StartsInNoStateAndRegistersUnderItsName)
{
    // Made by its registered name and never loaded from a layout, so the checks below see the bare
    // defaults. A widget of another type would turn null here and stop at the assertion.
    zj::misc::CRefPtr<CClipButtonWidget> button(
        dynamic_cast<CClipButtonWidget*>(CreateWidget(zj::res::MakeKey("clip_button_widget"))));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->GetState(), CClipButtonWidget::kStateNone);
    EXPECT_EQ(button->GetEventMask(), 0x48u);
    // Parts come from loading; until then each state is empty.
    for (int state = 0; state < CClipButtonWidget::kStateCount; ++state)
        EXPECT_FALSE(button->GetPart(state));
}

TEST_F(ClipButtonTest, AClipNamedByTwoStatesIsOneWidgetThatHoveringDoesNotRestart)
{
    zj::misc::CRefPtr<CClipButtonWidget> button = Placed("template=\"shared\"");
    ASSERT_TRUE(button->GetPart(0));
    // The same widget, not merely two widgets with equal clips.
    EXPECT_EQ(button->GetPart(0), button->GetPart(1));
    EXPECT_EQ(zj::res::KeyText(button->GetPart(0)->GetName()), "__zj_clip_button_widget_state_normal");
    // The single part keeps the name of the normal state, so looking for a child under the over
    // state's name finds nothing.
    EXPECT_FALSE(button->FindChild(zj::core::kClipButtonPartStateOver, false));
    // Lets the clip run for 50 milliseconds before the hover. If entering the over state restarted
    // it, the time read below would be 0 and not 50.
    Frame(50);
    Move(30, 30);
    EXPECT_EQ(button->GetState(), CClipButtonWidget::kStateOver);
    EXPECT_TRUE(Shown(button->GetPart(1)));
    EXPECT_EQ(PlayedTime(*button->GetPart(1)), 50);

    // A copy shares the part again and shows it in both states.
    zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*button);
    auto* copied = dynamic_cast<CClipButtonWidget*>(copy.get());
    ASSERT_NE(copied, nullptr);
    // The source is in the over state at this point, yet its copy begins in the normal one.
    EXPECT_EQ(copied->GetState(), CClipButtonWidget::kStateNormal);
    ASSERT_TRUE(copied->GetPart(0));
    // The copy owns a part of its own; sharing is between its two states, not with the source.
    EXPECT_NE(copied->GetPart(0), button->GetPart(0));
    EXPECT_EQ(copied->GetPart(0), copied->GetPart(1));
    // The copy was never placed in the window, so its state is set directly instead of by a mouse
    // move.
    copied->SetState(CClipButtonWidget::kStateOver);
    EXPECT_TRUE(Shown(copied->GetPart(1)));
}

// One layout with the sizes expected for the button and for the clips of its first two states. The
// arrays are indexed by state number.
struct CClipButtonSizeCase {
    const char* attributes;
    float width;
    float height;
    float partWidth[2]; // of normal and over
    float partHeight[2];
};

// Adds the parameter to the clip fixture, so each case gets its own freshly written assets.
class ClipButtonSizeTest : public ClipButtonTest, public ::testing::WithParamInterface<CClipButtonSizeCase> {};

// With width and height given, both 100 x 40 clips become 200 x 80. Without them, "mixed" takes
// 100 x 40 from its normal clip, and the over clip keeps its own 120 x 30.
TEST_P(ClipButtonSizeTest, ALayoutSizeScalesEveryClipElseTheFirstClipsSizeIt)
{
    zj::misc::CRefPtr<CClipButtonWidget> button = Button(GetParam().attributes);
    EXPECT_EQ(button->GetSize().x, GetParam().width);
    EXPECT_EQ(button->GetSize().y, GetParam().height);
    for (int state = 0; state < 2; ++state) {
        ASSERT_TRUE(button->GetPart(state));
        EXPECT_EQ(button->GetPart(state)->GetClip().GetSize().x, GetParam().partWidth[state]) << state;
        EXPECT_EQ(button->GetPart(state)->GetClip().GetSize().y, GetParam().partHeight[state]) << state;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ClipButtonSizeTest,
    ::testing::Values(CClipButtonSizeCase{"template=\"four\" width=\"200\" height=\"80\"", 200, 80, {200, 200}, {80, 80}},
        CClipButtonSizeCase{"template=\"mixed\"", 100, 40, {100, 120}, {40, 30}}));

TEST_F(ClipButtonTest, AClipThatNoAssetHasLeavesItsStateWithoutAPart)
{
    // Here pressed names an id without an asset and disabled names nothing. Both end as null parts
    // and the button still loads.
    zj::misc::CRefPtr<CClipButtonWidget> button = Placed("template=\"mixed\"");
    EXPECT_FALSE(button->GetPart(CClipButtonWidget::kStatePressed));
    EXPECT_FALSE(button->GetPart(CClipButtonWidget::kStateDisabled));
    Move(30, 30);
    Press(30, 30);
    // The state machine moves on although there is nothing to show for it; the parts of the
    // earlier states are hidden all the same.
    EXPECT_EQ(button->GetState(), CClipButtonWidget::kStatePressed);
    for (int state = 0; state < 2; ++state)
        EXPECT_FALSE(Shown(button->GetPart(state)));
}

// A sequence of input steps with the outcome expected at its end. Besides the letters listed
// below, P x y is a press of the right button.
struct CClipInputCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // m x y: move; p x y / r x y: press / release of the left button; R x y: release of
    // the right button; s: the button is moved one pixel by its container.
    std::vector<std::string> steps;
    // The complete list in order; an extra event fails the case just as a missing one does.
    std::vector<std::string> events;
    // The final state by number: 0 normal, 1 over, 2 pressed.
    int state;
};

class ClipButtonInputTest : public ClipButtonTest, public ::testing::WithParamInterface<CClipInputCase> {};

// Replays the steps through the widget manager, then compares events, final state, callback count
// and visible part. The button covers x 20 to 119 and y 20 to 59, so (30, 30) is inside and (5, 5)
// outside.
TEST_P(ClipButtonInputTest, PressedFiresOnlyForAnUnmovedReleaseInside)
{
    zj::misc::CRefPtr<CClipButtonWidget> button = Placed("template=\"four\"");
    int pressedCalls = 0;
    // Captures the local counter by reference, so the callback must not be run after the test body
    // ends.
    button->pressedCallback = [&] {
        ++pressedCalls;
        // The event reaches the parent before the callback runs.
        EXPECT_FALSE(events.lines.empty());
        EXPECT_EQ(events.lines.back(), "pressed btn");
    };
    for (const std::string& step : GetParam().steps) {
        int x = 0;
        int y = 0;
        // Coordinates start after the letter and a space. The one-letter step s has none and
        // leaves x and y at 0.
        if (step.size() > 2)
            std::sscanf(step.c_str() + 2, "%d %d", &x, &y);
        switch (step[0]) {
        case 'm': Move(x, y); break;
        case 'p': Press(x, y); break;
        case 'r': Release(x, y); break;
        case 'R': manager.OnMouseUp({x, y}, kButtonRight, 0); break;
        case 'P': manager.OnMouseDown({x, y}, kButtonRight, 0); break;
        // Moves the button under a resting pointer without sending any mouse event.
        case 's': button->SetPositionXY(button->GetPosition(false).x + 1, button->GetPosition(false).y); break;
        default: FAIL() << step;
        }
    }
    EXPECT_EQ(events.lines, GetParam().events);
    EXPECT_EQ(button->GetState(), GetParam().state);
    // The expected count is taken from the expected events, so callback and event must come in
    // equal numbers.
    EXPECT_EQ(pressedCalls, std::count(GetParam().events.begin(), GetParam().events.end(), "pressed btn"));
    // Exactly the final state's part may be visible; each of the others must be hidden.
    for (int state = 0; state < CClipButtonWidget::kStateCount; ++state)
        EXPECT_EQ(Shown(button->GetPart(state)), state == GetParam().state) << state;
}

// Leaving cancels a press: OutAndBackIn releases inside but gets no pressed event. In
// ContainerScroll the button goes from x 20 to 21; the pointer is still inside, yet the moved
// button does not fire. ReleaseOutside falls back to normal without a lost_over event. OtherButton
// shows that the right button neither ends nor repeats a press, so the state stays 2.
// PressWithoutMove reaches over only through the release and sends no overed event.
INSTANTIATE_TEST_SUITE_P(Sequences, ClipButtonInputTest,
    ::testing::Values(CClipInputCase{"Click", {"m 30 30", "p 30 30", "r 30 30"}, {"overed btn", "pressed btn"}, 1},
        CClipInputCase{"PressWithoutMove", {"p 30 30", "r 30 30"}, {"pressed btn"}, 1},
        CClipInputCase{"OutAndBackIn", {"p 30 30", "m 5 5", "m 30 30", "r 30 30"}, {"lost_over btn", "overed btn"}, 1},
        CClipInputCase{"ContainerScroll", {"m 30 30", "p 30 30", "s", "r 30 30"}, {"overed btn"}, 1},
        CClipInputCase{"ReleaseOutside", {"m 30 30", "p 30 30", "r 5 5"}, {"overed btn"}, 0},
        CClipInputCase{"OtherButton", {"m 30 30", "p 30 30", "R 30 30", "P 40 30"}, {"overed btn"}, 2},
        CClipInputCase{"Leave", {"m 30 30", "m 150 100"}, {"overed btn", "lost_over btn"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClipButtonTest, SoundsPlayWithTheirTypesOwnValues)
{
    // The node's own sound_on_over replaces the s_over of the template, while the press sound
    // still comes from the template.
    zj::misc::CRefPtr<CClipButtonWidget> button = Placed("template=\"four\" sound_on_over=\"s_node\"");
    Move(30, 30);
    Click(30, 30);
    button->SetFlags(button->GetFlags() | CBaseWidget::kDisabled);
    // The list below holds one s_press, so this click on the disabled button adds no sound.
    Click(30, 30);
    EXPECT_EQ(audio.plays, (std::vector<std::string>{"s_node", "s_press"}));
}

TEST_F(ClipButtonTest, DisabledShowsItsClipAndEnablingPlaysNormalFromItsStart)
{
    zj::misc::CRefPtr<CClipButtonWidget> button = Placed("template=\"four\" disabled=\"true\"");
    EXPECT_EQ(button->GetState(), CClipButtonWidget::kStateDisabled);
    EXPECT_TRUE(Shown(button->GetPart(3)));
    EXPECT_FALSE(Shown(button->GetPart(0)));
    // The placed clip is centred at (20 + 50, 20 + 20), so (60, 40) is well inside it.
    EXPECT_EQ(DrawRoot().At(60, 40), kGrey);
    Move(30, 30);
    Click(30, 30);
    EXPECT_TRUE(events.lines.empty());

    // The hidden normal clip keeps counting time while the disabled one is shown. Reading 70 first
    // makes the 0 after enabling proof of a restart, not of a clip that never ran.
    Frame(70);
    EXPECT_EQ(PlayedTime(*button->GetPart(0)), 70);
    button->SetFlags(button->GetFlags() & ~CBaseWidget::kDisabled);
    EXPECT_EQ(button->GetState(), CClipButtonWidget::kStateNormal);
    EXPECT_TRUE(Shown(button->GetPart(0)));
    EXPECT_FALSE(Shown(button->GetPart(3)));
    EXPECT_EQ(PlayedTime(*button->GetPart(0)), 0);
    // Drawn once and read twice: one pixel inside the button and one at (10, 10), outside it,
    // where the background must remain.
    const CImage frame = DrawRoot();
    EXPECT_EQ(frame.At(60, 40), kRed);
    EXPECT_EQ(frame.At(10, 10), kBlack);
}

TEST_F(ClipButtonTest, HiddenStartsDisabledUntilAMoveOutside)
{
    zj::misc::CRefPtr<CClipButtonWidget> button = Placed("template=\"four\" hidden=\"true\"");
    // No disabled attribute is given; loading as hidden alone puts the button in this state.
    EXPECT_EQ(button->GetState(), CClipButtonWidget::kStateDisabled);
    button->SetFlags(button->GetFlags() & ~CBaseWidget::kHidden);
    // Being made visible does not free the button, nor do moves inside it. Only the later move
    // outside brings it to normal, and that sends lost_over although no overed came before.
    Move(30, 30);
    Move(32, 30);
    EXPECT_EQ(button->GetState(), CClipButtonWidget::kStateDisabled);
    EXPECT_TRUE(Shown(button->GetPart(3)));
    Move(150, 100);
    EXPECT_EQ(button->GetState(), CClipButtonWidget::kStateNormal);
    EXPECT_EQ(events.lines, (std::vector<std::string>{"lost_over btn"}));

    zj::misc::CRefPtr<CClipButtonWidget> pressed = Button("template=\"four\" hidden=\"true\"");
    // Placed clear of the first button, which ends at x = 119 and y = 59, so the press reaches
    // only this one.
    Place(*pressed, 130, 70);
    pressed->SetFlags(pressed->GetFlags() & ~CBaseWidget::kHidden);
    manager.Update();
    // A press inside goes straight to pressed, without the move outside that the first button
    // needed.
    Press(140, 80);
    EXPECT_EQ(pressed->GetState(), CClipButtonWidget::kStatePressed);
}

TEST_F(ClipButtonTest, UseAlphaTreatsATransparentAreaAsOutside)
{
    zj::misc::CRefPtr<CClipButtonWidget> button = Placed("template=\"half\"");
    EXPECT_TRUE(button->IsUsingAlpha());
    EXPECT_TRUE(button->GetPart(0)->IsUseAlpha());
    // This point is 80 pixels into a clip 100 wide. The border between red and transparent is at
    // 50, so the button's rectangle contains the point but its pixels do not.
    Move(100, 30); // right half: transparent
    EXPECT_EQ(button->GetState(), CClipButtonWidget::kStateNormal);
    Move(30, 30);
    EXPECT_EQ(button->GetState(), CClipButtonWidget::kStateOver);
    Press(30, 30);
    // Released over the transparent half: it counts as outside, so no pressed event follows and
    // the state returns to normal.
    Release(100, 30);
    EXPECT_EQ(button->GetState(), CClipButtonWidget::kStateNormal);
    EXPECT_EQ(events.lines, (std::vector<std::string>{"overed btn"}));
}

TEST_F(ClipButtonTest, TheHandIsAskedOnEveryMoveInsideWhileOverOrPressed)
{
    zj::misc::CRefPtr<CClipButtonWidget> button = Placed("template=\"four\"");
    // Sets another cursor id before each move, so finding the hand afterwards proves that this
    // very move asked for it. A request made only on entering would fail the second check.
    const auto cursorAfterMove = [&](int x, int y) {
        CCursorManager::Instance().SetCursor(100);
        Move(x, y);
        return CCursorManager::Instance().GetCursorId();
    };
    EXPECT_EQ(cursorAfterMove(30, 30), CClipButtonWidget::kCursorHand);
    EXPECT_EQ(cursorAfterMove(31, 30), CClipButtonWidget::kCursorHand);
    Press(31, 30);
    EXPECT_EQ(cursorAfterMove(31, 30), CClipButtonWidget::kCursorHand);
    // Only the absence of the hand is checked, since this test does not fix which cursor applies
    // outside.
    EXPECT_NE(cursorAfterMove(5, 5), CClipButtonWidget::kCursorHand);
}

TEST_F(ClipButtonTest, ACopyStartsNormalWithItsClipFromTheStart)
{
    zj::misc::CRefPtr<CClipButtonWidget> button = Placed("template=\"four\"");
    // Puts the source in the over state with 80 milliseconds played, so a copy that took over its
    // state or time would be noticed.
    Move(30, 30);
    Frame(80);
    zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*button);
    auto* copied = dynamic_cast<CClipButtonWidget*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetState(), CClipButtonWidget::kStateNormal);
    for (int state = 0; state < CClipButtonWidget::kStateCount; ++state) {
        ASSERT_TRUE(copied->GetPart(state));
        // Each part must be a new widget, otherwise hiding one in the copy would also hide it in
        // the source.
        EXPECT_NE(copied->GetPart(state), button->GetPart(state));
        EXPECT_EQ(Shown(copied->GetPart(state)), state == 0);
    }
    EXPECT_EQ(PlayedTime(*copied->GetPart(0)), 0);
    EXPECT_EQ(zj::res::KeyText(copied->GetSoundOnPress()), "s_press");

    // The disabled flag is carried into a copy, and it decides the starting state in place of
    // normal.
    button->SetFlags(button->GetFlags() | CBaseWidget::kDisabled);
    zj::misc::CRefPtr<CBaseWidget> disabledCopy = CBaseWidget::DeepClone(*button);
    // The reference cast throws if the type is wrong, so no null check is needed.
    EXPECT_EQ(dynamic_cast<CClipButtonWidget&>(*disabledCopy).GetState(), CClipButtonWidget::kStateDisabled);
}

TEST_F(ClipButtonTest, TheNodesLabelTemplateMakesALabelOfTheNodesTextBehindTheClips)
{
    // The node's label_template switches the label on; its value "on" is not the id of any
    // template here. The font comes through "labelled", which refers to the template "text".
    zj::misc::CRefPtr<CClipButtonWidget> button =
        Button("template=\"labelled\" label_template=\"on\" text=\"Go\" width=\"100\" height=\"40\"");
    ASSERT_TRUE(button->GetLabel());
    EXPECT_EQ(zj::res::KeyText(button->GetLabel()->GetName()), "__zj_clip_button_widget_label");
    EXPECT_EQ(button->GetLabel()->GetText(), u"Go");
    // The label takes the full size of the button given in the layout, 100 x 40.
    EXPECT_EQ(button->GetLabel()->GetSize().x, 100);
    EXPECT_EQ(button->GetLabel()->GetSize().y, 40);
    EXPECT_EQ(button->GetLabel()->GetParent(), button.get());

    // Only the template naming a label template makes none.
    EXPECT_FALSE(Button("template=\"labelled\" text=\"Go\"")->GetLabel());
}

TEST_F(ClipButtonTest, DependenciesAreThePartsThenTheSounds)
{
    // The button is not placed, and "shared" gives it two parts for three states, which is why
    // c_red appears more often than c_blue.
    zj::misc::CRefPtr<CClipButtonWidget> button = Button("template=\"shared\" sound_on_press=\"s_node\"");
    zj::res::CAssetIdList list;
    ASSERT_EQ(button->GetDependencies(&list, zj::res::EmptyKey()), zj::core::kResultOk);
    std::vector<std::string> ids;
    // Copied one by one, keeping order and repeats, because the comparison below is exact in both.
    for (const zj::res::CAssetKey& key : list)
        ids.emplace_back(zj::res::KeyText(key));
    // The shared part is asked twice, then the sound, then the children's walk (the
    // latest child first) asks each part once more.
    const std::vector<std::string> expected{"c_red", "red", "c_red", "red", "c_blue", "blue", "s_node", "c_blue",
        "blue", "c_red", "red"};
    EXPECT_EQ(ids, expected);
}

} // namespace
} // namespace zj::gui
