// The context's arrow: where it is placed and mirrored beside its target, that it is drawn
// on top, and the pulse of a target the arrow locks the wait on.
#include "FakeTutorialPorts.h"

#include "engine/res/KeyStringValue.h"
#include "game/ui/Image.h"

#include <gtest/gtest.h>

namespace game::tutorial::test {
namespace {

using zj::gui::CBaseWidget;

// Places a target at known screen coordinates and reads back the arrow that the context adds to
// the window, so that expected positions can be worked out by hand.
class ContextArrowTest : public CTutorialPortsTest {
protected:
    // A widget "spot" with that screen rectangle, under the window.
    void Spot(float x, float y, float width, float height)
    {
        // The old spot has to be gone before a new one of the same name is added, or the lookup by
        // name could find the wrong one. The flag only marks it; the frame that follows lets the
        // window drop it.
        if (spot)
            spot->AddFlags(CBaseWidget::kRemoved);
        Frame();
        spot = new game::ui::CWidget(zj::res::MakeKey("spot"), 0, 0);
        // Children are placed relative to the window, so its origin is subtracted: with the window
        // at (10, 20), a spot at screen x 20 gets the local x 10.
        const zj::misc::CVector2 origin = window->GetScreenPosition(true);
        spot->SetPositionXY(x - origin.x, y - origin.y);
        spot->SetSize(width, height);
        window->AddChild(spot);
    }
    // Relies on the arrow being the first child of the window. Null when the first child is no
    // image, for example the plain spot widget.
    game::ui::CImage* Front() const
    {
        return dynamic_cast<game::ui::CImage*>(window->GetChildIterator().front().get());
    }
    // Sets just the target and the flip permission; the asset, the offsets and the rest keep their
    // defaults.
    static ArrowDescription Arrow(const char* target, bool flip)
    {
        ArrowDescription arrow;
        arrow.target = target;
        arrow.allowFlip = flip;
        return arrow;
    }

    zj::misc::CRefPtr<game::ui::CWidget> spot;
};

// The arrow is 40 by 30 and touches a corner of its target. Unflipped, it starts at the right edge
// and ends at the top: for the target at (20, 250), 20 + 30 = 50 and 250 - 30 = 220. Flipped
// horizontally it ends at the left edge, 150 - 40 = 110; flipped vertically it starts at the
// bottom, 40 + 20 = 60. Without permission to flip it takes the target's own corner. The very wide
// target is narrowed about its centre, 300, so the arrow lands at 175 - 40 = 135.
TEST_F(ContextArrowTest, TheArrowSitsBesideItsTargetAndTurnsToTheScreen)
{
    BindLevel();
    const struct {
        float x, y, width, height;
        bool flip;
        float left, top;
        bool flipH, flipV;
    } cases[] = {
        {20, 250, 30, 20, true, 50, 220, false, false},
        {150, 250, 30, 20, true, 110, 220, true, false},
        {280, 250, 40, 20, true, 240, 220, true, false},
        {20, 40, 30, 20, true, 50, 60, false, true},
        {20, 140, 30, 20, true, 50, 160, false, true},
        {150, 40, 30, 20, false, 150, 40, false, false},
        // 400 wide at 100 is taken as 250 wide at 175.
        {100, 250, 400, 20, true, 135, 220, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.width);
        Spot(c.x, c.y, c.width, c.height);
        context->ShowArrow(Arrow("spot", c.flip));
        game::ui::CImage* arrow = Front();
        ASSERT_NE(arrow, nullptr);
        // The layer is what puts the arrow on top and at the front of the child list, where Front
        // looks for it.
        EXPECT_EQ(arrow->GetLayer(), -1);
        EXPECT_EQ(arrow->GetSize().x, 40.0f);
        EXPECT_EQ(arrow->GetSize().y, 30.0f);
        EXPECT_EQ(arrow->GetPosition(false).x, c.left);
        EXPECT_EQ(arrow->GetPosition(false).y, c.top);
        EXPECT_EQ(arrow->GetFlipH(), c.flipH);
        EXPECT_EQ(arrow->GetFlipV(), c.flipV);
        context->EndModal();
        // 11 is 8 + 2 + 1, and all three bits must be set. The pointer holds no reference, so this
        // is read before the next frame can drop the arrow.
        EXPECT_EQ(arrow->GetFlags() & 11u, 11u);
    }
}

// The spot at screen (20, 250) would put the arrow at (50, 220). The offset makes that (55, 215),
// and subtracting the window's origin (10, 20) gives the local (45, 195).
TEST_F(ContextArrowTest, TheOffsetAndTheTopmostWindowMoveTheArrow)
{
    BindLevel();
    // Has to come before Spot, which reads the window's origin to place the widget.
    window->SetPositionXY(10, 20);
    Spot(20, 250, 30, 20);
    ArrowDescription arrow = Arrow("spot", true);
    arrow.offsetX = 5;
    arrow.offsetY = -5;
    context->ShowArrow(arrow);
    ASSERT_NE(Front(), nullptr);
    EXPECT_EQ(Front()->GetPosition(false).x, 45.0f);
    EXPECT_EQ(Front()->GetPosition(false).y, 195.0f);
}

// The arrow covers (50, 220) to (90, 250). The pixel at (70, 235) lies in both images and must
// show the arrow's red; the one at (35, 205) lies outside the arrow and proves that the green
// cover is drawn at all.
TEST_F(ContextArrowTest, TheArrowIsDrawnOverLaterChildren)
{
    BindLevel();
    Spot(20, 250, 30, 20);
    context->ShowArrow(Arrow("spot", true));
    // A green square added after the arrow covers its place.
    zj::misc::CRefPtr<game::ui::CImage> cover(
        new game::ui::CImage(zj::res::MakeKey("green"), zj::res::MakeKey("cover"), 0, 0));
    cover->SetPositionXY(30, 200);
    window->AddChild(cover);
    Frame();
    const game::ui::test::CFrame frame = Render();
    EXPECT_TRUE(game::ui::test::Near(frame.At(70, 235), 0x00FF0000u, 8)) << std::hex << frame.At(70, 235);
    EXPECT_TRUE(game::ui::test::Near(frame.At(35, 205), 0x0000FF00u, 8)) << std::hex << frame.At(35, 205);
}

// A second arrow replaces the first, which is only flagged at that moment and leaves with a later
// frame. A target or an asset that can't be found gives a debug line and adds no child.
TEST_F(ContextArrowTest, OnlyOneArrowStaysAndUnknownTargetsShowNone)
{
    BindLevel();
    Spot(20, 250, 30, 20);
    context->ShowArrow(Arrow("spot", true));
    game::ui::CImage* first = Front();
    context->ShowArrow(Arrow("spot", false));
    game::ui::CImage* second = Front();
    ASSERT_NE(first, second);
    EXPECT_EQ(first->GetFlags() & 8u, 8u);
    EXPECT_EQ(second->GetFlags() & 8u, 0u);
    context->EndModal();
    Frame();

    // Counted after EndModal and a frame, when the earlier arrows are gone, so that it can serve
    // as the baseline.
    const size_t children = window->GetChildIterator().size();
    context->ShowArrow(Arrow("nowhere", true));
    EXPECT_TRUE(HasDebugLine("Tutorial: Widget/SceneObject 'nowhere' not found"));
    ArrowDescription missing = Arrow("spot", true);
    missing.asset = "no_such_arrow";
    context->ShowArrow(missing);
    EXPECT_TRUE(HasDebugLine("Tutorial: Widget/SceneObject 'no_such_arrow' not found"));
    EXPECT_EQ(window->GetChildIterator().size(), children);
}

// The size grows evenly from 20 to 40 in 500 ms and shrinks back in the next 500. The samples fall
// at 250, 500, 1000 and 1250 ms in total, giving 30, 40, 20 and 30.
TEST_F(ContextArrowTest, ALockedTargetPulsesFromItsSavedSize)
{
    CFakeTutorialLevel& fake = BindLevel();
    CTargetObject cat(scene, "cat", 50, 50, 20);
    fake.animals[5] = &cat;
    ArrowDescription arrow = Arrow("cat", false);
    arrow.scaleTarget = true;
    context->ShowArrowLock(arrow, nullptr);
    ASSERT_NE(Front(), nullptr);
    EXPECT_EQ(Front()->GetPosition(false).x, 100.0f) << "at the object's rectangle on the screen";
    EXPECT_EQ(Front()->GetPosition(false).y, 110.0f);
    const struct {
        uint32_t ms;
        float size;
    } steps[] = {{250, 30}, {250, 40}, {500, 20}, {250, 30}};
    for (const auto& step : steps) {
        Run(step.ms);
        EXPECT_FLOAT_EQ(cat.GetSize().x, step.size);
        EXPECT_FLOAT_EQ(cat.GetSize().y, step.size);
    }
    // The pulse is stopped halfway, at size 30, so getting 20 back shows that the saved size is
    // restored and not just the current one kept.
    context->EndModal();
    EXPECT_EQ(cat.GetSize().x, 20.0f);
    EXPECT_EQ(cat.GetSize().y, 20.0f);
}

// The wait begins even though there is nothing to point at. With no target to tap, any press has
// to end it, or the player would be stuck; the callback runs exactly once.
TEST_F(ContextArrowTest, AnArrowLockOnNothingEndsAtAnyTap)
{
    CFakeTutorialLevel& fake = BindLevel();
    int calls = 0;
    context->ShowArrowLock(Arrow("nowhere", true), [&] { ++calls; });
    EXPECT_TRUE(HasDebugLine("Tutorial: Widget/SceneObject 'nowhere' not found"));
    EXPECT_TRUE(context->IsModal());
    EXPECT_EQ(dynamic_cast<game::ui::CImage*>(window->GetChildIterator().front().get()), nullptr);
    EXPECT_TRUE(fake.Press(200, 200));
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace game::tutorial::test
