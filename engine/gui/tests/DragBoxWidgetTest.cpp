// The drag box loaded from layouts and driven by pans in both passes, its controller
// running on injected game time.
#include "engine/core/tests/SteppedTime.h"
#include "engine/gui/DragBoxWidget.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace zj::gui;
using namespace zj::gui::test;
using platform::POINT;
using zj::core::CSettingsGroup;

using CDragBoxPtr = zj::misc::CRefPtr<CDragBoxWidget>;

// A 300 x 100 horizontal drag box over five 300-wide pages.
std::string Pages(const std::string& attributes)
{
    // Five pages make the inner box 1500 wide. In a view of 300 its position runs from 0 down to
    // 300 - 1500 = -1200, and page n starts at -300 n.
    std::string pages;
    for (int i = 0; i < 5; ++i)
        pages += "<box_widget id=\"page" + std::to_string(i) + "\" width=\"300\" height=\"100\"/>";
    return "<drag_box_widget width=\"300\" height=\"100\" " + attributes +
        "><inner_box><box_widget orient=\"horizontal\">" + pages + "</box_widget></inner_box></drag_box_widget>";
}

class DragBox : public testing::Test {
protected:
    CDragBoxPtr Load(const std::string& xml, const CSettingsGroup& templates = CSettingsGroup::GetEmptyGroup())
    {
        // The widget types are registered before the layout is read, which names its children by
        // element.
        RegisterWidgetTypes();
        box = new CDragBoxWidget(zj::res::EmptyKey(), 0, 0);
        CLayout layout(xml);
        box->Load(layout.Node(), templates);
        return box;
    }

    // Both passes of a pan at x, the way the manager delivers them.
    void PanAt(int x, int32_t state, int y = 50)
    {
        // The third argument is the state of the pan: 1 begins it, 2 moves it and 3 ends it. The
        // last one is the pass.
        box->OnPan({x, y}, 0, state, 0);
        box->OnPan({x, y}, 0, state, 1);
    }

    // Frames of 16 ms until the box is idle (or a limit).
    void Settle()
    {
        // The limit of 2000 frames is 32 seconds of game time. A box that never comes to rest then
        // fails the check after the call instead of hanging the test.
        for (int frame = 0; frame < 2000 && box->GetState() != CDragBoxWidget::kIdle; ++frame)
            Frame();
    }
    void Frame(uint32_t ms = 16)
    {
        // The clock moves before the update, so that the controller sees the elapsed time in this
        // very frame.
        time.Step(ms);
        box->Update();
    }

    // Drags from x to x + by and lets the inner box catch up with the finger before the release.
    void Drag(int x, int by)
    {
        PanAt(x, 1);
        PanAt(x + by, 2);
        // The inner box trails the finger through its controller. 200 frames are 3.2 seconds of
        // holding still; without them the release would be judged from a position close to the
        // start.
        for (int frame = 0; frame < 200; ++frame)
            Frame();
        PanAt(x + by, 3);
    }

    // The inner box's x inside the drag box: 0 at the start, more negative the further the content
    // is scrolled.
    float Inner() const { return box->GetChildIterator().front()->GetPosition(false).x; }

    // Declared before the box, so the injected clock is destroyed after the widget that runs on
    // it.
    zj::test::CScopedTimeManager time;
    CDragBoxPtr box;
};

TEST_F(DragBox, LoadsItsInnerBoxTemplateAndSettings)
{
    CLayout templates("<templates><drag_box_template id=\"t\" kp=\"0.5\" threshold=\"4\" stick_mode=\"byway\" "
                      "scale=\"2\" debug_draw=\"true\"/></templates>");
    // The element overrides the template where both speak, here on stick_mode, and adds kd, which
    // the template lacks.
    Load("<drag_box_widget drag_box_template=\"t\" width=\"300\" height=\"100\" kd=\"0.25\" stick_mode=\"other\" "
         "debug_draw=\"yes\"><inner_box><box_widget id=\"inner\" width=\"900\" height=\"100\"><named_object name=\"insets\">"
         "<insets left=\"7\"/></named_object></box_widget></inner_box></drag_box_widget>",
        templates.Node());
    ASSERT_EQ(box->GetChildIterator().size(), 1u);
    EXPECT_EQ(zj::res::KeyText(box->GetChildIterator().front()->GetName()), "inner");
    EXPECT_EQ(box->GetParameters().kp, 0.5f);
    EXPECT_EQ(box->GetParameters().kd, 0.25f);
    // Neither the template nor the element gives ki or a tolerance, so this and the next line
    // check the defaults.
    EXPECT_EQ(box->GetParameters().ki, 0.01f);
    EXPECT_EQ(box->GetParameters().tolerance, 10.0f);
    EXPECT_EQ(box->GetThreshold(), 4);
    // The element's unknown mode name ends as no sticking; it does not fall back to the template's
    // byway.
    EXPECT_EQ(box->GetStickMode(), CDragBoxWidget::kStickNone);
    // Half of the width of 300, because the box is horizontal.
    EXPECT_EQ(box->GetAnchorLimit(), 150u);
    // The start inset is read from the insets of the inner box, not of the drag box itself.
    EXPECT_EQ(box->GetStartInset(), 7.0f);
    EXPECT_EQ(box->GetTransform().m[0], 2.0f);
    EXPECT_EQ(box->GetTransform().m[4], 2.0f);
    EXPECT_NE(box->GetFlags() & CBaseWidget::kClip, 0u);
    EXPECT_NE(box->GetOwnEventMask() & CBaseWidget::kEventPan, 0u);
}

TEST_F(DragBox, WithoutAnInnerBoxElementTheChildrenGoIntoAPlainBoxAtTheOrigin)
{
    Load("<drag_box_widget id=\"drag\" x=\"40\" y=\"30\" width=\"300\" height=\"100\" orient=\"vertical\">"
         "<box_widget id=\"a\" width=\"300\" height=\"80\"/><box_widget id=\"b\" width=\"300\" height=\"80\"/>"
         "</drag_box_widget>");
    ASSERT_EQ(box->GetChildIterator().size(), 1u);
    const CWidgetPtr& inner = box->GetChildIterator().front();
    EXPECT_EQ(zj::res::KeyText(inner->GetName()), "box");
    // The drag box's own place at (40, 30) is not passed on to the plain box.
    EXPECT_EQ(inner->GetPosition(false).x, 0.0f);
    EXPECT_EQ(inner->GetPosition(false).y, 0.0f);
    EXPECT_EQ(inner->GetSize().y, 160.0f);
    const CWidgetPtr b = inner->FindChildWidget(zj::res::CAssetKey("b"), false);
    ASSERT_TRUE(b);
    // The vertical orientation carries over to the plain box: b is stacked under the 80 units of
    // a, for 160 in total.
    EXPECT_EQ(b->GetPosition(false).y, 80.0f);
    EXPECT_EQ(box->GetAnchorLimit(), 50u); // half the height of a vertical box
}

TEST_F(DragBox, IsRegisteredAndItsCloneStartsIdle)
{
    RegisterWidgetTypes();
    zj::misc::CRefPtr<CWidget> created(CreateWidget(zj::res::CAssetKey("drag_box_widget")));
    EXPECT_NE(dynamic_cast<CDragBoxWidget*>(created.get()), nullptr);
    Load(Pages("threshold=\"3\""));
    PanAt(250, 1);
    PanAt(200, 2);
    // The original is in the middle of a drag when it is cloned; otherwise the idle state of the
    // clone would prove nothing.
    EXPECT_EQ(box->GetState(), CDragBoxWidget::kDragging);
    zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*box);
    auto* clone = dynamic_cast<CDragBoxWidget*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetState(), CDragBoxWidget::kIdle);
    // Settings and children are copied, the running gesture and its controller are not.
    EXPECT_FALSE(clone->GetController());
    EXPECT_EQ(clone->GetThreshold(), 3);
    EXPECT_EQ(clone->GetChildIterator().size(), 1u);
}

struct CThresholdCase {
    const char* threshold;
    int move;
    int stateAfterChange;
};

class Threshold : public DragBox, public testing::WithParamInterface<CThresholdCase> {};

// The drag starts when the distance reaches the threshold: 9 of 10 only counts as moved, 10 of 10
// drags, and a threshold of 0 drags even on a change without movement. Each of the three ends idle
// after the release.
TEST_P(Threshold, DecidesWhetherAMoveStartsADrag)
{
    Load(Pages(std::string("threshold=\"") + GetParam().threshold + "\""));
    PanAt(150, 1);
    EXPECT_EQ(box->GetState(), CDragBoxWidget::kTouched);
    PanAt(150 - GetParam().move, 2);
    EXPECT_EQ(box->GetState(), GetParam().stateAfterChange);
    PanAt(150 - GetParam().move, 3);
    Settle();
    EXPECT_EQ(box->GetState(), CDragBoxWidget::kIdle);
}

INSTANTIATE_TEST_SUITE_P(Table, Threshold,
    testing::Values(CThresholdCase{"10", 9, CDragBoxWidget::kMoved}, CThresholdCase{"10", 10, CDragBoxWidget::kDragging},
        CThresholdCase{"0", 0, CDragBoxWidget::kDragging}));

TEST_F(DragBox, ANineUnitMoveLeavesTheInnerBoxWhereItWas)
{
    Load(Pages(""));
    PanAt(150, 1);
    PanAt(141, 2);
    // Frames run both while the finger is down and after the release, so a controller started by
    // mistake would show up as movement.
    Frame();
    PanAt(141, 3);
    Frame();
    EXPECT_EQ(Inner(), 0.0f);
    EXPECT_EQ(box->GetState(), CDragBoxWidget::kIdle);
}

TEST_F(DragBox, ContentThatFitsReturnsToTheStart)
{
    Load("<drag_box_widget width=\"300\" height=\"100\" stick_mode=\"upleft\"><inner_box><box_widget width=\"200\" "
         "height=\"100\"/></inner_box></drag_box_widget>");
    Drag(150, -80);
    // The inner box does follow the finger while held, although content of 200 in a view of 300
    // has nowhere to scroll; it goes back only after the release.
    EXPECT_NEAR(Inner(), -80.0f, 2.0f);
    Settle();
    EXPECT_NEAR(Inner(), 0.0f, 1e-3);
}

TEST_F(DragBox, StickModeNoneGlidesToTheFingerEvenOutsideTheViewport)
{
    Load(Pages(""));
    PanAt(50, 1);
    PanAt(150, 2);
    PanAt(150, 3); // released at once: the animation carries the box to the finger
    EXPECT_EQ(box->GetState(), CDragBoxWidget::kAnimating);
    Settle();
    // Without a stick mode nothing pulls the box back, so it rests 100 to the right of its start
    // and leaves a gap on the left.
    EXPECT_NEAR(Inner(), 100.0f, 1e-3);
}

struct CSnapCase {
    const char* name;
    const char* mode;
    int drag; // the finger's movement, which the inner box has followed at the release
    float rest;
};

class Snap : public DragBox, public testing::WithParamInterface<CSnapCase> {};

TEST_P(Snap, ChoosesAPageBoundaryWithinTheAnchorLimit)
{
    Load(Pages(std::string("stick_mode=\"") + GetParam().mode + "\""));
    EXPECT_EQ(box->GetAnchorLimit(), 150u);
    // The starting x keeps the whole pan inside the 300 wide box, 100 to 220 or 250 to 50, because
    // a pan that leaves the box ends the drag.
    Drag(GetParam().drag > 0 ? 100 : 250, GetParam().drag);
    EXPECT_NEAR(Inner(), static_cast<float>(GetParam().drag), 1.0f);
    Settle();
    EXPECT_NEAR(Inner(), GetParam().rest, 1e-3);
}

// The anchor limit is 150 and the page boundaries lie at multiples of -300. With upleft, -200 is
// 100 short of -300 and snaps, while -100 is 200 short and stays, even though 0 is nearer: it
// looks one way only. With downright it is the reverse, -100 going back to 0 and -200 staying.
INSTANTIATE_TEST_SUITE_P(Table, Snap,
    testing::Values(CSnapCase{"UpLeftSnapsForward", "upleft", -200, -300},
        CSnapCase{"UpLeftBeyondTheLimitStays", "upleft", -100, -100},
        CSnapCase{"DownRightSnapsBack", "downright", -100, 0},
        CSnapCase{"DownRightBeyondTheLimitStays", "downright", -200, -200},
        CSnapCase{"ByWayBackwardScansStarts", "byway", -200, -300},
        CSnapCase{"PastTheStartSpringsBack", "upleft", 120, 0}),
    [](const testing::TestParamInfo<CSnapCase>& info) { return std::string(info.param.name); });

TEST_F(DragBox, ByWayForwardScansTheEndsOfThePages)
{
    Load(Pages("stick_mode=\"byway\""));
    // Places the box at page 1 at once, without frames, so the drag to the right has a page to
    // come back to.
    box->ScrollTo(-300, true);
    Drag(50, 200); // forward to -100: page 0 ends inside, 100 from its start
    EXPECT_NEAR(Inner(), -100.0f, 1.0f);
    Settle();
    EXPECT_NEAR(Inner(), 0.0f, 1e-3);
}

TEST_F(DragBox, AVerticalBoxDragsAlongY)
{
    Load("<drag_box_widget width=\"100\" height=\"300\" orient=\"vertical\" stick_mode=\"upleft\"><inner_box>"
         "<box_widget orient=\"vertical\"><box_widget width=\"100\" height=\"300\"/><box_widget width=\"100\" "
         "height=\"300\"/><box_widget width=\"100\" height=\"300\"/></box_widget></inner_box></drag_box_widget>");
    EXPECT_EQ(box->GetAnchorLimit(), 150u);
    // Called directly because PanAt moves along x. The finger goes up by 200, and the release at
    // -200 then snaps the remaining 100 to -300.
    box->OnPan({50, 250}, 0, 1, 0);
    box->OnPan({50, 50}, 0, 2, 0);
    for (int frame = 0; frame < 200; ++frame)
        Frame();
    box->OnPan({50, 50}, 0, 3, 0);
    Settle();
    const CVector2 at = box->GetChildIterator().front()->GetPosition(false);
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_NEAR(at.y, -300.0f, 1e-3);
}

TEST_F(DragBox, APanLeavingTheBoxEndsTheDragForGood)
{
    Load(Pages("stick_mode=\"upleft\""));
    PanAt(250, 1);
    PanAt(150, 2);
    EXPECT_EQ(box->GetState(), CDragBoxWidget::kDragging);
    // y 150 is outside the height of 100.
    box->OnPan({150, 150}, 0, 2, 1); // below the box: only the second pass reaches it
    EXPECT_EQ(box->GetState(), CDragBoxWidget::kAnimating);
    const float target = box->GetController()->GetTarget();
    PanAt(100, 2); // back inside
    EXPECT_EQ(box->GetState(), CDragBoxWidget::kAnimating);
    // The same gesture coming back inside changes neither state nor target: the drag is over even
    // though no release has arrived.
    EXPECT_EQ(box->GetController()->GetTarget(), target);
    Settle();
    // No frame ran between the pan and its leaving, so the inner box was still at 0 and settles
    // there, not at the finger's -100.
    EXPECT_NEAR(Inner(), 0.0f, 1e-3); // barely moved at the start: back to it
}

TEST_F(DragBox, ScrollToIsIgnoredDuringADragAndHeldInsideTheViewport)
{
    Load(Pages(""));
    PanAt(250, 1);
    PanAt(150, 2);
    box->ScrollTo(-600, true);
    EXPECT_EQ(Inner(), 0.0f);
    // The release has to come first, since a scroll is accepted again only when the drag is over.
    PanAt(150, 3);
    Settle();

    box->ScrollTo(50, true);
    // A positive position would open a gap before the first page, so it is held at 0.
    EXPECT_EQ(Inner(), 0.0f);
    box->ScrollTo(-1000, true);
    EXPECT_EQ(Inner(), -1000.0f);
    box->ScrollTo(-1300, true); // B 300, S 1500: the end stays at the box's end
    EXPECT_EQ(Inner(), -1200.0f);
}

TEST_F(DragBox, ScrollToWithAShorterInnerBoxStopsAtItsEnd)
{
    Load("<drag_box_widget width=\"300\" height=\"100\"><inner_box><box_widget width=\"1200\" height=\"100\"/>"
         "</inner_box></drag_box_widget>");
    box->ScrollTo(-1000, true);
    // The end of the content stops the scroll: 300 - 1200 = -900.
    EXPECT_EQ(Inner(), -900.0f);
}

TEST_F(DragBox, AnimatedScrollToAChildReachesItAndCallsTheStopCallback)
{
    Load(Pages(""));
    int stops = 0;
    box->SetStopCallback([&stops] { ++stops; });
    const CWidgetPtr page = box->GetChildIterator().front()->FindChildWidget(zj::res::CAssetKey("page2"), false);
    ASSERT_TRUE(page);
    box->ScrollToChild(page.get(), false);
    EXPECT_EQ(box->GetState(), CDragBoxWidget::kAnimating);
    Settle();
    // Page 2 starts 2 x 300 = 600 into the inner box.
    EXPECT_NEAR(Inner(), -600.0f, 1e-3);
    // One callback for the whole animation, not one per frame; the controller is gone afterwards.
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(box->GetController());
    EXPECT_EQ(zj::res::KeyText(box->GetCurrentPage()->GetName()), "page2");
}

TEST_F(DragBox, TheLockRefusesPansWhileAReleaseStillEndsATouch)
{
    Load(Pages(""));
    PanAt(150, 1);
    box->SetDragLocked(true);
    // The touch was begun before the lock. The lock refuses the moves in both passes but leaves
    // the touched state for the release to clear.
    EXPECT_FALSE(box->OnPan({100, 50}, 0, 2, 0));
    EXPECT_FALSE(box->OnPan({100, 50}, 0, 2, 1));
    EXPECT_EQ(box->GetState(), CDragBoxWidget::kTouched);
    box->OnMouseUp({100, 50}, 0, 0, 0);
    EXPECT_EQ(box->GetState(), CDragBoxWidget::kIdle);
    box->SetDragLocked(false);
    EXPECT_TRUE(box->OnPan({100, 50}, 0, 1, 0));
    // An accepted pan start is consumed in the first pass and not in the second.
    EXPECT_FALSE(box->OnPan({100, 50}, 0, 1, 1));
}

TEST_F(DragBox, TheLastSettleStepMovesAtMostTheTolerance)
{
    Load(Pages("stick_mode=\"upleft\""));
    Drag(250, -200);
    float before = Inner();
    float lastStep = 0;
    // The loop of Settle written out, so that the length of the last step before idle can be kept.
    for (int frame = 0; frame < 2000 && box->GetState() != CDragBoxWidget::kIdle; ++frame) {
        Frame();
        lastStep = std::fabs(Inner() - before);
        before = Inner();
    }
    EXPECT_EQ(box->GetState(), CDragBoxWidget::kIdle);
    EXPECT_LE(lastStep, 10.0f);
    // The last frame still moves: the remainder, at most the default tolerance of 10, is covered
    // in one step onto the target.
    EXPECT_GT(lastStep, 0.0f);
}

TEST_F(DragBox, ALongFrameIsCutToTheMaximumStep)
{
    Load(Pages(""));
    PanAt(250, 1);
    PanAt(50, 2);
    Frame(5000); // counted as 100 ms: 0.01 x 100 x -200 of integral, -2 proportional, -0.02 derivative
    // The error is 50 - 250 = -200 and the terms add up to -200 - 2 - 0.02. With all 5000 ms
    // counted the integral part would be fifty times as large.
    EXPECT_NEAR(Inner(), -202.02f, 1e-3);
}

TEST_F(DragBox, ATooltipChildStopsTheMovement)
{
    Load("<drag_box_widget width=\"300\" height=\"100\" tool_tip_text=\"hint\"><inner_box><box_widget width=\"900\" "
         "height=\"100\"/></inner_box></drag_box_widget>");
    // The tooltip text adds a second child next to the inner box, and with two children neither is
    // moved.
    ASSERT_EQ(box->GetChildIterator().size(), 2u);
    std::vector<float> before;
    for (const CWidgetPtr& child : box->GetChildIterator())
        before.push_back(child->GetPosition(false).x);
    Drag(250, -150);
    Settle();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(box->GetChildIterator()[i]->GetPosition(false).x, before[i]);
}

TEST_F(DragBox, TheCurrentPageIsTheFirstAddedVisibleOne)
{
    Load(Pages(""));
    EXPECT_EQ(zj::res::KeyText(box->GetCurrentPage()->GetName()), "page0");
    box->ScrollTo(-450, true); // pages 1 and 2 are both partly visible; page 2's start is inside
    // At -450 page 1 covers -150 to 150 and page 2 covers 150 to 450 of the view. Page 1 was added
    // first, but its start is cut off on the left.
    EXPECT_EQ(zj::res::KeyText(box->GetCurrentPage()->GetName()), "page2");
}

} // namespace
