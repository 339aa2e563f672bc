// The drag box and the view widget drawn into the software device: the drag box's debug
// outline and the clipping of its inner box; the view's content under its camera.
#include "engine/gui/DragBoxWidget.h"
#include "engine/gui/ViewWidget.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/gui/tests/WidgetTestSupport.h"

#include "engine/graphics/tests/GraphicsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace zj::gui;
using namespace zj::gui::test;
using zj::graphics::CColor;
using zj::graphics::test::CImage;

constexpr uint32_t kViewportBackground = 0xFF000000u;
// Also the colour given to the box, since its debug outline is drawn in that colour.
constexpr uint32_t kOutline = 0xFFFFFF00u;
constexpr uint32_t kStrip = 0xFF00FFFFu; // green once multiplied by the box's yellow

// Draw builds the whole scene and returns the finished frame, so the tests differ only in the
// debug_draw flag.
class DragBoxDrawing : public zj::graphics::test::CRendererTest {
protected:
    // A 100 x 60 yellow box at (20, 20) whose inner box holds a 400-wide strip at y 10.
    CImage Draw(bool debugDraw)
    {
        StartWindowed(200, 200, 200, 200);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void and
        // this one returns the image.
        EXPECT_TRUE(m_renderer.BeginFrame());
        m_renderer.Clear(CColor(kViewportBackground));
        RegisterWidgetTypes();
        CTestWidgetPtr top = Make("top");
        zj::misc::CRefPtr<CDragBoxWidget> box(new CDragBoxWidget(zj::res::EmptyKey(), 1, 0));
        CLayout layout(std::string("<drag_box_widget x=\"20\" y=\"20\" width=\"100\" height=\"60\" debug_draw=\"") +
            (debugDraw ? "true" : "false") + "\"/>");
        box->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        box->SetColor(CColor(kOutline));
        top->AddChild(box);
        CTestWidgetPtr strip = Make("strip", 1);
        strip->fill = true;
        // On the screen the strip covers rows 30 to 49 and, if nothing cut it, columns 20 to 419,
        // past the right side of the 200-wide buffer.
        strip->SetPositionXY(0, 10);
        strip->SetSize(400, 20);
        strip->drawn = {400, 20};
        strip->SetColor(CColor(kStrip));
        // The strip goes into the box's first child, the inner box, and not into the box itself,
        // as the inner box is what clips.
        box->GetChildIterator().front()->AddChild(strip);
        top->Render(m_renderer);
        m_renderer.EndFrame();
        return ReadBackBuffer();
    }
};

// Looks for the outline's exact colour on a short run of pixels across an edge, so the test
// doesn't depend on which pixel the line falls on. `vertical` describes the edge, so the search
// then runs along x.
bool EdgeNear(const CImage& image, uint32_t x, uint32_t y, bool vertical)
{
    // Covers two pixels on either side. The arithmetic is unsigned, so the searched coordinate
    // must be at least 2 or it wraps round; the smallest used here is 20.
    for (uint32_t d = 0; d <= 4; ++d) {
        const uint32_t px = vertical ? x - 2 + d : x;
        const uint32_t py = vertical ? y : y - 2 + d;
        if (image.At(px, py) == kOutline)
            return true;
    }
    return false;
}

TEST_F(DragBoxDrawing, TheDebugOutlineClosesTheBoxAndTheInnerBoxIsClipped)
{
    const CImage image = Draw(true);
    EXPECT_TRUE(EdgeNear(image, 70, 20, false)) << "top";
    EXPECT_TRUE(EdgeNear(image, 70, 80, false)) << "bottom";
    // Row 50 is the first one below the strip, so the strip cannot cover the side edges where they
    // are sampled.
    EXPECT_TRUE(EdgeNear(image, 20, 50, true)) << "left";
    EXPECT_TRUE(EdgeNear(image, 120, 50, true)) << "right";
    // Between the strip's last row, 49, and the bottom edge at 80: the outline leaves the inside
    // unfilled.
    EXPECT_EQ(image.At(70, 55), kViewportBackground);
    EXPECT_EQ(image.At(70, 40), 0xFF00FF00u) << "the strip inside the box";
    // Starts beyond columns 118 to 122, where the right edge is searched, and follows a row that
    // the uncut strip would fill to the end of the image.
    for (uint32_t x = 125; x < 200; x += 10)
        EXPECT_EQ(image.At(x, 40), kViewportBackground) << "the strip cut at the box's edge, " << x;
}

TEST_F(DragBoxDrawing, WithoutDebugDrawNoOutlineIsDrawn)
{
    // The strip is still drawn, but its green never equals the outline's yellow and cannot pass
    // for an edge.
    const CImage image = Draw(false);
    EXPECT_FALSE(EdgeNear(image, 70, 20, false));
    EXPECT_FALSE(EdgeNear(image, 20, 50, true));
}

class ViewDrawing : public zj::graphics::test::CRendererTest {};

TEST_F(ViewDrawing, TheContentIsDrawnUnderTheCameraAndFollowsAPan)
{
    RegisterWidgetTypes();
    StartWindowed(200, 200, 200, 200);
    CTestWidgetPtr top = Make("top");
    zj::misc::CRefPtr<CViewWidget> view(new CViewWidget(zj::res::EmptyKey(), 1, 0));
    CLayout layout("<view_widget x=\"20\" y=\"20\" width=\"100\" height=\"60\" content_size=\"200 120\" "
                   "max_scale=\"2 2\"/>");
    view->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
    top->AddChild(view);
    // A white square at the content's centre, which the fitted camera shows at the view's centre.
    CTestWidgetPtr square = Make("square", 1);
    square->fill = true;
    square->SetPositionXY(100, 60);
    square->SetSize(10, 10);
    square->drawn = {10, 10};
    // Added to the content widget, since the camera's transform is set on that one and not on the
    // view.
    view->GetContentWidget()->AddChild(square);

    // Update comes before the drawing because it hands the camera's transform to the content;
    // without it the second frame would still show the content before the pan.
    const auto frame = [&] {
        view->Update();
        EXPECT_TRUE(m_renderer.BeginFrame());
        m_renderer.Clear(CColor(kViewportBackground));
        top->Render(m_renderer);
        m_renderer.EndFrame();
        return ReadBackBuffer();
    };
    const CImage fitted = frame();
    // The view's centre is at 20 + 50 = 70 and 20 + 30 = 50, so the square covers 70 to 79 by 50
    // to 59.
    EXPECT_EQ(fitted.At(75, 55), 0xFFFFFFFFu);
    EXPECT_EQ(fitted.At(65, 55), kViewportBackground);

    view->OnPan({50, 30}, 0, 1, 0);
    view->OnPan({30, 30}, 0, 2, 0); // the finger moves 20 to the left, and the content with it
    const CImage panned = frame();
    // Moved 20 to the left, the square covers columns 50 to 59, and its old place at 75 is
    // background again.
    EXPECT_EQ(panned.At(55, 55), 0xFFFFFFFFu);
    EXPECT_EQ(panned.At(75, 55), kViewportBackground);
}

} // namespace
