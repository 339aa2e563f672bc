// Widget trees drawn through the renderer into the software device and read back.
#include "engine/gui/tests/WidgetTestSupport.h"

#include "engine/core/AppSettings.h"
#include "engine/graphics/RenderPipelineControl.h"
#include "engine/graphics/tests/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <unistd.h>

namespace {

using namespace zj::gui;
using namespace zj::gui::test;
using zj::graphics::CColor;
using zj::graphics::test::CImage;

constexpr uint32_t kBackground = 0xFF000000u;

::testing::AssertionResult Near(uint32_t actual, uint32_t expected)
{
    // Compares the four bytes one at a time, alpha included, since a difference of 1 in red would
    // be 0x10000 in the whole number. Each may be off by 2, which leaves room for rounding when
    // colours are multiplied.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > 2)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " against 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

// SetUp leaves a cleared frame open and Draw closes it, so a test can call Draw once. A test that
// doesn't call it has to end the frame itself, and one that draws again has to begin a new frame.
class WidgetDrawing : public zj::graphics::test::CRendererTest {
protected:
    void SetUp() override
    {
        StartWindowed(200, 200, 200, 200);
        ASSERT_TRUE(m_renderer.BeginFrame());
        m_renderer.Clear(CColor(kBackground));
    }

    CImage Draw()
    {
        m_top->Render(m_renderer);
        m_renderer.EndFrame();
        return ReadBackBuffer();
    }

    // Adds a solid rectangle under `parent`, at a position relative to it. Widgets made here share
    // one layer, so where they overlap the order of the calls decides which is on top.
    CTestWidgetPtr Filled(const char* name, float x, float y, float w, float h, uint32_t argb, CBaseWidget* parent)
    {
        CTestWidgetPtr widget = Make(name, 1);
        widget->fill = true;
        widget->SetPositionXY(x, y);
        widget->SetSize(w, h);
        widget->drawn = {w, h};
        widget->SetColor(CColor(argb));
        parent->AddChild(widget);
        return widget;
    }

    CTestWidgetPtr m_top = Make("top");
};

// Truncation goes towards zero: 10.7 becomes 10 and -3.7 becomes -3, not -4. Eight rows from -3
// end at row 4; rounding down would end them at row 3.
TEST_F(WidgetDrawing, PositionsAreTruncatedUnlessSubPixel)
{
    for (bool subPixel : {false, true}) {
        SCOPED_TRACE(subPixel);
        CTestWidgetPtr top = Make("top");
        CTestWidgetPtr child = Make("child", 1);
        child->fill = true;
        child->SetPositionXY(10.7f, -3.7f);
        child->SetSize(4, 8);
        child->drawn = {4, 8};
        if (subPixel)
            child->AddFlags(CBaseWidget::kSubPixel);
        top->AddChild(child);
        // The first pass uses the frame that SetUp opened. It ends that frame, so the second pass
        // needs its own.
        if (subPixel) {
            ASSERT_TRUE(m_renderer.BeginFrame());
        }
        m_renderer.Clear(CColor(kBackground));
        top->Render(m_renderer);
        m_renderer.EndFrame();
        const CImage image = ReadBackBuffer();
        // Unrounded, the child spans 10.7 to 14.7 across and -3.7 to 4.3 down. A pixel counts when
        // its centre is inside: 10.5 is not, so the columns start at 11, and 4.5 is not, so the
        // last row is 3.
        const uint32_t first = subPixel ? 11 : 10;
        const uint32_t lastRow = subPixel ? 3 : 4;
        EXPECT_EQ(image.At(first - 1, 0), kBackground);
        EXPECT_EQ(image.At(first, 0), 0xFFFFFFFFu);
        EXPECT_EQ(image.At(first + 3, lastRow), 0xFFFFFFFFu);
        EXPECT_EQ(image.At(first + 4, 0), kBackground);
        EXPECT_EQ(image.At(first, lastRow + 1), kBackground);
    }
}

TEST_F(WidgetDrawing, ColoursMultiplyDownTheTree)
{
    CTestWidgetPtr parent = Make("parent", 1);
    parent->SetColor(CColor(0xFFFF80FFu));
    parent->SetPositionXY(20, 30);
    m_top->AddChild(parent);
    Filled("child", 5, 5, 10, 10, 0xFF80FFFFu, parent.get());
    const CImage image = Draw();
    // Channel by channel, red is FF * 80, green is 80 * FF and blue is FF * FF, which gives
    // 8080FF. The positions add up as well: the child starts at 20 + 5 = 25 and 30 + 5 = 35, so
    // (24, 34) below lies just outside its corner.
    EXPECT_TRUE(Near(image.At(30, 40), 0xFF8080FFu));
    EXPECT_EQ(image.At(24, 34), kBackground);
}

TEST_F(WidgetDrawing, TheLaterOfEqualLayersIsOnTopAndHiddenChildrenAreNotDrawn)
{
    Filled("red", 10, 10, 20, 20, 0xFFFF0000u, m_top.get());
    Filled("green", 20, 20, 20, 20, 0xFF00FF00u, m_top.get());
    CTestWidgetPtr hidden = Filled("blue", 50, 50, 10, 10, 0xFF0000FFu, m_top.get());
    hidden->AddFlags(CBaseWidget::kHidden);
    CTestWidgetPtr removed = Filled("removed", 70, 70, 10, 10, 0xFFFFFF00u, m_top.get());
    // No update runs between the removal and the drawing, and that gap is what the last check is
    // about.
    m_top->RemoveChild(removed);
    const CImage image = Draw();
    EXPECT_EQ(image.At(15, 15), 0xFFFF0000u);
    // Red covers 10 to 29 and green 20 to 39, so this pixel is in both and shows the one added
    // later.
    EXPECT_EQ(image.At(25, 25), 0xFF00FF00u);
    EXPECT_EQ(image.At(55, 55), kBackground);
    EXPECT_EQ(image.At(75, 75), 0xFFFFFF00u) << "a removed child draws until the next update";
}

// The clip turns about its own corner at (50, 50) and becomes a diamond from y 50 to about 78 and
// x 36 to 64, centred near (50, 64). The child is larger on all sides, so it would also paint the
// two pixels that must stay background.
TEST_F(WidgetDrawing, ClipFollowsTheRotatedRectangle)
{
    CTestWidgetPtr clip = Make("clip", 1);
    clip->SetPositionXY(50, 50);
    clip->SetSize(20, 20);
    clip->AddFlags(CBaseWidget::kClip);
    zj::misc::CMatrix3 rotation;
    zj::misc::CMatrix3::MakeRotation(rotation, 3.14159265f / 4);
    clip->SetTransform(rotation);
    m_top->AddChild(clip);
    Filled("inner", -10, -10, 40, 40, 0xFFFF0000u, clip.get());
    const CImage image = Draw();
    EXPECT_EQ(image.At(50, 64), 0xFFFF0000u);
    EXPECT_EQ(image.At(50, 43), kBackground) << "inside the drawing, outside the clip";
    // At row 55 the diamond is only about 10 wide, from x 45 to 55, while its bounding box reaches
    // out to x 36.
    EXPECT_EQ(image.At(40, 55), kBackground) << "inside the clip's bounding box only";
}

// Whether the frame is drawn is read once per process, so the check runs in a process
// of its own that reads "game.xml" with "debug_render" on.
bool DrawsTheDebugFrame(zj::graphics::CRenderer& renderer, const std::function<CImage()>& finish)
{
    // mkdtemp replaces the trailing XXXXXX in place, so the string has to be writable and holds
    // the real name afterwards.
    std::string folder = (std::filesystem::temp_directory_path() / "zj-gui-debug-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr || ::chdir(folder.c_str()) != 0)
        return false;
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the settings are read again.
    std::ofstream("game.xml") << "<?xml version=\"1.0\"?><settings debug_render=\"true\"/>";
    zj::core::DestroyAppSettings(); // the next use reads this folder's file
    CTestWidgetPtr top = Make("top");
    CTestWidgetPtr framed = Make("framed", 1);
    framed->SetPositionXY(20, 20);
    framed->SetSize(40, 30);
    framed->SetColor(CColor(0xFF00FF00u));
    top->AddChild(framed);
    CTestWidgetPtr flat = Make("flat", 1);
    flat->SetSize(40, 30);
    zj::misc::CMatrix3 squash;
    // A horizontal scale of 0 flattens the widget to a line. No pixel of it is checked; drawing a
    // frame through a matrix without an inverse just has to work.
    squash.MakeScale(0, 1);
    flat->SetTransform(squash);
    top->AddChild(flat);
    top->Render(renderer);
    const CImage image = finish();
    std::filesystem::remove_all(folder);
    bool edge = false;
    // Searches two rows on either side of the top edge at y 20. The last check wants background
    // inside the widget, so a filled rectangle would not pass as a frame.
    for (uint32_t y = 18; y <= 22; ++y)
        edge = edge || image.At(40, y) == 0xFF00FF00u;
    return edge && image.At(40, 35) == kBackground;
}

TEST_F(WidgetDrawing, DebugRenderDrawsTheFrameInTheWidgetsColour)
{
    // In this style the child process starts the test program afresh and does not go on from a
    // fork, so it does not inherit a setting that was already read here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The result has to leave the child as its exit code, 0 for success. The change of folder and
    // of the environment stays in the child too.
    EXPECT_EXIT(std::exit(DrawsTheDebugFrame(m_renderer, [this] {
        m_renderer.EndFrame();
        return ReadBackBuffer();
    }) ? 0 : 1),
        ::testing::ExitedWithCode(0), "");
}

// Writes to a log owned by the test, which has to exist for as long as the effect can still begin
// or end.
class CRecordingRenderEffect : public zj::graphics::CRenderPipelineControl {
public:
    explicit CRecordingRenderEffect(std::vector<std::string>* log) : m_log(log) {}
    void OnBegin(zj::graphics::CRenderer&) override { m_log->push_back("effect begin"); }
    void OnEnd(zj::graphics::CRenderer&) override { m_log->push_back("effect end"); }

private:
    std::vector<std::string>* m_log;
};

class CRecordingEffect : public CEffect {
public:
    CRecordingEffect(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    void BeginRender(CBaseWidget&, zj::graphics::CRenderer&) override { m_log->push_back(m_name + " begin"); }
    void EndRender(CBaseWidget&, zj::graphics::CRenderer&) override { m_log->push_back(m_name + " end"); }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// Notes the moment of the widget's own drawing, which gives the effects' entries a middle to nest
// around.
class CLoggingDraw : public CTestWidget {
public:
    explicit CLoggingDraw(std::vector<std::string>* log) : CTestWidget("drawn", 1), m_log(log) {}
    void Render(zj::graphics::CRenderer& renderer) override
    {
        m_log->push_back("draw");
        CTestWidget::Render(renderer);
    }

private:
    std::vector<std::string>* m_log;
};

TEST_F(WidgetDrawing, EffectsNestAroundTheDrawing)
{
    std::vector<std::string> log;
    zj::misc::CRefPtr<CLoggingDraw> widget(new CLoggingDraw(&log));
    std::unique_ptr<zj::graphics::CRenderPipelineControl> effect = std::make_unique<CRecordingRenderEffect>(&log);
    widget->SwapRenderPipelineControl(effect);
    // The swap works both ways: the widget takes the new control and hands back what it had, here
    // nothing.
    EXPECT_EQ(effect, nullptr);
    widget->AddEffect(CEffectPtr(new CRecordingEffect("A", &log)));
    widget->AddEffect(CEffectPtr(new CRecordingEffect("B", &log)));
    // The frozen flag must not keep the effects from beginning and ending around the drawing.
    widget->AddFlags(CBaseWidget::kEffectsFrozen);
    m_top->AddChild(widget);
    Draw();
    // The render control is outermost, the effects begin in the order they were added, and the
    // ends run in reverse.
    EXPECT_EQ(log, (std::vector<std::string>{"effect begin", "A begin", "B begin", "draw", "B end", "A end",
                       "effect end"}));
}

// Replacing a control between its Begin and its End would leave that End without an owner, so the
// swap must do nothing and the caller keeps `second`.
TEST_F(WidgetDrawing, AnActiveRenderEffectIsNotSwapped)
{
    std::vector<std::string> log;
    CTestWidgetPtr widget = Make("w", 1);
    std::unique_ptr<zj::graphics::CRenderPipelineControl> first = std::make_unique<CRecordingRenderEffect>(&log);
    // Kept as a plain pointer because the swap moves ownership out of `first`; the widget keeps
    // the object alive.
    zj::graphics::CRenderPipelineControl* held = first.get();
    widget->SwapRenderPipelineControl(first);
    held->Begin(m_renderer);
    ASSERT_TRUE(held->IsActive());
    std::unique_ptr<zj::graphics::CRenderPipelineControl> second = std::make_unique<CRecordingRenderEffect>(&log);
    widget->SwapRenderPipelineControl(second);
    EXPECT_EQ(widget->GetRenderPipelineControl(), held);
    EXPECT_NE(second, nullptr);
    // Ended by hand before the frame closes, as it was begun by hand and the widget is never drawn
    // in this test.
    held->End(m_renderer);
    m_renderer.EndFrame();
}

} // namespace
