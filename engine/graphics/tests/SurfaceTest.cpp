/*
 * Checks how a surface gains, accounts for and loses its device texture, and how textures and
 * shaders build on that. Create returns 0 on success, adds the texture's bytes to the factory's
 * total and puts the surface at the head of a draw-order list shared by all surfaces; Unload
 * reverses this. PeekTexture only looks, while GetTexture may have the factory restore a texture,
 * which the test journal records. The list and the frame stamp source are static, so tests that
 * install a stamp source take it out again at the end.
 */
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"

#include "engine/diag/tests/ProcessLog.h"
#include "engine/graphics/D3D9Device.h"
#include "engine/graphics/tests/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace zj::graphics;
using namespace zj::graphics::test;

using zj::test::Logged;

// Counts the restore requests the test factory has noted so far; tests clear the journal first
// when they want only the later ones.
size_t Restores(const std::vector<std::string>& journal)
{
    return static_cast<size_t>(std::count(journal.begin(), journal.end(), "RestoreSurface"));
}

TEST(Surface, ConstructionClearsTheManagedBitsAndDefaultsTheFormat)
{
    // Restorable and keep-pixels are states the surface manages itself, so the constructor drops
    // them and lets only the render target flag through. Format 0 stands for the default, BGRA8.
    CSurface surface(8, 4, CSurface::kFlagRenderTarget | CSurface::kFlagRestorable | CSurface::kFlagKeepPixels, 0);
    EXPECT_EQ(surface.GetFlags(), CSurface::kFlagRenderTarget);
    EXPECT_EQ(surface.GetFormat(), PixelFormatBGRA8);
    EXPECT_EQ(surface.GetTexture(), nullptr);
    EXPECT_TRUE(surface.GetName().empty());
}

TEST(Surface, AnySizeIsSupportedWithoutADevice)
{
    // The device is shared by the process, so this makes sure that no earlier test left one
    // behind; with a device the size would be checked against its limit.
    ASSERT_EQ(GetD3D9Device().GetDevice(), nullptr);
    EXPECT_TRUE(CSurface::IsSizeSupported(100000, 100000));
}

using Surfaces = CRendererTest;

TEST_F(Surfaces, CreateCountsItsBytesAndUnloadGivesThemBack)
{
    StartWindowed(32, 32, 32, 32);
    CSurface surface(16, 8, 0, PixelFormatRGB565);
    ASSERT_EQ(surface.Create(), 0u);
    ASSERT_NE(surface.PeekTexture(), nullptr);
    // RGB565 takes 2 bytes a pixel, so 16 x 8 pixels are 256 bytes, and the factory's total has to
    // agree with the surface's own figure.
    EXPECT_EQ(surface.GetTextureBytes(), 16u * 8 * 2);
    EXPECT_EQ(m_graphics.textureBytes, 256);
    EXPECT_EQ(CSurface::GetDrawOrderHead(), &surface);
    surface.Unload();
    EXPECT_EQ(surface.PeekTexture(), nullptr);
    EXPECT_EQ(m_graphics.textureBytes, 0);
    EXPECT_EQ(CSurface::GetDrawOrderHead(), nullptr);
}

// One creation: the format and flags asked for, the device format and pool that should result, the
// format the surface reports afterwards, and whether the fallback is logged.
struct FormatCase {
    const char* name;
    int32_t format;
    uint8_t flags;
    platform::D3DFORMAT deviceFormat;
    platform::D3DPOOL pool;
    int32_t reportedFormat;
    bool logged;
};

class SurfaceFormats : public CRendererTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(SurfaceFormats, MakeTheirDeviceTexture)
{
    StartWindowed(32, 32, 32, 32);
    const FormatCase& c = GetParam();
    const std::string line = "unknown format for windows texture: " + std::to_string(c.format) + ", using ARGB8 by default";
    const size_t logged = Logged(line);
    CSurface surface(4, 4, c.flags, c.format);
    ASSERT_EQ(surface.Create(), 0u);
    EXPECT_EQ(surface.GetFormat(), c.reportedFormat);
    EXPECT_EQ(Logged(line), logged + (c.logged ? 1 : 0));
    platform::D3DSURFACE_DESC desc{};
    surface.PeekTexture()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, c.deviceFormat);
    EXPECT_EQ(desc.Pool, c.pool);
    // Direct3D 9 allows render targets only in the default pool, so pool and usage have to change
    // together.
    EXPECT_EQ(desc.Usage, c.pool == platform::D3DPOOL_DEFAULT ? platform::D3DUSAGE_RENDERTARGET : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceFormats,
    ::testing::Values(FormatCase{"Bgra8", PixelFormatBGRA8, 0, platform::D3DFMT_A8R8G8B8, platform::D3DPOOL_MANAGED,
                          PixelFormatBGRA8, false},
        FormatCase{"Rgba8BecomesBgra8", PixelFormatRGBA8, 0, platform::D3DFMT_A8R8G8B8, platform::D3DPOOL_MANAGED,
            PixelFormatBGRA8, true},
        FormatCase{"Dxt5", PixelFormatDXT5, 0, platform::D3DFMT_DXT5, platform::D3DPOOL_MANAGED, PixelFormatDXT5, false},
        FormatCase{"Bgra4", PixelFormatBGRA4, 0, platform::D3DFMT_A4R4G4B4, platform::D3DPOOL_MANAGED, PixelFormatBGRA4,
            false},
        FormatCase{"RenderTargetInTheDefaultPool", PixelFormatBGRA8, CSurface::kFlagRenderTarget,
            platform::D3DFMT_A8R8G8B8, platform::D3DPOOL_DEFAULT, PixelFormatBGRA8, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Surfaces, FailedCreationReportsAFailureAndIsTriedAgainOnTheNextUse)
{
    StartWindowed(32, 32, 32, 32);
    CTestTexture texture(m_graphics, 4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    const size_t logged = Logged("Create texture failed");
    // Exactly one CreateTexture call is made to fail, so the retry further down can succeed.
    platform::d3d9test::FailNextCalls(platform::d3d9test::ECall::CreateTexture, 1, platform::E_OUTOFMEMORY);
    EXPECT_EQ(texture.surface()->Create(), 0x80000000u);
    EXPECT_EQ(Logged("Create texture failed"), logged + 1);
    // A failure of the device is treated as passing: the surface is not marked, and the next
    // GetTexture restores it once. Refused sizes and formats are marked instead and are not tried
    // again.
    EXPECT_FALSE(texture.surface()->HasCreationFailed());
    EXPECT_NE(texture.surface()->GetTexture(), nullptr);
    EXPECT_EQ(Restores(m_journal), 1u);
}

// The device's maximum is read once per device; each test makes its own device.
// A device made again with other limits is asked again.
TEST_F(Surfaces, TheMaximumSizeIsTheCurrentDevicesOne)
{
    StartWindowed(32, 32, 32, 32);
    EXPECT_TRUE(CSurface::IsSizeSupported(4096, 64));
    m_renderer.ResetDeviceResources(false);
    platform::d3d9test::SetMaxTextureSize(2048, 2048);
    StartWindowed(64, 64, 64, 64); // another mode, so that a device is made again
    EXPECT_FALSE(CSurface::IsSizeSupported(4096, 64));
    // The limit itself still counts as supported.
    EXPECT_TRUE(CSurface::IsSizeSupported(2048, 64));
}

TEST_F(Surfaces, OversizedSurfaceIsRefusedOnceAndNotRestoredAgain)
{
    platform::d3d9test::SetMaxTextureSize(2048, 2048);
    StartWindowed(32, 32, 32, 32);
    EXPECT_FALSE(CSurface::IsSizeSupported(4096, 64));
    CSurface surface(4096, 64, 0, PixelFormatBGRA8);
    m_graphics.surfaces.push_back(&surface);
    const std::string line = "Invalid surface '' parameters: width = 4096, height = 64, format = 1, flags = 0";
    const size_t logged = Logged(line);
    // The first use tries to create the texture, logs the refusal once and marks the surface. The
    // second use below finds the mark and does not ask the factory again.
    EXPECT_EQ(surface.GetTexture(), nullptr);
    EXPECT_EQ(Logged(line), logged + 1);
    EXPECT_TRUE(surface.HasCreationFailed());
    EXPECT_EQ(surface.Create(), 0x80000006u);
    m_journal.clear();
    EXPECT_EQ(surface.GetTexture(), nullptr);
    EXPECT_EQ(Restores(m_journal), 0u);
    // The factory's list refers to this local surface, so it is taken out before the surface is
    // destroyed.
    m_graphics.Remove(&surface);
}

// The frame stamp that TestStamp returns; tests change it to step into another frame.
uint32_t g_stamp = 0;

uint32_t TestStamp() { return g_stamp; }

TEST_F(Surfaces, DrawOrderListKeepsTheMostRecentlyUsedFirst)
{
    g_stamp = 5;
    CSurface::SetFrameStampSource(TestStamp);
    StartWindowed(32, 32, 32, 32);
    CSurface a(4, 4, 0, PixelFormatBGRA8);
    CSurface b(4, 4, 0, PixelFormatBGRA8);
    CSurface c(4, 4, 0, PixelFormatBGRA8);
    // Each creation puts its surface at the head, so the list reads c, b, a from head to tail.
    for (CSurface* s : {&a, &b, &c})
        ASSERT_EQ(s->Create(), 0u);
    EXPECT_EQ(CSurface::GetDrawOrderHead(), &c);
    EXPECT_EQ(CSurface::GetDrawOrderTail(), &a);
    a.Touch(); // used already in this frame: stays
    EXPECT_EQ(CSurface::GetDrawOrderHead(), &c);
    // With a new stamp the next Touch counts as a first use and moves the surface to the head: a,
    // c, b.
    g_stamp = 6;
    a.Touch();
    EXPECT_EQ(a.GetLastUse(), 6u);
    EXPECT_EQ(CSurface::GetDrawOrderHead(), &a);
    EXPECT_EQ(CSurface::GetDrawOrderTail(), &b);
    EXPECT_EQ(a.GetNext(), &c);
    EXPECT_EQ(c.GetNext(), &b);
    // Taking out the middle entry has to join its neighbours in both directions, so the next and
    // the previous pointers are both checked.
    c.Unlink();
    EXPECT_EQ(a.GetNext(), &b);
    EXPECT_EQ(b.GetPrevious(), &a);
    b.Unload();
    EXPECT_EQ(CSurface::GetDrawOrderTail(), &a);
    a.Unload();
    EXPECT_EQ(CSurface::GetDrawOrderHead(), nullptr);
    EXPECT_EQ(CSurface::GetDrawOrderTail(), nullptr);
    // The source is static and would otherwise go on serving the tests that follow.
    CSurface::SetFrameStampSource(nullptr);
}

TEST_F(Surfaces, StampZeroCountsEveryUse)
{
    g_stamp = 0;
    CSurface::SetFrameStampSource(TestStamp);
    StartWindowed(32, 32, 32, 32);
    CSurface a(4, 4, 0, PixelFormatBGRA8);
    CSurface b(4, 4, 0, PixelFormatBGRA8);
    ASSERT_EQ(a.Create(), 0u);
    ASSERT_EQ(b.Create(), 0u);
    // Both surfaces were created under stamp 0 and would look used already in this frame. Zero is
    // exempt from that check, so every Touch moves its surface to the head.
    a.Touch();
    EXPECT_EQ(CSurface::GetDrawOrderHead(), &a);
    b.Touch();
    EXPECT_EQ(CSurface::GetDrawOrderHead(), &b);
    CSurface::SetFrameStampSource(nullptr);
}

TEST_F(Surfaces, TextureHoldsItsSurfaceAndHandsItBackAtTheEnd)
{
    CSurface surface(64, 32, 0, PixelFormatBGRA8);
    {
        CTexture first(&surface, nullptr, nullptr);
        CTexture second(&surface, nullptr, nullptr);
        EXPECT_EQ(surface.GetUseCount(), 2);
        EXPECT_EQ(first.GetWidth(), 64);
        EXPECT_EQ(first.GetHeight(), 32);
        // No frame data was passed in, so the rectangle covers the whole surface from 0 to 1.
        // Asking for the trim of frame 3 also gives the untrimmed default.
        const zj::res::CTexRect rect = first.GetFrameRect(0);
        EXPECT_EQ(rect, (zj::res::CTexRect{0, 0, 1, 1}));
        const CFrameTrim trim = first.GetFrameTrim(3, 64, 32);
        EXPECT_EQ(trim.x, 0);
        EXPECT_EQ(trim.width, 1);
        EXPECT_FALSE(first.HasFrameParts());
    }
    EXPECT_EQ(surface.GetUseCount(), 0);
    // Two textures let go of the surface, but it is queued once, when the last of them brings the
    // use count to 0.
    EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), "QueueSurfaceForRelease"), 1);
}

TEST_F(Surfaces, WithoutAFactoryNothingIsRestoredOrQueued)
{
    RegisterGraphicsFactoryService(nullptr);
    StartWindowed(32, 32, 32, 32);
    // Entries made while starting up are cleared, so that anything found later must come from the
    // surface or the texture.
    m_journal.clear();
    CSurface surface(4, 4, 0, PixelFormatBGRA8);
    {
        CTexture texture(&surface, nullptr, nullptr);
        EXPECT_EQ(surface.GetTexture(), nullptr);
    }
    // The use count still falls to 0 without a factory; only the hand-over for release is left
    // out.
    EXPECT_EQ(surface.GetUseCount(), 0);
    EXPECT_TRUE(m_journal.empty());
}

TEST_F(Surfaces, ShaderFloat2NeedsAShaderAndADevice)
{
    CTestShader withTable(d3d9tests::kPixelTag, true);
    CTestShader withoutTable(d3d9tests::kPixelTag, false);
    EXPECT_FALSE(SetShaderFloat2(nullptr, "tex_scale", 1, 2));
    EXPECT_FALSE(SetShaderFloat2(&withTable, "tex_scale", 1, 2)); // no device yet
    EXPECT_EQ(withTable.GetConstantUpdates(), 0u);
    StartWindowed(32, 32, 32, 32);
    EXPECT_TRUE(SetShaderFloat2(&withTable, "tex_scale", 1, 2));
    // The counter rises only for a call that succeeded, so the two refused calls before the device
    // existed left it at 0.
    EXPECT_EQ(withTable.GetConstantUpdates(), 1u);
    // Without a pixel constant table nothing is set and nothing counted.
    EXPECT_FALSE(SetShaderFloat2(&withoutTable, "tex_scale", 1, 2));
    EXPECT_EQ(withoutTable.GetConstantUpdates(), 0u);
}

TEST(Shader, DefaultSourcesAreTheSharedEmptyRecord)
{
    CTestShader shader(d3d9tests::kPixelTag, true);
    // Comparing addresses shows that both getters return the one shared record and not an equal
    // copy of it.
    EXPECT_EQ(&shader.GetDefaultTexturedSource(), &GetEmptyShaderSource());
    EXPECT_EQ(&shader.GetDefaultSimpleSource(), &GetEmptyShaderSource());
    EXPECT_TRUE(GetEmptyShaderSource().fragmentSource.empty());
    shader.SetPixelConstantsCurrent(true);
    shader.SetVertexConstantsCurrent(true);
    // Releasing the device objects must clear both flags, since constants set on the old objects
    // cannot count as current for new ones.
    shader.ReleaseDeviceObjects();
    EXPECT_FALSE(shader.IsPixelConstantsCurrent());
    EXPECT_FALSE(shader.IsVertexConstantsCurrent());
    EXPECT_EQ(zj::res::KeyText(shader.GetId()), "test_shader");
}

} // namespace
