/*
 * Checks how the application switches between fullscreen and windowed modes, fits a window to the
 * screen and maps the cursor clip. A mode change is reported to the game before it starts and
 * again once it has succeeded, with time paused in between. The tests read the outcome from the
 * renderer, the recorded calls and the scripted window. Desktop mode, DPI, work area and frame
 * extents are set on the back end before the call that depends on them.
 */
#include "AppTestSupport.h"

#include "engine/graphics/D3D9Device.h"
#include "engine/graphics/Renderer.h"

#include <gtest/gtest.h>

namespace {

using namespace apptest;
using namespace platform;

class ApplicationScreenMode : public CAppTest {};

TEST_F(ApplicationScreenMode, WidthZeroGoesFullscreenAtTheDesktopSize)
{
    backend.SetDesktopMode(D3DDISPLAYMODE{1280, 1024, 60, D3DFMT_X8R8G8B8});
    Create();
    EXPECT_TRUE(app->ChangeScreenMode(false, true, 0, 0));
    EXPECT_TRUE(app->GetRenderer().IsFullscreen());
    EXPECT_EQ(app->GetRenderer().GetWidth(), 1280u);
    EXPECT_EQ(app->GetRenderer().GetHeight(), 1024u);
    // The first report carries the request as it was made, windowed at 0 x 0, and the second the
    // mode actually taken.
    EXPECT_EQ(app->calls, (std::vector<std::string>{"changing 0 1 0x0", "changed 1 1 1280x1024"}));
    const auto* native = backend.GetWindow(backend.GetLastWindow());
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->topmost);
    EXPECT_EQ(native->client.right - native->client.left, 1280);
}

struct CModeCase {
    const char* name;
    bool colorFlag;
    uint32_t width;
    uint32_t height;
    std::string taken;
};

class ApplicationModeLookup : public CAppTest, public testing::WithParamInterface<CModeCase> {};

TEST_P(ApplicationModeLookup, FindsAListedMode)
{
    Create();
    // The row without a match expects the last listed mode, so the length of the list is fixed
    // first.
    ASSERT_EQ(app->GetRenderer().GetDisplayModes().size(), 3u);
    app->ChangeScreenMode(true, GetParam().colorFlag, GetParam().width, GetParam().height);
    const zj::graphics::CRenderer& renderer = app->GetRenderer();
    // A size listed the other way round is accepted and keeps the requested orientation, so 768 x
    // 1024 stays as asked. A request with the colour flag clear still ends with it set, and 1600 x
    // 900 falls back to 1280 x 1024.
    EXPECT_EQ(CTestApp::Mode(renderer.IsFullscreen(), renderer.GetColorFlag(), renderer.GetWidth(), renderer.GetHeight()),
        GetParam().taken);
}

// Every listed mode is 32-bit, which is the colour flag set.
INSTANTIATE_TEST_SUITE_P(Table, ApplicationModeLookup,
    testing::Values(CModeCase{"ExactSize", true, 1024, 768, "1 1 1024x768"},
        CModeCase{"RotatedSize", true, 768, 1024, "1 1 768x1024"},
        CModeCase{"OtherColourFlag", false, 800, 600, "1 1 800x600"},
        CModeCase{"NoMatchTakesTheLastListed", true, 1600, 900, "1 1 1280x1024"}),
    [](const testing::TestParamInfo<CModeCase>& info) { return info.param.name; });

TEST_F(ApplicationScreenMode, FullscreenToWindowedResetsTheDeviceOntoTheWindow)
{
    Create();
    app->GetRenderer().SetSourceSize(1024, 768);
    app->ChangeScreenMode(true, true, 1024, 768);
    ASSERT_TRUE(app->GetRenderer().IsFullscreen());
    EXPECT_TRUE(app->ChangeScreenMode(false, true, 800, 600));
    EXPECT_FALSE(app->GetRenderer().IsFullscreen());
    EXPECT_EQ(app->GetRenderer().GetWidth(), 800u);
    // The device's own back buffer is measured too, because the renderer's numbers alone would not
    // show that the device was reset.
    IDirect3DSurface9* backBuffer = zj::graphics::GetD3D9Device().GetBackBuffer();
    ASSERT_NE(backBuffer, nullptr);
    D3DSURFACE_DESC description{};
    backBuffer->GetDesc(&description);
    EXPECT_EQ(description.Width, 800u);
    EXPECT_EQ(description.Height, 600u);
    const auto* native = backend.GetWindow(backend.GetLastWindow());
    EXPECT_FALSE(native->topmost);
    EXPECT_EQ(native->client.right - native->client.left, 800);
}

TEST_F(ApplicationScreenMode, TheTimeManagerIsPausedDuringTheChangeAndResumedAfter)
{
    Create();
    app->ChangeScreenMode(false, true, 640, 480);
    // The shell notes the clock's state on entering CreateWindow, since the clock is running again
    // by the time ChangeScreenMode returns.
    EXPECT_TRUE(shell->timePausedDuringCreate);
    EXPECT_FALSE(app->GetTimeManager().GetRootClock().IsPaused());
}

TEST_F(ApplicationScreenMode, ARefusedWindowReturnsFalseAndStillUpdatesTheRunningState)
{
    OpenWindow();
    // Starting from a minimised window makes the change of the running state visible; the
    // OnActivate it records is cleared before the refused change.
    Send(WM_SIZE, SIZE_MINIMIZED, 0);
    app->calls.clear();
    backend.SetFailures(false, true, true);
    EXPECT_FALSE(app->ChangeScreenMode(false, true, 800, 600));
    // A refusal gives no "changed" report, yet the minimised state is still cleared, which sets
    // the application running and explains the OnActivate. The renderer keeps its old width of
    // 640.
    EXPECT_EQ(app->calls, (std::vector<std::string>{"changing 0 1 800x600", "OnActivate 1"}));
    EXPECT_FALSE(app->IsMinimised());
    EXPECT_TRUE(app->IsRunning());
    EXPECT_FALSE(app->GetTimeManager().GetRootClock().IsPaused());
    EXPECT_EQ(app->GetRenderer().GetWidth(), 640u);
}

TEST_F(ApplicationScreenMode, FitWindowSizeScalesByTheScreensDpi)
{
    // 144 is one and a half times the standard 96 DPI, so 640 x 480 becomes 960 x 720.
    backend.SetDpi(144);
    Create();
    int32_t width = 640;
    int32_t height = 480;
    app->FitWindowSize(width, height);
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 720);
}

struct CFitCase {
    const char* name;
    uint32_t sourceWidth;
    uint32_t sourceHeight;
    int32_t width;
    int32_t height;
};

class ApplicationOversizeWindow : public CAppTest, public testing::WithParamInterface<CFitCase> {};

// Work area 1000 x 700, frame 8 x 34: 1024 x 768 shrinks to 977 x 651 (less 15 pixels),
// then to the design aspect.
TEST_P(ApplicationOversizeWindow, ShrinksIntoTheWorkAreaAtTheDesignAspect)
{
    backend.SetWorkArea(RECT{0, 0, 1000, 700});
    backend.SetFrameExtents(RECT{4, 30, 4, 4});
    Create();
    app->GetRenderer().SetSourceSize(GetParam().sourceWidth, GetParam().sourceHeight);
    int32_t width = 1024;
    int32_t height = 768;
    app->FitWindowSize(width, height);
    // The height of 651 decides both shaped rows: 651 * 1024 / 768 is 868, and 651 * 500 / 1000 is
    // 325.5, cut to 325. If either design side is zero there is no aspect to apply, and 977 x 651
    // stays.
    EXPECT_EQ(width, GetParam().width);
    EXPECT_EQ(height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Table, ApplicationOversizeWindow,
    testing::Values(CFitCase{"Landscape", 1024, 768, 868, 651}, CFitCase{"Tall", 500, 1000, 325, 651},
        CFitCase{"NoDesignSize", 0, 0, 977, 651}, CFitCase{"OneSideZero", 1024, 0, 977, 651}),
    [](const testing::TestParamInfo<CFitCase>& info) { return info.param.name; });

TEST_F(ApplicationScreenMode, TheCursorClipIsMappedToTheScreen)
{
    OpenWindow(1280, 768); // scale 1, bars of 128
    app->SetCursorClip(10, 20, 100, 50, true);
    app->ApplyCursorClip();
    POINT origin{0, 0};
    ClientToScreen(Window(), &origin);
    ASSERT_TRUE(backend.GetClip().has_value());
    // The clip is given as a position and a size in design units. Its left edge is 10 + 128 = 138
    // and its right edge 138 + 100 = 238; vertically there is no bar, so it runs from 20 to 70.
    EXPECT_EQ(backend.GetClip()->left, origin.x + 138);
    EXPECT_EQ(backend.GetClip()->top, origin.y + 20);
    EXPECT_EQ(backend.GetClip()->right, origin.x + 238);
    EXPECT_EQ(backend.GetClip()->bottom, origin.y + 70);
    Send(WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(backend.GetClip().has_value()); // freed while not running
}

} // namespace
