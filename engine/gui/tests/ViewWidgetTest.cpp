// The view widget loaded from layouts: its camera attributes, its content widget, and
// pans and pinches moving the camera; the camera's animated form on injected time.
#include "engine/core/tests/SteppedTime.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/ViewWidget.h"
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

using CViewPtr = zj::misc::CRefPtr<CViewWidget>;

// A 1024 x 768 view over the given content.
std::string View(const std::string& attributes, const std::string& children = "")
{
    // The caller's attributes come after the fixed ones, so a test can add to the element but
    // should not name x, y, width or height again. The position of (5, 6) lets a test tell the
    // view's own place from that of its content, which stays at 0.
    return "<view_widget id=\"view\" x=\"5\" y=\"6\" width=\"1024\" height=\"768\" " + attributes + ">" + children +
        "</view_widget>";
}

// Registers the widget types before loading, since the layouts may hold child elements that are
// created by their tag. The layout is local and is gone when the view is returned.
CViewPtr Loaded(const std::string& xml, const CSettingsGroup& templates = CSettingsGroup::GetEmptyGroup())
{
    RegisterWidgetTypes();
    CViewPtr view(new CViewWidget(zj::res::EmptyKey(), 0, 0));
    CLayout layout(xml);
    view->Load(layout.Node(), templates);
    return view;
}

// Sends one whole drag, with 1, 2 and 3 as the third argument of its events. The last event
// repeats the second one's point, so the total travel is `to` minus `from`.
void Pan(CViewWidget& view, POINT from, POINT to)
{
    view.OnPan(from, 0, 1, 0);
    view.OnPan(to, 0, 2, 0);
    view.OnPan(to, 0, 3, 0);
}

// Sends two events at one fixed centre; unlike Pan, no third event follows. The first gives the
// starting value and the second the one that zooms.
void Pinch(CViewWidget& view, POINT centre, float from, float to)
{
    view.OnPinch(centre, from, 0, 1, 0);
    view.OnPinch(centre, to, 0, 2, 0);
}

TEST(ViewWidget, IsRegisteredAndStartsWithItsContentWidget)
{
    RegisterWidgetTypes();
    // Goes through the registry by tag and not through the constructor, and no layout is loaded,
    // so the content widget and the scale mode checked below are there from construction.
    zj::misc::CRefPtr<CWidget> created(CreateWidget(zj::res::CAssetKey("view_widget")));
    auto* view = dynamic_cast<CViewWidget*>(created.get());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->GetContentWidget());
    EXPECT_EQ(zj::res::KeyText(view->GetContentWidget()->GetName()), "__zj_view_widget_box");
    EXPECT_EQ(view->GetCamera().scaleMode, CViewCamera::kModeScale);
}

// Each expected value shows one step of the lookup. move_error is in both elements and the view's
// 3 wins over the template's 7; min_scale and scale_kp come from the template alone, max_scale
// from the view alone.
TEST(ViewWidget, ReadsTheTemplateThenItsOwnAttributes)
{
    CLayout templates("<templates><view_widget_template id=\"t\" scale_kp=\"0.5\" move_error=\"7\" min_scale=\"0.5 "
                      "0.25\" scale_type=\"fill\"/></templates>");
    CViewPtr view = Loaded(View("view_widget_template=\"t\" move_error=\"3\" scale_ki=\"\" max_scale=\"2 3\" "
                                "scale_type=\"other\" work_area=\"1 2 3\" content_size=\"2048 1536\""),
        templates.Node());
    const CViewCamera& camera = view->GetCamera();
    EXPECT_EQ(camera.scale.parameters.kp, 0.5f);
    EXPECT_EQ(camera.scale.parameters.ki, 0.0f); // present but empty
    // Neither element sets kd, so this is the camera's default.
    EXPECT_EQ(camera.scale.parameters.kd, 0.005f);
    EXPECT_EQ(camera.position.parameters.tolerance, 3.0f);
    EXPECT_EQ(camera.minScale.x, 0.5f);
    EXPECT_EQ(camera.minScale.y, 0.25f);
    EXPECT_EQ(camera.maxScale.y, 3.0f);
    EXPECT_EQ(camera.scaleMode, CViewCamera::kModeFill); // an unknown type keeps the mode
    // work_area names three numbers of four: they fill the first three places and the last one is
    // 0.
    EXPECT_EQ(camera.workArea[2], 3.0f);
    EXPECT_EQ(camera.workArea[3], 0.0f);
    EXPECT_EQ(camera.viewSize.x, 1024.0f);
    EXPECT_EQ(camera.viewSize.y, 768.0f);
}

TEST(ViewWidget, TheContentWidgetHasTheContentSizeAndTheChildren)
{
    CViewPtr view = Loaded(View("orient=\"horizontal\" content_size=\"2048 1536\"",
        "<box_widget id=\"a\" width=\"100\" height=\"50\"/><box_widget id=\"b\" width=\"200\" height=\"50\"/>"));
    // Sizes and positions are read only after this layout pass, which places the children.
    view->UpdateLayout(true);
    // The view has the content widget as its single child; the two boxes of the layout went into
    // that widget.
    ASSERT_EQ(view->GetChildIterator().size(), 1u);
    const CWidgetPtr& content = view->GetContentWidget();
    ASSERT_EQ(content, view->GetChildIterator().front());
    EXPECT_EQ(zj::res::KeyText(content->GetName()), "__zj_view_widget_box");
    EXPECT_EQ(content->GetSize().x, 2048.0f);
    EXPECT_EQ(content->GetSize().y, 1536.0f);
    EXPECT_EQ(content->GetPosition(false).x, 0.0f); // "x" and "y" stay with the view
    EXPECT_EQ(view->GetPosition(false).x, 5.0f);
    ASSERT_EQ(content->GetChildIterator().size(), 2u);
    const CWidgetPtr b = content->FindChildWidget(zj::res::CAssetKey("b"), false);
    ASSERT_TRUE(b);
    // The view's orient attribute reached the content widget: b starts where a's width of 100
    // ends.
    EXPECT_EQ(b->GetPosition(false).x, 100.0f);
    EXPECT_EQ(b->GetSize().x, 200.0f);
}

TEST(ViewWidget, UpdateAppliesTheTransformOnlyWhenItChanged)
{
    CViewPtr view = Loaded(View("content_size=\"2048 1536\" max_scale=\"2 2\""));
    view->Update();
    const CWidgetPtr& content = view->GetContentWidget();
    // Fitted: scale 1, the content centre (1024, 768) at the view centre (512, 384).
    EXPECT_EQ(content->GetTransform().m[0], 1.0f);
    // Each offset is the view's centre minus the scaled camera position: 512 - 1024 * 1 = -512,
    // and below 384 - 768 * 1 = -384.
    EXPECT_EQ(content->GetTransform().m[6], -512.0f);
    EXPECT_EQ(content->GetTransform().m[7], -384.0f);
    // A scale of 3, which the camera would not give here, is planted behind the view's back. If
    // Update set the transform again with the camera unmoved, the 3 would be overwritten.
    zj::misc::CMatrix3 marked;
    marked.MakeScale(3, 3);
    content->SetTransform(marked);
    view->Update();
    EXPECT_EQ(content->GetTransform().m[0], 3.0f);
    // Ten pixels to the left move the camera from 1024 to 1034, so the next Update replaces the
    // planted matrix with one whose offset is 512 - 1034 = -522.
    Pan(*view, {500, 400}, {490, 400});
    view->Update();
    EXPECT_EQ(content->GetTransform().m[6], -522.0f);
}

// One gesture on a freshly loaded view. A pan uses `to` and a pinch uses `pinchTo`; the other
// field is ignored. `position` is the content point expected at the view's centre, in content
// units and not in pixels.
struct CGestureCase {
    const char* name;
    const char* attributes;
    bool pinch; // else a pan
    POINT at;
    POINT to;
    float pinchTo;
    CVector2 position;
    CVector2 scale;
};

class ViewGestures : public testing::TestWithParam<CGestureCase> {};

// Reads the camera straight after the gesture, with no Update in between, so gestures have to
// change the camera's values at once.
TEST_P(ViewGestures, MoveTheCamera)
{
    const CGestureCase& c = GetParam();
    CViewPtr view = Loaded(View(c.attributes));
    if (c.pinch)
        Pinch(*view, c.at, 1.0f, c.pinchTo);
    else
        Pan(*view, c.at, c.to);
    const CViewCamera& camera = view->GetCamera();
    EXPECT_FLOAT_EQ(camera.position.value.x, c.position.x);
    EXPECT_FLOAT_EQ(camera.position.value.y, c.position.y);
    EXPECT_FLOAT_EQ(camera.scale.value.x, c.scale.x);
    EXPECT_FLOAT_EQ(camera.scale.value.y, c.scale.y);
}

// At scale 2 a finger travel of 30 pixels is 15 content units, so 1024 becomes 1039. The fit is
// 1024 / 2048 = 0.5, and a pinch to 0.25 stays there although min_scale allows 0.1. A pan of 1000
// to the right would put the centre at 24, but it stops at 512, half a view from the content's
// left edge. With equal sizes that same rule leaves 512 as the one possible centre.
INSTANTIATE_TEST_SUITE_P(Table, ViewGestures,
    testing::Values(
        CGestureCase{"FillIgnoresPans", "scale_type=\"fill\" content_size=\"2048 1536\" max_scale=\"4 4\"", false,
            {500, 400}, {400, 300}, 0, {1024, 768}, {1, 1}},
        CGestureCase{"WorkAreaIgnoresPinches",
            "scale_type=\"work-area\" work_area=\"0 0 2048 1536\" content_size=\"2048 1536\" max_scale=\"4 4\"",
            true, {500, 400}, {}, 2.0f, {1024, 768}, {1, 1}},
        CGestureCase{"PanAtScaleTwoFollowsTheFinger", "content_size=\"2048 1536\" min_scale=\"2 2\" max_scale=\"4 4\"",
            false, {500, 400}, {470, 400}, 0, {1039, 768}, {2, 2}},
        CGestureCase{"ZoomBelowTheFitIsRefused",
            "content_size=\"2048 1536\" min_scale=\"0.1 0.1\" max_scale=\"4 4\"", true, {512, 384}, {}, 0.25f,
            {1024, 768}, {0.5f, 0.5f}},
        CGestureCase{"EqualSizesAndUnitLimitsPan", "content_size=\"1024 768\" min_scale=\"1 1\" max_scale=\"1 1\"",
            false, {500, 400}, {300, 200}, 0, {512, 384}, {1, 1}},
        CGestureCase{"EqualSizesAndUnitLimitsPinch", "content_size=\"1024 768\" min_scale=\"1 1\" max_scale=\"1 1\"",
            true, {100, 100}, {}, 1.5f, {512, 384}, {1, 1}},
        CGestureCase{"PanStopsAtTheContentsEdge", "content_size=\"2048 1536\" max_scale=\"4 4\"", false,
            {500, 400}, {1500, 400}, 0, {512, 768}, {1, 1}}),
    [](const testing::TestParamInfo<CGestureCase>& info) { return std::string(info.param.name); });

TEST(ViewWidget, APinchKeepsTheContentPointUnderItsCentre)
{
    CViewPtr view = Loaded(View("content_size=\"2048 1536\" max_scale=\"4 4\""));
    CViewCamera& camera = view->GetCamera();
    const CVector2 centre{300, 200};
    // Taken before the zoom: at scale 1 with the offsets -512 and -384, the screen point (300,
    // 200) lies over the content point (812, 584).
    const CVector2 under = camera.ScreenToContent(centre);
    view->OnPinch({300, 200}, 1.0f, 0, 1, 0);
    EXPECT_EQ(camera.scale.value.x, 1.0f); // the first event only records the scale
    view->OnPinch({300, 200}, 1.5f, 0, 2, 0);
    EXPECT_FLOAT_EQ(camera.scale.value.x, 1.5f);
    const zj::misc::CMatrix3 transform = camera.GetTransform(false);
    // Applies the matrix by hand to a row vector, so the translation sits in m[6] and m[7]. The
    // point must land on the pinch centre again, within the rounding of float products.
    const float x = under.x * transform.m[0] + under.y * transform.m[3] + transform.m[6];
    const float y = under.x * transform.m[1] + under.y * transform.m[4] + transform.m[7];
    EXPECT_NEAR(x, centre.x, 1e-3);
    EXPECT_NEAR(y, centre.y, 1e-3);
}

// A zero width or height would make a ratio of view to content divide by zero, and an infinity or
// NaN would then spread through the matrix. Each axis is emptied alone and then both together.
TEST(ViewWidget, AnEmptyContentAxisKeepsEveryTransformFinite)
{
    for (const char* size : {"0 768", "1024 0", "0 0"}) {
        CViewPtr view = Loaded(View(std::string("content_size=\"") + size + "\" max_scale=\"4 4\""));
        Pinch(*view, {100, 100}, 1.0f, 2.0f);
        Pan(*view, {100, 100}, {50, 60});
        view->Update();
        const zj::misc::CMatrix3& transform = view->GetContentWidget()->GetTransform();
        for (float value : transform.m)
            EXPECT_TRUE(std::isfinite(value)) << size;
        // This mapping runs the other way, from screen to content, so a scale of zero would show
        // up here even when the matrix above is finite.
        EXPECT_TRUE(std::isfinite(view->GetCamera().ScreenToContent({10, 10}).x)) << size;
    }
}

TEST(ViewWidget, ACloneFindsItsContentWidgetAndCopiesTheCamera)
{
    CViewPtr view = Loaded(View("content_size=\"2048 1536\" max_scale=\"4 4\"", "<box_widget id=\"a\"/>"));
    Pan(*view, {500, 400}, {450, 400});
    zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*view);
    auto* clone = dynamic_cast<CViewWidget*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_TRUE(clone->GetContentWidget());
    // A pointer copied as it stands would still lead into the source's tree. The clone's must be
    // its own first child, with its own copy of the box inside.
    EXPECT_NE(clone->GetContentWidget(), view->GetContentWidget());
    EXPECT_EQ(clone->GetContentWidget(), clone->GetChildIterator().front());
    EXPECT_TRUE(clone->GetContentWidget()->FindChildWidget(zj::res::CAssetKey("a"), false));
    // The pan of 50 to the left at scale 1 gave 1024 + 50 = 1074.
    EXPECT_EQ(clone->GetCamera().position.value.x, 1074.0f);
}

TEST(ViewCamera, TheAnimatedFormsReachTheirTargetsOnGameTime)
{
    // Declared first, so the stepped time is in place before the view exists and outlives it.
    zj::test::CScopedTimeManager time;
    CViewPtr view = Loaded(View("content_size=\"2048 1536\" max_scale=\"4 4\""));
    CViewCamera& camera = view->GetCamera();
    // With false as the last argument both calls only set a destination; the values follow as time
    // passes.
    camera.Pan({100, 0}, false);
    camera.Zoom({512, 384}, 2.0f, false);
    EXPECT_EQ(camera.position.value.x, 1024.0f); // nothing moves before time passes
    EXPECT_EQ(camera.scale.GetDestination().x, 2.0f);
    // The frame limit turns a movement that never settles into a failed check below instead of an
    // endless loop.
    for (int frame = 0; frame < 2000 && (camera.scale.IsRunning() || camera.position.IsRunning()); ++frame) {
        // Time is stepped before Update, so that each update has a new interval to move by.
        time.Step(16);
        view->Update();
    }
    EXPECT_FALSE(camera.scale.IsRunning());
    EXPECT_FALSE(camera.position.IsRunning());
    // Exact equality: the animation ends on the target itself and not merely within its tolerance.
    EXPECT_EQ(camera.scale.value.x, 2.0f);
    EXPECT_EQ(view->GetContentWidget()->GetTransform().m[0], 2.0f);
}

} // namespace
