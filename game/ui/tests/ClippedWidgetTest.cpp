// The clipped widget's quad, drawn by the host's renderer and read back. One design unit is
// one pixel; solid fills are compared exactly, with 2 levels per channel for rounding.
#include "UiTestSupport.h"

#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/ClippedWidget.h"

#include <string>

namespace game::ui {
namespace {

using ClippedPtr = zj::misc::CRefPtr<CClippedWidget>;

using namespace game::ui::test::rgb;

// The widget is drawn at (20, 30) and is 100 x 80.
constexpr int kClipX = 20;
constexpr int kClipY = 30;
constexpr int kClipWidth = 100;
constexpr int kClipHeight = 80;

class ClippedWidgetTest : public test::CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        AddImage("green", kClipWidth, kClipHeight, [](int, int) { return 0xFF00FF00u; });
        Start();
    }

    // Loaded from the layout attributes, with its own green background and a red child over
    // its right three quarters (x 25 to 100).
    static ClippedPtr Make(const std::string& attributes)
    {
        ClippedPtr widget(new CClippedWidget);
        const zj::gui::test::CLayout layout("<clipped_widget background='green' " + attributes + "/>");
        widget->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        widget->SetPositionXY(kClipX, kClipY);
        widget->AddChild(Fill(25, 0, 75, kClipHeight, 0xFFFF0000u));
        return widget;
    }

    static zj::gui::CWidgetPtr Fill(float x, float y, float width, float height, uint32_t argb)
    {
        zj::misc::CRefPtr<zj::gui::test::CTestWidget> fill(new zj::gui::test::CTestWidget("fill", 5));
        fill->fill = true;
        fill->drawn = {width, height};
        fill->SetSize(width, height);
        fill->SetPositionXY(x, y);
        fill->SetColor(zj::graphics::CColor(argb));
        return zj::gui::CWidgetPtr(fill.get());
    }

    // Inside (x0, y0)-(x1, y1) of the widget: green left of x 25, red from it; black elsewhere.
    static void ExpectOnlyInside(const test::CFrame& frame, int x0, int y0, int x1, int y1)
    {
        int failures = 0;
        for (int y = -5; y < kClipHeight + 5; ++y) {
            for (int x = -5; x < kClipWidth + 5; ++x) {
                const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                const uint32_t expected = !inside ? 0u : x < 25 ? kGreen : kRed;
                const uint32_t pixel = frame.At(kClipX + x, kClipY + y);
                if (!test::Near(pixel, expected, 2) && failures++ < 3)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << pixel << " not " << expected;
            }
        }
    }
};

TEST_F(ClippedWidgetTest, TheClipRectLimitsTheWidgetAndItsChildren)
{
    for (const char* rect : {"{10;10;30;20}", "10;10;30;20"}) {
        SCOPED_TRACE(rect);
        const ClippedPtr widget = Make(std::string("clip_rect='") + rect + "'");
        const zj::misc::CVector2* quad = widget->GetClipQuad();
        EXPECT_EQ(quad[0].x, 10);
        EXPECT_EQ(quad[0].y, 10);
        EXPECT_EQ(quad[2].x, 40);
        EXPECT_EQ(quad[2].y, 30);
        ExpectOnlyInside(Draw(zj::gui::CWidgetPtr(widget.get())), 10, 10, 40, 30);
    }
}

TEST_F(ClippedWidgetTest, AnyOtherCountOfNumbersOrNoneDrawsNothing)
{
    for (const char* attributes : {"clip_rect='{10;10;30}'", "clip_rect='{10;10;30;20;5}'", "clip_rect=''", ""}) {
        SCOPED_TRACE(attributes);
        const ClippedPtr widget = Make(attributes);
        ExpectOnlyInside(Draw(zj::gui::CWidgetPtr(widget.get())), 0, 0, 0, 0);
    }
}

TEST_F(ClippedWidgetTest, AQuadSetInCodeReplacesTheLoadedOne)
{
    const ClippedPtr widget = Make("clip_rect='{10;10;30;20}'");
    const zj::misc::CVector2 quad[4] = {{0, 40}, {60, 40}, {60, 80}, {0, 80}};
    widget->SetClipQuad(quad);
    ExpectOnlyInside(Draw(zj::gui::CWidgetPtr(widget.get())), 0, 40, 60, 80);
}

// An outer clipped widget at the same place keeps (0, 0)-(30, 30); the inner one's rectangle
// reaches to (40, 30) and starts at (10, 10): only the common part is drawn.
TEST_F(ClippedWidgetTest, InsideAnActiveClipTheTwoIntersect)
{
    ClippedPtr outer(new CClippedWidget);
    outer->SetPositionXY(kClipX, kClipY);
    outer->SetSize(kClipWidth, kClipHeight);
    const zj::misc::CVector2 quad[4] = {{0, 0}, {30, 0}, {30, 30}, {0, 30}};
    outer->SetClipQuad(quad);
    const ClippedPtr inner = Make("clip_rect='{10;10;30;20}'");
    inner->SetPositionXY(0, 0);
    outer->AddChild(zj::gui::CWidgetPtr(inner.get()));
    ExpectOnlyInside(Draw(zj::gui::CWidgetPtr(outer.get())), 10, 10, 30, 30);
}

TEST_F(ClippedWidgetTest, ALayoutElementMakesOne)
{
    test::CWidgetRegistryGuard registry;
    const zj::misc::CRefPtr<CWidget> parent(new CWidget(zj::res::EmptyKey(), 0, 0));
    const zj::gui::test::CLayout layout("<widget><clipped_widget id='cells' clip_rect='{1;2;3;4}'/></widget>");
    parent->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
    const auto* cells = dynamic_cast<CClippedWidget*>(parent->FindChild(zj::res::MakeKey("cells"), false).get());
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->GetClipQuad()[2].x, 4);
    EXPECT_EQ(cells->GetClipQuad()[2].y, 6);
}

TEST_F(ClippedWidgetTest, ACopyKeepsTheQuad)
{
    const ClippedPtr widget = Make("clip_rect='{10;10;30;20}'");
    const ClippedPtr copy(static_cast<CClippedWidget*>(widget->Clone()));
    EXPECT_EQ(copy->GetClipQuad()[1].x, 40);
    EXPECT_EQ(copy->GetClipQuad()[3].y, 30);
}

} // namespace
} // namespace game::ui
