// The game slider over the "slider" asset of the test's kit (horizontal, a 20 x 20 thumb):
// the value under a press, the thumb's place, the layout's range and orientation, drags
// scripted through the widget manager in both passes; and the clip slider whose indicator
// clip shows its value.
#include "UiTestSupport.h"

#include "engine/gui/ClipWidget.h"
#include "engine/gui/WidgetManager.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/misc/anim/tests/ClipContentTestSupport.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/ResourceManager.h"
#include "game/ui/ClipSliderWidget.h"
#include "game/ui/Slider.h"
#include "game/ui/Window.h"

#include <vector>

namespace game::ui {
namespace {

using zj::misc::anim::test::Corners;
using zj::misc::anim::test::Kp;
using zj::res::MakeKey;
using SliderPtr = zj::misc::CRefPtr<CSlider>;
using ClipWidgetPtr = zj::misc::CRefPtr<zj::gui::CClipWidget>;

// Expected values are written to four decimals, such as 77.7778 for 140 / 180 * 100, so the
// comparisons need this much room.
constexpr float kTolerance = 1e-3f;

class SliderTest : public test::CParentWindowTest {
protected:
    // The pictures, the GUI asset and the clip are added before Start, and the kit is loaded after
    // it. The slider helper depends on that load, so a failed load ends the set-up with an
    // assertion. The window opens at the screen's origin, which lets the tests use the same
    // numbers for screen points and for places in the window.
    void SetUp() override
    {
        CParentWindowTest::SetUp();
        AddImage("thumb", 20, 20, [](int, int) { return 0xFFFFFFFFu; });
        AddImage("white", 8, 8, [](int, int) { return 0xFFFFFFFFu; });
        AddGuiAsset("kit",
            "<GUI><widget id='slider' vertical='false' width='200' height='20'><image id='thumb' image='thumb'/>"
            "</widget></GUI>");
        // A 32 x 32 clip, red until 400 ms and blue from then on (interpolated segments that
        // hold one colour, the change within the last millisecond).
        const std::string box = "p=\"16 16\" py=\"" + Corners(32, 32) + "\"";
        // Red is given at 0 and 399 ms and blue at 400 and 1000 ms, so a sample on either side of
        // the change shows one pure colour and not a blend.
        std::string keypoints;
        for (const auto& [ms, colour] : {std::pair{0, 0xFFFF0000u}, {399, 0xFFFF0000u}, {400, 0xFF0000FFu},
                 {1000, 0xFF0000FFu}})
            keypoints += Kp(ms, 16, 16, 32, 32, 0, colour, "itpl=\"true\"");
        AddClip("indicator",
            "<Clip x=\"0\" y=\"0\" w=\"32\" h=\"32\"><image id=\"i\" i_id=\"white\" vis=\"true\" " + box + ">" +
                keypoints + "</image></Clip>");
        Start();
        ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(MakeKey("kit")), zj::core::kResultOk);
        OpenWindow(0, 0, 200, 150);
    }

    // Builds a slider straight from layout attributes, with an empty settings group and no parent.
    // The layout object ends with this call, while the returned pointer keeps the slider alive.
    static SliderPtr Slider(const std::string& attributes)
    {
        SliderPtr slider(new CSlider);
        const zj::gui::test::CLayout layout("<slider " + attributes + "/>");
        slider->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        return slider;
    }

    // The slider must have a thumb, because the pointer is dereferenced without a check.
    static zj::misc::CVector2 ThumbAt(const CSlider& slider) { return slider.GetThumb()->GetPosition(false); }

    // Makes a clip widget that does not start by itself and hangs it on the window, not on the
    // parent that takes the sliders. Clearing the parent's children therefore leaves the indicator
    // in place. Its middle lies 16 pixels right of and below the given point.
    ClipWidgetPtr Indicator(float x, float y)
    {
        ClipWidgetPtr clip(new zj::gui::CClipWidget(zj::res::EmptyKey(), 0, 0));
        clip->SetAutoplay(false);
        clip->SetClip(MakeKey("indicator"));
        clip->SetSize(32, 32);
        clip->SetPositionXY(x, y);
        window->AddChild(clip);
        return clip;
    }

    // As a member it is built before SetUp runs and destroyed after TearDown, so it spans the
    // loading of the kit as well as the test body.
    test::CWidgetRegistryGuard registry;
};

// The thumb's centre goes to the pressed point: the track is 200 - 20 = 180 long and half a thumb
// is taken off the point. A press at 55 gives 45 / 180 * 100 = 25 and puts the thumb's start at
// 45.
TEST_F(SliderTest, APressTakesTheValueUnderItAndPlacesTheThumb)
{
    const struct {
        const char* attributes;
        bool horizontal;
    } orientations[] = {
        {"width='200' height='20'", true},
        {"vertical='true' width='20' height='200'", false},
    };
    // The points 250 and -30 lie beyond the ends and are held to the range: 250 - 10 = 240 is cut
    // to 180, which is the value 100.
    const struct {
        int at;
        float value;
        float thumb;
    } presses[] = {{10, 0, 0}, {100, 50, 90}, {250, 100, 180}, {-30, 0, 0}, {55, 25, 45}};
    for (const auto& o : orientations) {
        SCOPED_TRACE(o.attributes);
        const SliderPtr slider = Slider(o.attributes);
        ASSERT_NE(slider->GetThumb(), nullptr);
        EXPECT_EQ(slider->IsHorizontal(), o.horizontal);
        EXPECT_FLOAT_EQ(slider->GetTrackLength(), 180);
        // No release comes between the presses, so from the second one on the slider is already
        // dragging. Each value must still come from the new point alone.
        for (const auto& p : presses) {
            SCOPED_TRACE(p.at);
            // The coordinate across the track is a fixed 7, inside the 20 pixel thickness, and
            // must have no effect on the value.
            const platform::POINT point = o.horizontal ? platform::POINT{p.at, 7} : platform::POINT{7, p.at};
            EXPECT_TRUE(slider->OnMouseDown(point, 0, 0, 0));
            EXPECT_TRUE(slider->IsDragging());
            EXPECT_NEAR(slider->GetValue(), p.value, kTolerance);
            const zj::misc::CVector2 thumb = ThumbAt(*slider);
            EXPECT_NEAR(o.horizontal ? thumb.x : thumb.y, p.thumb, kTolerance);
            // The thumb moves along the track only; its other coordinate stays exactly 0.
            EXPECT_EQ(o.horizontal ? thumb.y : thumb.x, 0);
            // The second pass takes nothing.
            EXPECT_FALSE(slider->OnMouseDown(o.horizontal ? platform::POINT{150, 7} : platform::POINT{7, 150}, 0, 0, 1));
            EXPECT_NEAR(slider->GetValue(), p.value, kTolerance);
        }
    }
}

// The thumb's place is (value - min) / (max - min) of the 180 pixel track. For 10 to 20 and the
// value 15 that is 0.5 * 180 = 90, and for the default range and the value 25 it is 0.25 * 180 =
// 45.
TEST_F(SliderTest, TheLayoutSetsOrientationAndRangeAndDisablesTheThumb)
{
    // The orientation cases use a 200 x 200 slider, so the track is 180 long either way and only
    // the axis of the 90 tells them apart. The text 'yes' does not count as true and leaves the
    // slider horizontal.
    const struct {
        const char* attributes;
        bool horizontal;
        float thumbX;
        float thumbY;
    } cases[] = {
        // The asset's orientation is kept without the attribute.
        {"width='200' height='200' value='50'", true, 90, 0},
        {"vertical='true' width='200' height='200' value='50'", false, 0, 90},
        {"vertical='false' width='200' height='200' value='50'", true, 90, 0},
        {"vertical='yes' width='200' height='200' value='50'", true, 90, 0},
        {"width='200' height='20' min='10' max='20' value='15'", true, 90, 0},
        {"width='200' height='20' value='25'", true, 45, 0},
        {"width='200' height='20' min='-100' max='100' value='100'", true, 180, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        const SliderPtr slider = Slider(c.attributes);
        EXPECT_EQ(slider->IsHorizontal(), c.horizontal);
        ASSERT_NE(slider->GetThumb(), nullptr);
        // Only the disabled bit is tested; the thumb may carry other flags.
        EXPECT_NE(slider->GetThumb()->GetFlags() & zj::gui::CBaseWidget::kDisabled, 0u);
        EXPECT_NEAR(ThumbAt(*slider).x, c.thumbX, kTolerance);
        EXPECT_NEAR(ThumbAt(*slider).y, c.thumbY, kTolerance);
    }
    // This layout gives no size, so just the range and the value are checked, not the thumb's
    // place.
    const SliderPtr slider = Slider("min='1' max='2' value='1.5'");
    EXPECT_FLOAT_EQ(slider->GetMinimum(), 1);
    EXPECT_FLOAT_EQ(slider->GetMaximum(), 2);
    EXPECT_FLOAT_EQ(slider->GetValue(), 1.5f);
}

// The value stays 50 through the resizes and the thumb is placed again from it: 0.5 * 80 = 40 at
// width 100 and 0.5 * 200 = 100 at width 220.
TEST_F(SliderTest, ResizingPlacesTheThumbAndAnEmptyTrackLeavesIt)
{
    const SliderPtr slider = Slider("width='200' height='20' value='50'");
    EXPECT_NEAR(ThumbAt(*slider).x, 90, kTolerance);
    slider->SetSizeEx(100, 20, false);
    EXPECT_FLOAT_EQ(slider->GetTrackLength(), 80);
    EXPECT_NEAR(ThumbAt(*slider).x, 40, kTolerance);
    // The slider is now as long as its thumb, so 20 - 20 leaves no track. The length is reported
    // as 1, not 0, and the thumb keeps the 40 it had.
    slider->SetSize(20, 20);
    EXPECT_FLOAT_EQ(slider->GetTrackLength(), 1);
    EXPECT_NEAR(ThumbAt(*slider).x, 40, kTolerance);
    // A usable track brings the placing back, which shows that the value was not lost while there
    // was none.
    slider->SetSize(220, 20);
    EXPECT_NEAR(ThumbAt(*slider).x, 100, kTolerance);
}

// An empty range: the thumb stands at the start and every point gives the minimum.
TEST_F(SliderTest, AMinimumEqualToTheMaximumPutsTheThumbAtTheStart)
{
    // The thumb first stands at 90, so that its move to 0 after the second load can be seen.
    const SliderPtr slider = Slider("width='200' height='20' value='50'");
    EXPECT_NEAR(ThumbAt(*slider).x, 90, kTolerance);
    // Loading again changes the range of the same slider. With min equal to max the fraction along
    // the track would be 0 / 0, so the results are compared exactly: a NaN or a stray offset would
    // fail.
    const zj::gui::test::CLayout layout("<slider min='5' max='5' value='5'/>");
    slider->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
    EXPECT_EQ(ThumbAt(*slider).x, 0);
    for (const int x : {0, 100, 250}) {
        slider->OnMouseDown({x, 5}, 0, 0, 0);
        EXPECT_EQ(slider->GetValue(), 5) << x;
        EXPECT_EQ(ThumbAt(*slider).x, 0) << x;
    }
}

enum SlideKind { kSlideDown, kSlideMove, kSlideUp };
// One mouse event at a screen point, with the value and the drag state expected right after it.
struct Step {
    SlideKind kind;
    int x;
    int y;
    float value;
    bool dragging;
};

// The slider covers (0, 50) to (200, 70) on the screen; (150, 100) is outside it.
TEST_F(SliderTest, DragsFollowMovesOverItUntilARelease)
{
    // In the first case x = 150 gives (150 - 10) / 180 * 100 = 77.7778 and x = 60 gives 27.7778.
    // The move to (150, 100) leaves the slider, so the value stays, but the drag goes on and the
    // next move over the slider is followed again.
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"out and back, released over it",
            {{kSlideDown, 100, 60, 50, true}, {kSlideMove, 150, 60, 77.7778f, true}, {kSlideMove, 150, 100, 77.7778f, true},
                {kSlideMove, 60, 60, 27.7778f, true}, {kSlideUp, 60, 60, 27.7778f, false}, {kSlideMove, 150, 60, 27.7778f, false}}},
        // A release outside reaches the slider in the second pass: the hover that follows
        // moves nothing.
        {"released outside",
            {{kSlideDown, 100, 60, 50, true}, {kSlideMove, 150, 100, 50, true}, {kSlideUp, 150, 100, 50, false},
                {kSlideMove, 150, 60, 50, false}, {kSlideMove, 20, 65, 50, false}}},
        {"moves without a press", {{kSlideMove, 150, 60, 0, false}, {kSlideUp, 150, 60, 0, false}}},
    };
    zj::gui::CWidgetManager& manager = app->GetWidgetManager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new slider at the value 0, so no drag state passes from one case
        // to the next.
        const SliderPtr slider = Slider("width='200' height='20'");
        slider->SetPositionXY(0, 50);
        parent->AddChild(slider);
        Frame();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            const platform::POINT point{step.x, step.y};
            // The events go in through the manager, which runs the passes itself. Calling the
            // slider directly, as other tests here do, would not show that a release outside
            // reaches it.
            switch (step.kind) {
            case kSlideDown: manager.OnMouseDown(point, 0, 0); break;
            case kSlideMove: manager.OnMouseMove(point, 0); break;
            case kSlideUp: manager.OnMouseUp(point, 0, 0); break;
            }
            EXPECT_NEAR(slider->GetValue(), step.value, kTolerance);
            EXPECT_EQ(slider->IsDragging(), step.dragging);
        }
        // The parent has recorded no event from the whole drag.
        EXPECT_TRUE(parent->events.empty());
        // Without this the old slider would still lie at the place where the next case puts its
        // own.
        parent->RemoveAllChildren(false);
    }
}

// The clone must point at its own thumb. If it kept the original's pointer, a press on the copy
// would move the thumb of the source.
TEST_F(SliderTest, ACopyKeepsTheStateAndFindsItsThumb)
{
    const SliderPtr slider = Slider("width='200' height='20' min='0' max='10' value='5'");
    const zj::misc::CRefPtr<zj::gui::CBaseWidget> copy = zj::gui::CBaseWidget::DeepClone(*slider);
    // The clone comes back as a base pointer, so the cast also checks that the copy has the full
    // type. The raw pointer is valid as long as copy holds the widget.
    auto* clone = dynamic_cast<CSlider*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_FLOAT_EQ(clone->GetValue(), 5);
    EXPECT_FLOAT_EQ(clone->GetMaximum(), 10);
    EXPECT_TRUE(clone->IsHorizontal());
    ASSERT_NE(clone->GetThumb(), nullptr);
    EXPECT_NE(clone->GetThumb(), slider->GetThumb());
    // A press at 190 gives 190 - 10 = 180, the end of the clone's track, while the original's
    // thumb must stay at 90 for its value 5 of 10.
    clone->OnMouseDown({190, 5}, 0, 0, 0);
    EXPECT_NEAR(clone->GetThumb()->GetPosition(false).x, 180, kTolerance);
    EXPECT_NEAR(ThumbAt(*slider).x, 90, kTolerance);
}

// The value is a fraction of the clip. With keypoints up to 1000 ms, 0.3 falls at 300 ms in the
// red part and 0.5 at 500 ms in the blue part.
TEST_F(SliderTest, AClipSliderShowsItsValueInTheIndicatorClip)
{
    const ClipWidgetPtr indicator = Indicator(100, 10);
    const zj::misc::CRefPtr<CClipSliderWidget> slider(new CClipSliderWidget);
    parent->AddChild(slider);
    indicator->GetClip().Pause();
    // An empty list would let the loops over the objects pass without checking anything.
    ASSERT_FALSE(indicator->GetClip().GetObjects().empty());
    for (const auto& object : indicator->GetClip().GetObjects())
        EXPECT_NE(object->GetState(), zj::misc::anim::CClipObject::kPlaying);
    // Attaching the indicator sets its paused objects playing and reports value_changed once,
    // before any value has been set.
    slider->SetIndicator(indicator);
    EXPECT_EQ(parent->Count("value_changed"), 1u);
    for (const auto& object : indicator->GetClip().GetObjects())
        EXPECT_EQ(object->GetState(), zj::misc::anim::CClipObject::kPlaying);
    // The pixel (116, 26) is the middle of the 32 x 32 clip placed at (100, 10).
    EXPECT_TRUE(test::Near(Render().At(116, 26), 0xFF0000u, 8));

    // The values go back as well as forward, so the clip has to be positioned anew for each one
    // and cannot just run on.
    const struct {
        float value;
        uint32_t colour;
    } cases[] = {{0.5f, 0x0000FFu}, {0.3f, 0xFF0000u}, {1, 0x0000FFu}, {0, 0xFF0000u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        slider->SetValue(c.value, true);
        const test::CFrame frame = Render();
        EXPECT_TRUE(test::Near(frame.At(116, 26), c.colour, 8)) << std::hex << frame.At(116, 26);
    }
    // One event from attaching the indicator and four from the values set in the loop.
    EXPECT_EQ(parent->Count("value_changed"), 5u);
    for (const auto& event : parent->events)
        EXPECT_EQ(event.second, slider.get());
}

// Ownership is read from the reference counts: the slider holds one reference to its current
// indicator and gives it back on a change, on null and on its own destruction.
TEST_F(SliderTest, SetIndicatorReleasesTheOldOneAndTheSliderReleasesItsLast)
{
    const ClipWidgetPtr first = Indicator(100, 10);
    const ClipWidgetPtr second = Indicator(140, 10);
    // The baseline is taken with both clips hung on the window and no slider yet, so a later
    // difference of one is the slider's reference.
    const uint32_t held = first->GetRefCount();
    ASSERT_EQ(second->GetRefCount(), held);
    zj::misc::CRefPtr<CClipSliderWidget> slider(new CClipSliderWidget);
    parent->AddChild(slider);
    slider->SetIndicator(first);
    EXPECT_EQ(first->GetRefCount(), held + 1);
    // Setting the same indicator again must not add a second reference. It still reports
    // value_changed, which is why three calls give three events below.
    slider->SetIndicator(first);
    EXPECT_EQ(first->GetRefCount(), held + 1);
    slider->SetIndicator(second);
    EXPECT_EQ(first->GetRefCount(), held);
    EXPECT_EQ(second->GetRefCount(), held + 1);
    EXPECT_EQ(slider->GetIndicator(), second);
    EXPECT_EQ(parent->Count("value_changed"), 3u);
    // The old indicator no longer follows the value.
    slider->SetValue(0.5f, true);
    EXPECT_TRUE(test::Near(Render().At(156, 26), 0x0000FFu, 8));
    // The first clip still shows the red of the value 0 it had when it was replaced.
    EXPECT_TRUE(test::Near(Render().At(116, 26), 0xFF0000u, 8));

    slider->SetIndicator(nullptr);
    EXPECT_EQ(second->GetRefCount(), held);
    slider->SetIndicator(second);
    // The parent and the local pointer both hold the slider. Both must let go before it is
    // destroyed and releases the indicator it was given last.
    parent->RemoveAllChildren(false);
    slider.reset();
    EXPECT_EQ(second->GetRefCount(), held);
}

} // namespace
} // namespace game::ui
