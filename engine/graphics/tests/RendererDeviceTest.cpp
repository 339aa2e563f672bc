/*
 * Runs the renderer against a Direct3D 9 test device whose calls can be recorded, made to fail, or
 * answered as if the device were lost. The tests follow the device from mode setting through
 * BeginFrame, which is where a lost, missing or failed device is noticed and brought back.
 * Alongside the device calls they check the recorded host calls, a journal of the resource
 * services, and log counts taken before and after. Order matters throughout: resources are
 * released before a reset, and a mode switch passes through the host before it is applied.
 */
#include "engine/graphics/Renderer.h"

#include "engine/diag/tests/ProcessLog.h"
#include "engine/graphics/D3D9Device.h"
#include "engine/graphics/tests/GraphicsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace zj::graphics;
using namespace zj::graphics::test;
using platform::d3d9test::ECall;
using platform::d3d9test::FailNextCalls;
using platform::d3d9test::SCallRecord;

using RendererDevice = CRendererTest;

using zj::test::Logged;

TEST_F(RendererDevice, InitListsTheAdapterModes)
{
    // The modes must be on the bridge before Init, which is when the renderer reads them.
    m_bridge.SetDisplayModes({{800, 600, 60, platform::D3DFMT_X8R8G8B8}, {1280, 768, 60, platform::D3DFMT_X8R8G8B8}});
    m_renderer.Init();
    ASSERT_EQ(m_renderer.GetDisplayModes().size(), 2u);
    EXPECT_EQ(m_renderer.GetDisplayModes()[1].width, 1280u);
    EXPECT_EQ(m_renderer.GetDisplayModes()[1].height, 768u);
    EXPECT_TRUE(m_renderer.GetDisplayModes()[1].colorFlag);
}

TEST_F(RendererDevice, WindowedModeLetterboxesTheDesignAndTellsTheHost)
{
    // Other tests in the same process may have logged the same line, so the count is taken before
    // the mode is set and compared afterwards.
    const size_t called = Logged("CRenderer::InitGraphics called with m_SourceWidth=1024 m_SourceHeight=768 "
                                 "m_Width=1280 m_Height=768 m_IsFullscreen=0");
    const size_t calculated = Logged("CRenderer::InitGraphics calculated aspect: m_AspectK.X=1.000000 "
                                     "m_AspectK.Y=1.000000 m_AspectOffset.Y=0.000000 m_AspectOffset.X=128.000000");
    StartWindowed(1280, 768, 1024, 768);
    const CRectF visible = m_renderer.GetViewportRect();
    // The 1024 x 768 design fits at scale 1, leaving 1280 - 1024 = 256 pixels, half on each side.
    EXPECT_EQ(visible.x, 128);
    EXPECT_EQ(visible.y, 0);
    EXPECT_EQ(visible.width, 1024);
    EXPECT_EQ(visible.height, 768);
    // The host's last call carries the same rectangle followed by the two scale factors.
    EXPECT_EQ(m_host.calls.back(), "SetScreenTransform(128,0,1024,768|1,1)");
    EXPECT_EQ(Logged("CRenderer::InitGraphics called with m_SourceWidth=1024 m_SourceHeight=768 m_Width=1280 "
                     "m_Height=768 m_IsFullscreen=0"),
        called + 1);
    EXPECT_EQ(Logged("CRenderer::InitGraphics calculated aspect: m_AspectK.X=1.000000 m_AspectK.Y=1.000000 "
                     "m_AspectOffset.Y=0.000000 m_AspectOffset.X=128.000000"),
        calculated + 1);
    // The back buffer has the client size.
    EXPECT_EQ(ReadBackBuffer().width, 1280u);
}

TEST_F(RendererDevice, SameModeAgainMakesNoDeviceCall)
{
    StartWindowed(200, 100, 200, 100);
    const size_t hostCalls = m_host.calls.size();
    // Repeating the mode in force succeeds without touching the device or the host, so callers may
    // ask for it again at no cost.
    const auto calls = Record([&] { EXPECT_TRUE(m_renderer.SetScreenMode(false, true, 200, 100)); });
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(m_host.calls.size(), hostCalls);
}

TEST_F(RendererDevice, ModeHashFollowsTheScale)
{
    StartWindowed(1280, 768, 1024, 768);
    const uint32_t letterboxed = m_renderer.GetModeHash();
    m_renderer.SetKeepAspect(false);
    // Without the aspect kept, the width is stretched by 1280 / 1024 = 1.25.
    EXPECT_FLOAT_EQ(m_renderer.GetAspectK().x, 1.25f);
    EXPECT_NE(m_renderer.GetModeHash(), letterboxed);
    m_renderer.SetKeepAspect(true);
    // Going back gives the old hash, so it depends on the mode's values and not on how often they
    // changed.
    EXPECT_EQ(m_renderer.GetModeHash(), letterboxed);
}

TEST_F(RendererDevice, LostDeviceSkipsFramesAndResetsWhenItCan)
{
    StartWindowed(64, 64, 64, 64);
    ASSERT_TRUE(m_renderer.BeginFrame()); // S_OK frames draw
    m_renderer.EndFrame();
    platform::d3d9test::LoseDevice(Device());
    const auto lost = Record([&] {
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_FALSE(m_renderer.BeginFrame());
    });
    // Direct3D refuses to reset a device that is still lost, so each skipped frame asks for its
    // state once and leaves it at that.
    EXPECT_EQ(CountCalls(lost, "Reset"), 0u);
    EXPECT_EQ(CountCalls(lost, "TestCooperativeLevel"), 3u);

    platform::d3d9test::MakeDeviceResettable(Device());
    const auto back = Record([&] {
        // The frame that resets the device also draws; no extra frame is skipped.
        ASSERT_TRUE(m_renderer.BeginFrame());
        const zj::misc::CVector2 quad[4] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
        m_renderer.FillQuad(quad, Rgba(0, 0, 255, 255));
        m_renderer.EndFrame();
    });
    EXPECT_EQ(CountCalls(back, "Reset"), 1u);
    EXPECT_EQ(CountCalls(back, "DrawPrimitiveUP"), 1u);
    EXPECT_EQ(ReadBackBuffer().At(10, 10), 0xFF0000FFu);
}

TEST_F(RendererDevice, FailedCreationIsRetriedEveryFrame)
{
    m_bridge.SetClientSize(32, 32);
    m_host.clientWidth = 32;
    m_host.clientHeight = 32;
    const size_t logged = Logged("Create D3D device failed");
    // The first failure is used up by SetScreenMode and the second by the first BeginFrame, so the
    // second BeginFrame gets a device.
    FailNextCalls(ECall::CreateDevice, 2, platform::E_FAIL);
    // Success here means that the mode was accepted, not that a device exists; the next line finds
    // none.
    EXPECT_TRUE(m_renderer.SetScreenMode(false, true, 32, 32));
    EXPECT_EQ(Device(), nullptr);
    EXPECT_FALSE(m_renderer.BeginFrame());
    EXPECT_EQ(Device(), nullptr);
    EXPECT_TRUE(m_renderer.BeginFrame());
    EXPECT_NE(Device(), nullptr);
    m_renderer.EndFrame();
    EXPECT_EQ(Logged("Create D3D device failed"), logged + 2);
}

TEST_F(RendererDevice, FailedBeginSceneReinitialisesOnTheNextFrame)
{
    StartWindowed(32, 32, 32, 32);
    FailNextCalls(ECall::BeginScene, 1, platform::E_FAIL);
    EXPECT_FALSE(m_renderer.BeginFrame());
    // The failed frame just notes that a reset is due. The next BeginFrame carries it out and
    // clears the mark.
    EXPECT_TRUE(m_renderer.NeedsReset());
    const auto calls = Record([&] { EXPECT_TRUE(m_renderer.BeginFrame()); });
    EXPECT_EQ(CountCalls(calls, "Reset"), 1u);
    EXPECT_FALSE(m_renderer.NeedsReset());
    m_renderer.EndFrame();
}

// One row of the reset test: the flag passed in, the two journal entries expected from it, and
// whether a device remains afterwards.
struct ResetCase {
    bool keepDevice;
    const char* textures;
    const char* shaders;
    bool deviceKept;
};

class ResetResources : public CRendererTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetResources, CallsTheServicesInOrderWithTheFlag)
{
    StartWindowed(32, 32, 32, 32);
    // Starting the renderer may write to the journal too, and the comparison below needs the
    // entries of this one call alone.
    m_journal.clear();
    m_renderer.ResetDeviceResources(GetParam().keepDevice);
    // Textures come before shaders, and the flag decides whether just the render targets or all
    // textures go.
    EXPECT_EQ(m_journal, (std::vector<std::string>{GetParam().textures, GetParam().shaders}));
    EXPECT_EQ(Device() != nullptr, GetParam().deviceKept);
    // Let go in both cases: a Direct3D 9 reset fails while a reference to the back buffer is held.
    EXPECT_EQ(GetD3D9Device().GetBackBuffer(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Flags, ResetResources,
    ::testing::Values(ResetCase{true, "ReleaseRenderTargetTextures", "ResetShaders(true)", true},
        ResetCase{false, "ReleaseAllTextures", "ResetShaders(false)", false}));

TEST_F(RendererDevice, RenderTargetsAreReleasedBeforeTheReset)
{
    StartWindowed(32, 32, 32, 32);
    CTestTexture target(m_graphics, 16, 16, {}, nullptr, CSurface::kFlagRenderTarget);
    // Gives the target a device texture, so there is something for the reset to trip over.
    ASSERT_NE(target.surface()->GetTexture(), nullptr);

    // A factory that kept its render targets would make the reset fail.
    m_graphics.releaseRenderTargets = false;
    platform::d3d9test::LoseDevice(Device());
    platform::d3d9test::MakeDeviceResettable(Device());
    const size_t refused = Logged("Reset D3D device failed");
    // The outcome is not checked here; the log count below shows that the reset was tried and
    // refused.
    m_renderer.BeginFrame();
    m_renderer.EndFrame();
    EXPECT_EQ(Logged("Reset D3D device failed"), refused + 1);

    m_graphics.releaseRenderTargets = true;
    m_journal.clear();
    // The device is not lost again: the refused reset is still due, and this frame repeats it with
    // the targets released.
    std::vector<SCallRecord> calls = Record([&] { EXPECT_TRUE(m_renderer.BeginFrame()); });
    m_renderer.EndFrame();
    ASSERT_EQ(CountCalls(calls, "Reset"), 1u);
    for (const SCallRecord& call : calls) {
        if (call.name == "Reset") {
            EXPECT_EQ(call.result, 0);
        }
    }
    // The release is the first thing in the journal, ahead of other resource work.
    EXPECT_EQ(m_journal.front(), "ReleaseRenderTargetTextures");
    EXPECT_EQ(target.surface()->PeekTexture(), nullptr);
}

TEST_F(RendererDevice, PendingSwitchInAWindowAsksForTheWindowedModeAgain)
{
    StartWindowed(32, 32, 32, 32);
    m_host.windowWidth = 320;
    m_host.windowHeight = 240;
    m_renderer.RequestScreenModeSwitch(false);
    m_host.calls.clear();
    m_renderer.ApplyPendingScreenMode();
    // In a window the request goes to the host at once, with fullscreen 0, the requested flag 0
    // and the window's current size.
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"GetWindowSize", "ChangeScreenMode(0,0,320,240)"}));
    EXPECT_FALSE(m_renderer.IsSwitchPending());
    // The switch stays under way because the test host just records the request and no
    // SetScreenMode follows.
    EXPECT_TRUE(m_renderer.IsSwitchUnderWay());
}

TEST_F(RendererDevice, PendingSwitchInFullscreenWaitsForTheNextReset)
{
    m_bridge.SetDisplayModes({{800, 600, 60, platform::D3DFMT_X8R8G8B8}});
    m_renderer.Init();
    m_renderer.SetSourceSize(800, 600);
    ASSERT_TRUE(m_renderer.SetScreenMode(true, true, 800, 600));
    ASSERT_NE(Device(), nullptr);
    m_renderer.RequestScreenModeSwitch(false);
    m_host.calls.clear();
    m_renderer.ApplyPendingScreenMode();
    // In fullscreen nothing is sent yet; the request is held until the device has to be reset.
    EXPECT_TRUE(m_host.calls.empty());

    platform::d3d9test::LoseDevice(Device());
    platform::d3d9test::MakeDeviceResettable(Device());
    // Instead of resetting, this frame passes the request to the host with size 0, 0 and drops the
    // device, so it cannot draw.
    EXPECT_FALSE(m_renderer.BeginFrame()); // the device was let go for the new mode
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"ChangeScreenMode(1,0,0,0)"}));
    EXPECT_EQ(Device(), nullptr);
    // The application applies it: the same kind of mode with the other flag.
    EXPECT_TRUE(m_renderer.SetScreenMode(true, false, 800, 600));
    // Applying the mode creates a new device, and frames can begin again.
    ASSERT_NE(Device(), nullptr);
    EXPECT_TRUE(m_renderer.BeginFrame());
    m_renderer.EndFrame();
}

TEST_F(RendererDevice, WithoutAHostTheClientAreaIsEmpty)
{
    m_renderer.SetHost(nullptr);
    m_renderer.SetSourceSize(64, 64);
    EXPECT_TRUE(m_renderer.SetScreenMode(false, true, 10, 10));
    // The size comes from the host's client area, not from the 10 x 10 passed in, so without a
    // host it is 0.
    EXPECT_EQ(m_renderer.GetWidth(), 0u);
    // The scale falls back to 1 where 0 / 64 would give 0.
    EXPECT_FLOAT_EQ(m_renderer.GetAspectK().x, 1);
    m_renderer.RequestScreenModeSwitch(false);
    m_renderer.ApplyPendingScreenMode();
    // A pending switch is dropped when there is no host to ask.
    EXPECT_FALSE(m_renderer.IsSwitchPending());
}

} // namespace
