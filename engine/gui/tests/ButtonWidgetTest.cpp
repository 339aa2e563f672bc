// Buttons over real image strips: the input table cell by cell, clicks through the
// widget manager, the frames cut from a strip, the cross-fade in drawn pixels, tile
// rounding, copies and the hit test by alpha with and without a prepared mask.
#include "engine/core/Clock.h"
#include "engine/graphics/AlphaBindump.h"
#include "engine/graphics/AlphamasksFactory.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/tests/ContentTestSupport.h"
#include "engine/gui/ButtonWidget.h"
#include "engine/gui/tests/ControlTestSupport.h"
#include "engine/res/CommonAssetDesc.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zj::gui {
namespace {

using test::CEventParent;
using zj::graphics::test::NearColor;
using zj::res::MakeKey;

using namespace zj::graphics::test::colours;

// The templates differ in the one thing a test looks at. The np, empty_mask and letterless buttons
// share an image and vary the mask; fade is the strip with a fade time. The text_only colours step
// through red 10, 20, 30 and 40, so a test can tell which colour is in use from the red channel.
const char* const kButtonTemplates = R"(<templates>
  <label_template id="text" font="test_font"/>
  <button_template id="strip" image="strip" sound_on_press="s_press" sound_on_over="s_over"
      sound_on_disabled_press="s_disabled"/>
  <button_template id="np" image="wide" states_mask="np"/>
  <button_template id="empty_mask" image="wide" states_mask=""/>
  <button_template id="letterless" image="wide" states_mask="xyz"/>
  <button_template id="text_only" label_template="text" color_normal="#255 10 0 0" color_over="#255 20 0 0"
      color_pressed="#255 30 0 0" color_disabled="#255 40 0 0"/>
  <button_template id="fade" image="strip" image_fade_time="200"/>
  <button_template id="tiled" image="tile" states_mask="n" tile_step_x="10"/>
  <button_template id="alpha" image="shape" states_mask="n" use_alpha="true"/>
</templates>)";

using CButtonPtr = zj::misc::CRefPtr<CButtonWidget>;

// Loads buttons from the templates above over images made in memory. A test either calls a
// button's handlers itself, with points in the button's own space, or places the button and drives
// it through the manager with Move, Press, Release and Click.
class ButtonTest : public test::CControlTest {
protected:
    void SetUp() override
    {
        Start([this] {
            // Four 20 x 20 frames: normal red, over green, pressed blue, disabled yellow.
            AddImage("strip", 80, 20, test::FramedColours({kRed, kGreen, kBlue, kYellow}, 20, 20));
            // One plain colour is enough, since the tests that use these two images look at
            // rectangles and sizes, not at pixels.
            AddImage("wide", 100, 10, [](int, int) { return kRed; });
            AddImage("tile", 30, 30, [](int, int) { return kRed; });
            // A single frame with an opaque body and transparent corners, which the alpha hit
            // tests rely on.
            AddImage("shape", 20, 20, test::FramedColours({kGreen}, 20, 20));
        });
    }

    CButtonPtr Button(const std::string& node) { return Load<CButtonWidget>("button_widget", node, kButtonTemplates); }

    // A button of the "strip" template in a recording parent, with callbacks that log.
    CButtonPtr LoggedButton(const std::string& extra = "")
    {
        CButtonPtr button = Button("<button id=\"b\" button_template=\"strip\" " + extra + "/>");
        parent->AddChild(CWidgetPtr(button.get()));
        // The callbacks write to the same list as the parent's events, so a test can check their
        // order as well: "pressed callback" comes before "pressed b".
        button->pressedCallback = [this] { events.lines.push_back("pressed callback"); };
        button->overCallback = [this] { events.lines.push_back("over callback"); };
        button->lostOverCallback = [this] { events.lines.push_back("lost-over callback"); };
        return button;
    }

    // The event list belongs to a base class, so it exists before this parent takes its address
    // and outlives it.
    zj::misc::CRefPtr<CEventParent> parent{new CEventParent(&events)};
};

enum class EEvent { kMove, kDown, kUp, kDouble };

// One row of the table: the state to begin in, one event, and what must be seen after it. The pass
// 0 rows have the point inside the button; the pass 1 rows vary that through the inside field.
struct CInputCase {
    const char* name;
    int state;
    EEvent event;
    int pass;
    bool inside;
    int newState;
    bool result;
    std::vector<std::string> sounds;
    std::vector<std::string> events;
    int cursor; // asked for by the button, or 100 when it asked for none
};

const std::vector<CInputCase>& InputCases()
{
    using B = CButtonWidget;
    // Some rules to read from the rows: a press changes the state in pass 0 but not in pass 1. A
    // release inside a pressed button fires in either pass, yet returns true just in pass 0. The
    // cursor is asked for by moves inside an enabled button, and the disabled sound belongs to the
    // pass 0 release.
    static const std::vector<CInputCase> cases = {
        {"normal_move_hit", B::kStateNormal, EEvent::kMove, 0, true, B::kStateOver, true, {"s_over"},
            {"over callback", "overed b"}, 101},
        {"normal_move_mask_inside", B::kStateNormal, EEvent::kMove, 1, true, B::kStateOver, true, {"s_over"},
            {"over callback", "overed b"}, 101},
        {"over_move_mask_inside", B::kStateOver, EEvent::kMove, 1, true, B::kStateOver, true, {}, {}, 101},
        {"pressed_move_hit", B::kStatePressed, EEvent::kMove, 0, true, B::kStatePressed, true, {}, {}, 101},
        {"over_move_out", B::kStateOver, EEvent::kMove, 1, false, B::kStateNormal, false, {},
            {"lost-over callback", "lost_over b"}, 100},
        {"normal_move_out", B::kStateNormal, EEvent::kMove, 1, false, B::kStateNormal, false, {}, {}, 100},
        {"pressed_move_out", B::kStatePressed, EEvent::kMove, 1, false, B::kStatePressed, false, {}, {}, 100},
        {"normal_down_hit", B::kStateNormal, EEvent::kDown, 0, true, B::kStatePressed, true, {}, {}, 100},
        {"over_down_mask_inside", B::kStateOver, EEvent::kDown, 1, true, B::kStateOver, true, {}, {}, 100},
        {"over_down_mask_out", B::kStateOver, EEvent::kDown, 1, false, B::kStateOver, false, {}, {}, 100},
        {"pressed_up_hit", B::kStatePressed, EEvent::kUp, 0, true, B::kStateOver, true, {"s_press"},
            {"pressed callback", "pressed b"}, 100},
        {"pressed_up_mask_inside", B::kStatePressed, EEvent::kUp, 1, true, B::kStateOver, false, {"s_press"},
            {"pressed callback", "pressed b"}, 100},
        {"pressed_up_mask_out", B::kStatePressed, EEvent::kUp, 1, false, B::kStateNormal, false, {}, {}, 100},
        {"over_up_hit", B::kStateOver, EEvent::kUp, 0, true, B::kStateOver, true, {}, {}, 100},
        {"over_up_mask_out", B::kStateOver, EEvent::kUp, 1, false, B::kStateNormal, false, {}, {}, 100},
        {"normal_up_mask_inside", B::kStateNormal, EEvent::kUp, 1, true, B::kStateOver, false, {}, {}, 100},
        {"disabled_up_hit", B::kStateDisabled, EEvent::kUp, 0, true, B::kStateDisabled, true, {"s_disabled"}, {},
            100},
        {"disabled_up_mask_inside", B::kStateDisabled, EEvent::kUp, 1, true, B::kStateDisabled, true, {}, {}, 100},
        {"disabled_up_mask_out", B::kStateDisabled, EEvent::kUp, 1, false, B::kStateDisabled, false, {}, {}, 100},
        {"disabled_move_hit", B::kStateDisabled, EEvent::kMove, 0, true, B::kStateDisabled, true, {}, {}, 100},
        {"disabled_move_mask_out", B::kStateDisabled, EEvent::kMove, 1, false, B::kStateDisabled, false, {}, {},
            100},
        {"disabled_down_hit", B::kStateDisabled, EEvent::kDown, 0, true, B::kStateDisabled, true, {}, {}, 100},
        {"disabled_down_mask_inside", B::kStateDisabled, EEvent::kDown, 1, true, B::kStateDisabled, true, {}, {},
            100},
        {"normal_double_hit", B::kStateNormal, EEvent::kDouble, 0, true, B::kStatePressed, true, {}, {}, 100},
        {"over_double_mask_out", B::kStateOver, EEvent::kDouble, 1, false, B::kStateOver, false, {}, {}, 100},
    };
    return cases;
}

// Each row gets a new button, brought to its starting state through the button's own interface.
// The logs are then emptied, so what is compared comes from the tested event alone.
TEST_F(ButtonTest, EveryCellOfTheInputTable)
{
    for (const CInputCase& c : InputCases()) {
        SCOPED_TRACE(c.name);
        CButtonPtr button = LoggedButton();
        // In the button's own space: the middle of a 20 x 20 frame, and a point well beyond it.
        const platform::POINT in{10, 10};
        const platform::POINT out{50, 50};
        if (c.state == CButtonWidget::kStateOver)
            button->OnMouseMove(in, 0, 0);
        else if (c.state == CButtonWidget::kStatePressed)
            button->OnMouseDown(in, 0, 0, 0);
        else if (c.state == CButtonWidget::kStateDisabled)
            button->SetDisabled(true);
        // Stops the test if the set-up missed the state, since the comparisons below would then
        // mean nothing.
        ASSERT_EQ(button->GetState(), c.state);
        audio.plays.clear();
        events.lines.clear();
        // A known value to start from, so a row that expects 100 shows that the button left the
        // cursor alone.
        CCursorManager::Instance().SetCursor(100);

        const platform::POINT at = c.inside ? in : out;
        bool result = false;
        switch (c.event) {
        case EEvent::kMove:
            result = button->OnMouseMove(at, 0, c.pass);
            break;
        case EEvent::kDown:
            // The right button here, while the set-up press passed 0, so these rows do not hang on
            // one button number.
            result = button->OnMouseDown(at, kButtonRight, 0, c.pass);
            break;
        case EEvent::kUp:
            result = button->OnMouseUp(at, kButtonRight, 0, c.pass);
            break;
        case EEvent::kDouble:
            result = button->OnDoubleClick(at, 0, c.pass);
            break;
        }
        EXPECT_EQ(button->GetState(), c.newState);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(audio.plays, c.sounds);
        EXPECT_EQ(events.lines, c.events);
        EXPECT_EQ(CCursorManager::Instance().GetCursorId(), c.cursor);
        // The parent is emptied again, so the next row's button does not share it with this one.
        parent->RemoveChild(CWidgetPtr(button.get()));
        parent->PurgeRemovedChildren();
    }
}

TEST_F(ButtonTest, AClickThroughTheManagerHoversPressesAndFiresOnce)
{
    CButtonPtr button = Button("<button id=\"b\" button_template=\"strip\"/>");
    // The button now covers 20 to 40 on both axes, so (30, 30) is its middle and (100, 100) is
    // outside.
    Place(*button, 20, 20);
    Move(30, 30);
    EXPECT_EQ(CCursorManager::Instance().GetCursorId(), CButtonWidget::kCursorHand);
    Click(30, 30);
    // No callback lines here, because this button was not made by LoggedButton. A single "overed
    // b" shows that the press and release did not count as a second hover.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"overed b", "pressed b"}));
    EXPECT_EQ(audio.plays, (std::vector<std::string>{"s_over", "s_press"}));
    EXPECT_EQ(button->GetState(), CButtonWidget::kStateOver);
    Move(100, 100);
    EXPECT_EQ(events.lines.back(), "lost_over b");
    EXPECT_EQ(button->GetState(), CButtonWidget::kStateNormal);
}

TEST_F(ButtonTest, ADragOutBeforeTheReleaseSendsNoPressedAndEndsNormal)
{
    CButtonPtr button = Button("<button id=\"b\" button_template=\"strip\"/>");
    Place(*button, 20, 20);
    Move(30, 30);
    Press(30, 30);
    // Leaving while pressed keeps the pressed state, as in the table's pressed_move_out row, so no
    // lost-over event is sent. The release outside then returns the button to normal without a
    // sound or event.
    Move(100, 100);
    Release(100, 100);
    EXPECT_EQ(events.lines, (std::vector<std::string>{"overed b"}));
    EXPECT_EQ(button->GetState(), CButtonWidget::kStateNormal);
    // The over image shows until a move fades back to normal.
    EXPECT_FALSE(button->GetPart(CButtonWidget::kStateOver)->GetFlags() & CBaseWidget::kHidden);
    // A negative speed runs the fade towards the over image, a positive one back to the normal
    // image.
    EXPECT_LT(button->GetFadeTimer()->speed, 0);
    Move(110, 100);
    EXPECT_GT(button->GetFadeTimer()->speed, 0);
}

TEST_F(ButtonTest, AButtonMovedByItsContainerBetweenPressAndReleaseDoesNotFire)
{
    CButtonPtr button = Button("<button id=\"b\" button_template=\"strip\"/>");
    Place(*button, 20, 20);
    Press(30, 30);
    // One pixel is enough. The button now covers 21 to 41, so the release at (30, 30) is still
    // inside it, and the missing event comes from the move and not from a miss.
    button->SetPositionXY(21, 20);
    Release(30, 30);
    EXPECT_EQ(events.lines, std::vector<std::string>{});
    EXPECT_EQ(audio.plays, std::vector<std::string>{});
}

TEST_F(ButtonTest, ADisabledReleasePlaysTheDisabledSoundOnceAndSendsNothing)
{
    CButtonPtr button = Button("<button id=\"b\" button_template=\"strip\" disable_button=\"true\"/>");
    ASSERT_EQ(button->GetState(), CButtonWidget::kStateDisabled);
    Place(*button, 20, 20);
    Move(30, 30);
    Click(30, 30);
    // One entry for the whole hover and click: the table shows that a disabled button's moves and
    // press are silent and that its pass 0 release plays the sound.
    EXPECT_EQ(audio.plays, std::vector<std::string>{"s_disabled"});
    EXPECT_EQ(events.lines, std::vector<std::string>{});
    EXPECT_EQ(button->GetState(), CButtonWidget::kStateDisabled);
}

TEST_F(ButtonTest, ADoubleClickActsAsAPress)
{
    CButtonPtr button = Button("<button id=\"b\" button_template=\"strip\"/>");
    Place(*button, 20, 20);
    Click(30, 30);
    // Drops the hover and the first click, so the final check sees just what the double click led
    // to.
    events.lines.clear();
    // Stands in for the second press, so the button must be pressed after it and fire on the next
    // release.
    manager.OnDoubleClick({30, 30}, 0);
    EXPECT_EQ(button->GetState(), CButtonWidget::kStatePressed);
    Release(30, 30);
    EXPECT_EQ(events.lines, std::vector<std::string>{"pressed b"});
}

// Where each state's frame must start in the image, indexed by state in the order normal, over,
// pressed, disabled, and the width they share.
struct CFramesCase {
    const char* name;
    const char* templateId;
    int frameX[4];
    int frameWidth;
};

// The mask "np" splits the 100-pixel image into two frames of 50. Pressed takes the second, at 50,
// and the states without a letter fall back to the first. A mask with no known letter gives the
// whole image to every state, and the strip, with no mask set, is cut into four frames of 80 / 4 =
// 20.
TEST_F(ButtonTest, StateFramesAreCutFromTheStripByTheMask)
{
    const CFramesCase cases[] = {
        {"np", "np", {0, 0, 50, 0}, 50},
        {"empty_mask", "empty_mask", {0, 0, 0, 0}, 100},
        {"letterless", "letterless", {0, 0, 0, 0}, 100},
        {"nopd", "strip", {0, 20, 40, 60}, 20},
    };
    for (const CFramesCase& c : cases) {
        SCOPED_TRACE(c.name);
        CButtonPtr button = Button(std::string("<button button_template=\"") + c.templateId + "\"/>");
        for (int state = 0; state < CButtonWidget::kStateCount; ++state) {
            ASSERT_TRUE(button->GetPart(state));
            const zj::graphics::CTexelRect rect = button->GetPart(state)->GetImage().GetSourceRect();
            EXPECT_EQ(rect.x, c.frameX[state]) << state;
            EXPECT_EQ(rect.width, c.frameWidth) << state;
            EXPECT_EQ(rect.y, 0);
        }
    }
    // The content size divides by the mask's length, an empty mask by one.
    EXPECT_EQ(Button("<button button_template=\"empty_mask\"/>")->GetContentSize().x, 100);
    EXPECT_EQ(Button("<button button_template=\"np\"/>")->GetContentSize().x, 50);
}

TEST_F(ButtonTest, WithoutAnImageOnlyTheLabelColourFollowsTheState)
{
    CButtonPtr button = Button("<button id=\"b\" button_template=\"text_only\" text=\"AB\"/>");
    for (int state = 0; state < CButtonWidget::kStateCount; ++state)
        EXPECT_FALSE(button->GetPart(state));
    ASSERT_TRUE(button->GetLabel());
    EXPECT_EQ(button->GetLabel()->GetText(), u"AB");
    const auto red = [&] { return button->GetLabel()->GetColor().r; };
    EXPECT_EQ(red(), 10);
    Place(*button, 20, 20);
    // The press shows color_over's 20, not color_pressed's 30, and a passing frame does not alter
    // that. After the release the label is back at the normal colour, although the pointer is
    // still inside.
    Press(25, 25);
    EXPECT_EQ(red(), 20);
    Frame(50);
    EXPECT_EQ(red(), 20);
    Release(25, 25);
    EXPECT_EQ(red(), 10);
    button->SetDisabled(true);
    EXPECT_EQ(red(), 40);
    button->SetDisabled(false);
    EXPECT_EQ(red(), 10);
}

// When "disabled" is present its value decides, even when it is "false"; "disable_button" counts
// just when the other is missing.
TEST_F(ButtonTest, TheDisabledAttributeWinsOverDisableButton)
{
    const std::pair<const char*, int> cases[] = {
        {"disabled=\"false\" disable_button=\"true\"", CButtonWidget::kStateNormal},
        {"disable_button=\"true\"", CButtonWidget::kStateDisabled},
        {"disabled=\"true\"", CButtonWidget::kStateDisabled},
        {"", CButtonWidget::kStateNormal},
    };
    for (const auto& [attributes, state] : cases) {
        CButtonPtr button = Button(std::string("<button button_template=\"strip\" ") + attributes + "/>");
        EXPECT_EQ(button->GetState(), state) << attributes;
    }
}

// The colour drawn at the middle of a strip button at (20, 20) after each step.
class ButtonFadeTest : public ButtonTest {
protected:
    uint32_t Middle() { return DrawRoot().At(30, 30); }
};

TEST_F(ButtonFadeTest, FadeTimeZeroSwitchesAtOnce)
{
    CButtonPtr button = Button("<button button_template=\"strip\"/>");
    Place(*button, 20, 20);
    Frame(10);
    EXPECT_TRUE(NearColor(Middle(), kRed, 2));
    Move(30, 30);
    // No time passes in this frame, so the green must come from an immediate switch and not from a
    // very short fade.
    Frame(0);
    EXPECT_TRUE(NearColor(Middle(), kGreen, 2));
}

TEST_F(ButtonFadeTest, AFadeTimeBlendsTheBaseImageLinearly)
{
    CButtonPtr button = Button("<button button_template=\"fade\"/>");
    Place(*button, 20, 20);
    // The timer runs forwards from 0 after loading: the base (normal) part fades in.
    Frame(200);
    EXPECT_TRUE(NearColor(Middle(), kRed, 2));
    Move(30, 30);
    // The fade has started but no time has passed, so the normal image still covers the over image
    // completely.
    Frame(0);
    EXPECT_TRUE(NearColor(Middle(), kRed, 2));
    // Half of the 200 fade time. The red image is then at about alpha 127, which leaves 127 (0x7F)
    // of red and lets 128 (0x80) of green through.
    Frame(100);
    // Red at alpha 127 over the over image in green.
    EXPECT_TRUE(NearColor(Middle(), 0xFF7F8000u, 3));
    Frame(100);
    EXPECT_TRUE(NearColor(Middle(), kGreen, 2));
    // The transparent corner shows the black frame.
    EXPECT_TRUE(NearColor(DrawRoot().At(20, 20), kBlack, 2));
}

TEST_F(ButtonTest, ACopyHasNoFadeStartsNormalAndFindsItsParts)
{
    CButtonPtr button = Button("<button id=\"b\" button_template=\"fade\"/>");
    Move(0, 0);
    // Puts the original in the over state, so the copy's normal state cannot simply have been
    // carried over.
    button->OnMouseMove({10, 10}, 0, 0);
    const zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*button);
    auto* clone = dynamic_cast<CButtonWidget*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetFadeTime(), 0);
    EXPECT_EQ(clone->GetState(), CButtonWidget::kStateNormal);
    for (int state = 0; state < CButtonWidget::kStateCount; ++state) {
        ASSERT_TRUE(clone->GetPart(state));
        // The copy must own parts of its own: a part shared with the original would have the wrong
        // parent and change along with it.
        EXPECT_EQ(clone->GetPart(state)->GetParent(), clone);
        EXPECT_NE(clone->GetPart(state), button->GetPart(state));
    }
    // A positive speed means that the copy's timer runs towards the normal image, in keeping with
    // its state.
    EXPECT_GT(clone->GetFadeTimer()->speed, 0);
}

TEST_F(ButtonTest, TileStepsRoundTheWidthUpToWholeSteps)
{
    CButtonPtr button = Button("<button button_template=\"tiled\"/>");
    // The same button takes the sizes in turn, so 40 after 50 also shows that the result depends
    // on the requested width and not on the one before. There is no step for y, and the height
    // stays at 30.
    const std::pair<float, float> cases[] = {{47, 50}, {40, 40}, {51, 60}};
    for (const auto& [requested, expected] : cases) {
        button->SetSize(requested, 30);
        EXPECT_EQ(button->GetSize().x, expected) << requested;
        EXPECT_EQ(button->GetSize().y, 30);
    }
}

// Both tests have an alpha-mask factory, but it holds a mask just after InstallMask, so the test
// that does not call it takes the path through the pixels.
class ButtonAlphaTest : public ButtonTest {
protected:
    // A built bindump of "shape" taken by the alpha-mask factory.
    void InstallMask()
    {
        // Two stages, as for packaged data: the XML is built into a bindump, then those bytes are
        // handed to the factory as if they had been loaded.
        const std::string document =
            zj::graphics::test::XmlDocument("<Alphamasks id=\"masks\"><res id=\"shape\"/></Alphamasks>");
        const zj::res::CAssetKey profile = MakeKey("xj");
        zj::res::CCommonAssetDesc build(MakeKey("Alphamasks"), MakeKey("masks"), &profile);
        build.SetFile(0, MakeKey("masks.alpha.xml"));
        zj::res::CAssetData source;
        source.blockCount = 1;
        source.blocks[0] = zj::graphics::test::ViewBlock(document);
        // The build works in place: afterwards the source block holds the bindump instead of the
        // XML, and the code below takes both the bytes and the file name from here.
        ASSERT_EQ(masks->PrepareDataForPackaginge(&build, &source, false), zj::core::kResultOk);
        auto* desc = new zj::res::CCommonAssetDesc(MakeKey("Alphamasks"), MakeKey("masks"), nullptr);
        desc->SetFile(0, build.GetFile(0));
        auto data = std::make_unique<zj::res::CAssetData>();
        data->blockCount = 1;
        // The factory gets its own copy, because the source blocks are released below. The block
        // is marked kBlockHeapArray to match the new[] used here.
        auto* bytes = new uint8_t[source.blocks[0].size];
        std::copy(source.blocks[0].data, source.blocks[0].data + source.blocks[0].size, bytes);
        data->blocks[0] = {bytes, source.blocks[0].size, zj::fs::kBlockHeapArray};
        source.ReleaseBlocks();
        ASSERT_EQ(masks->OnNewResource(desc, std::move(data)), zj::core::kResultOk);
    }

    std::unique_ptr<zj::res::CAlphamasksFactory> masks = std::make_unique<zj::res::CAlphamasksFactory>();
};

TEST_F(ButtonAlphaTest, ACornerIsOutsideAndTheBodyInsideWithAPreparedMask)
{
    InstallMask();
    CButtonPtr button = Button("<button button_template=\"alpha\"/>");
    ASSERT_TRUE(button->IsUsingAlpha());
    zj::graphics::CTexture* texture = button->GetPart(0)->GetImage().GetTexture().get();
    // Makes sure that the mask is in place; without it the button could still give the right
    // answers from the pixels, and the test would prove nothing about masks.
    ASSERT_EQ(masks->HitTest(texture, 10, 10), zj::res::kAlphaOpaque);
    EXPECT_FALSE(button->HitTest({1, 1}));
    EXPECT_TRUE(button->HitTest({10, 10}));
    // Beyond the 20-pixel width, so this is a miss by bounds and not by alpha.
    EXPECT_FALSE(button->HitTest({25, 10}));
    // The mask answered: no CPU copy was needed.
    EXPECT_EQ(texture->GetSurface()->GetPixels(), nullptr);
}

TEST_F(ButtonAlphaTest, WithoutAMaskThePixelsAreReadBackOnce)
{
    CButtonPtr button = Button("<button button_template=\"alpha\"/>");
    zj::graphics::CTexture* texture = button->GetPart(0)->GetImage().GetTexture().get();
    // The opposite check to the test above: there is no mask, so the button has to look at the
    // pixels.
    ASSERT_EQ(masks->HitTest(texture, 10, 10), zj::res::kAlphaNoMask);
    // The texture is prepared and its CPU copy then dropped, so the hit test has to read the
    // pixels back itself.
    button->GetPart(0)->PrepareResources();
    texture->FreePixels();
    ASSERT_EQ(texture->GetSurface()->GetPixels(), nullptr);
    EXPECT_FALSE(button->HitTest({1, 1}));
    ASSERT_NE(texture->GetSurface()->GetPixels(), nullptr);
    EXPECT_TRUE(button->HitTest({10, 10}));
    EXPECT_FALSE(button->HitTest({18, 18}));
    // The copy is kept: a pixel cleared in it stays cleared, nothing is read again.
    texture->GetPixelAddress(10, 10, 0)[3] = 0;
    // Index 3 is the alpha byte. Another read-back would restore the opaque pixel and turn this
    // into a hit.
    EXPECT_FALSE(button->HitTest({10, 10}));
}

} // namespace
} // namespace zj::gui
