// Render targets, read-back, clears and presentation.
#include "DeviceFixture.h"
#include "ImageCompare.h"

#include <cmath>
#include <cstring>

namespace d3d9tests {
namespace {

// Each test starts on a fresh device with a back buffer 8 wide and 6 high, and several depend on
// that size: the matching read-back surface, the clipped rectangles and the 48 presented pixels.
class CTargetTest : public CDeviceTest {
protected:
    void SetUp() override
    {
        CDeviceTest::SetUp();
        CreateDevice(8, 6);
        // Direct3D 9 takes only the first alpha argument at stage 0 by default; modulating lets
        // the second argument count in the drawn alpha too.
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    }

    // The caller owns the returned reference and must release it. A failed creation is reported
    // but does not stop the test, and then the result is null.
    IDirect3DSurface9* SystemSurface(UINT width, UINT height, D3DFORMAT format)
    {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(m_device->CreateOffscreenPlainSurface(width, height, format, D3DPOOL_SYSTEMMEM, &surface, nullptr), D3D_OK);
        return surface;
    }
};

TEST_F(CTargetTest, ATextureTargetDrawnIntoIsSampledInASecondPass)
{
    UseTextureTarget(4, 4);
    Clear(0xFF0000FFu);
    // Pixel centres lie on whole coordinates, so the span from -0.5 to 1.5 covers columns 0 and 1
    // and leaves columns 2 and 3 blue. Blending is still off, so alpha 0x80 is stored as drawn.
    DrawQuad(-0.5f, -0.5f, 1.5f, 3.5f, 0x80FF0000u); // left half red, half transparent
    const SImage first = ReadTarget();
    EXPECT_EQ(first.At(0, 0), 0x80FF0000u);
    EXPECT_EQ(first.At(3, 3), 0xFF0000FFu);

    IDirect3DTexture9* pass = GetTextureTarget();
    // The extra reference keeps the texture alive through the second pass, whatever happens to the
    // fixture's own reference when the target changes.
    pass->AddRef();
    UseBackBuffer();
    Clear(0xFF000000u);
    m_device->SetTexture(0, pass);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Covers columns 2 to 5 and rows 1 to 4, one pixel for each texel: pixel (2, 1) shows texel
    // (0, 0) and pixel (5, 4) shows texel (3, 3).
    DrawQuad(1.5f, 0.5f, 5.5f, 4.5f);
    m_device->SetTexture(0, nullptr);
    pass->Release();
    const SImage second = ReadTarget();
    // Red 255 at alpha 128 over black gives 255 * 128 / 255 = 128; the tolerance of 1 leaves room
    // for rounding in the blend.
    EXPECT_TRUE(WithinTolerance(second.At(2, 1), ArgbOf(255, 128, 0, 0), 1));
    EXPECT_EQ(second.At(5, 4), 0xFF0000FFu);
    EXPECT_EQ(second.At(0, 0), 0xFF000000u);
}

// What a target of the format keeps of an 8-bit channel: the nearest level, expanded again.
int Kept(int channel, int bits)
{
    const int levels = (1 << bits) - 1;
    const int level = static_cast<int>(std::lround(channel * levels / 255.0));
    // Repeats the top bits of the level below it, so 0 stays 0 and the highest level becomes 255.
    // For 0x56 in 5 bits: 86 * 31 / 255 rounds to level 10, and 80 | 2 gives 82. The shifts hold
    // for 4 to 8 bits; fewer would make the second one negative.
    return bits == 4 ? level * 17 : (level << (8 - bits)) | (level >> (2 * bits - 8));
}

TEST_F(CTargetTest, SixteenBitTargetsRoundEveryWrite)
{
    UseTextureTarget(4, 4, D3DFMT_R5G6B5);
    Clear(0x00123456u);
    // The clear colour has alpha 0, yet 255 is expected because R5G6B5 stores no alpha.
    const std::uint32_t kept = ArgbOf(255, Kept(0x12, 5), Kept(0x34, 6), Kept(0x56, 5));
    EXPECT_EQ(ReadTarget().At(0, 0), kept);

    // Small additions that round away in five bits never add up.
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // With both factors at one, each draw adds its colour to what the target already holds.
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    Clear(0);
    for (int i = 0; i < 8; ++i)
        DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFF040204u); // under half a level of 5 and 6 bits
    // A step of 4 is 4 * 31 / 255 = 0.49 of a level in red and blue, and 2 is 2 * 63 / 255 = 0.49
    // in green. Each write falls back to 0, where a sum kept at full precision would reach 32 in
    // red.
    EXPECT_EQ(ReadTarget().At(1, 1), 0xFF000000u);
}

TEST_F(CTargetTest, ThirtyTwoBitTargetsKeepSmallAdditions)
{
    UseTextureTarget(4, 4, D3DFMT_A8R8G8B8);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    Clear(0);
    for (int i = 0; i < 8; ++i)
        DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0x04040404u);
    // Eight additions of 4 make 32, or 0x20, in all four channels, alpha included, since this
    // format stores every step exactly.
    EXPECT_EQ(ReadTarget().At(1, 1), 0x20202020u);
}

TEST_F(CTargetTest, AlphaPrecisionFollowsTheTargetFormat)
{
    UseTextureTarget(2, 2, D3DFMT_A4R4G4B4);
    Clear(0x7A123456u);
    EXPECT_EQ(ReadTarget().At(0, 0), ArgbOf(Kept(0x7A, 4), Kept(0x12, 4), Kept(0x34, 4), Kept(0x56, 4)));
    UseTextureTarget(2, 2, D3DFMT_A1R5G5B5);
    // One bit of alpha switches at the middle: 127 / 255 is just under a half and gives 0, while
    // 128 / 255 is just over and reads back as 0xFF.
    Clear(0x7F123456u);
    EXPECT_EQ(ReadTarget().At(0, 0) >> 24, 0u);
    Clear(0x80123456u);
    EXPECT_EQ(ReadTarget().At(0, 0) >> 24, 0xFFu);
}

TEST_F(CTargetTest, ReadBackWritesTheTargetsOwnFormat)
{
    UseTextureTarget(2, 1, D3DFMT_R5G6B5);
    Clear(0xFFFF0000u);
    IDirect3DSurface9* level = nullptr;
    GetTextureTarget()->GetSurfaceLevel(0, &level);
    IDirect3DSurface9* copy = SystemSurface(2, 1, D3DFMT_R5G6B5);
    // The copy has the target's size and format, so its memory can be inspected as raw 16-bit
    // pixels instead of through the 32-bit values of ReadTarget.
    ASSERT_EQ(m_device->GetRenderTargetData(level, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::uint16_t value = 0;
    std::memcpy(&value, locked.pBits, 2);
    // Full red fills the five top bits: 31 << 11 is 0xF800.
    EXPECT_EQ(value, 0xF800);
    copy->UnlockRect();
    copy->Release();
    level->Release();
}

TEST_F(CTargetTest, ReadBackNeedsATargetAndAMatchingSystemSurface)
{
    IDirect3DSurface9* backBuffer = nullptr;
    m_device->GetRenderTarget(0, &backBuffer);
    IDirect3DSurface9* matching = SystemSurface(8, 6, D3DFMT_X8R8G8B8);
    IDirect3DSurface9* smaller = SystemSurface(8, 5, D3DFMT_X8R8G8B8);
    IDirect3DSurface9* otherFormat = SystemSurface(8, 6, D3DFMT_A8R8G8B8);
    IDirect3DTexture9* managed = CreateTexture(8, 6, std::vector<std::uint32_t>(48));
    IDirect3DSurface9* managedLevel = nullptr;
    managed->GetSurfaceLevel(0, &managedLevel);
    // The valid pair goes first, so each refusal below can be put down to the one argument that
    // differs: one row fewer, another format, no destination, or a source that is not a render
    // target.
    EXPECT_EQ(m_device->GetRenderTargetData(backBuffer, matching), D3D_OK);
    EXPECT_EQ(m_device->GetRenderTargetData(backBuffer, smaller), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->GetRenderTargetData(backBuffer, otherFormat), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->GetRenderTargetData(backBuffer, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->GetRenderTargetData(managedLevel, matching), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->GetRenderTargetData(matching, matching), D3DERR_INVALIDCALL);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(matching->LockRect(&locked, nullptr, 0), D3D_OK);
    // The same pair that succeeded above is refused while the destination is locked.
    EXPECT_EQ(m_device->GetRenderTargetData(backBuffer, matching), D3DERR_INVALIDCALL);
    matching->UnlockRect();
    // The casts to IUnknown let one loop release surfaces and textures alike.
    for (IUnknown* object : {static_cast<IUnknown*>(backBuffer), static_cast<IUnknown*>(matching),
             static_cast<IUnknown*>(smaller), static_cast<IUnknown*>(otherFormat), static_cast<IUnknown*>(managedLevel),
             static_cast<IUnknown*>(managed)})
        object->Release();
}

TEST_F(CTargetTest, OnlyRenderTargetSurfacesBecomeTargets)
{
    IDirect3DTexture9* managed = CreateTexture(2, 2, std::vector<std::uint32_t>(4));
    IDirect3DSurface9* level = nullptr;
    managed->GetSurfaceLevel(0, &level);
    IDirect3DSurface9* backBuffer = nullptr;
    m_device->GetRenderTarget(0, &backBuffer);
    EXPECT_EQ(m_device->SetRenderTarget(0, level), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    // The surface is a genuine target here; it is index 1 that is refused.
    EXPECT_EQ(m_device->SetRenderTarget(1, backBuffer), D3DERR_INVALIDCALL);
    IDirect3DSurface9* current = nullptr;
    m_device->GetRenderTarget(0, &current);
    // The refused calls must leave the back buffer selected. GetRenderTarget adds a reference each
    // time, so current and backBuffer are released separately even though they are the same
    // object.
    EXPECT_EQ(current, backBuffer);
    current->Release();
    backBuffer->Release();
    level->Release();
    managed->Release();
}

TEST_F(CTargetTest, ClearRectanglesAreClippedToTheTarget)
{
    Clear(0xFF000000u);
    // Right and bottom edges are exclusive. The first rectangle shrinks to columns 0 and 1 of rows
    // 0 and 1, the second to columns 6 and 7 of rows 4 and 5, and the third lies wholly outside
    // and must not make the call fail.
    const D3DRECT rects[] = {{-3, -3, 2, 2}, {6, 4, 20, 20}, {30, 30, 40, 40}};
    ASSERT_EQ(m_device->Clear(3, rects, D3DCLEAR_TARGET, 0xFF00FF00u, 0, 0), D3D_OK);
    const SImage image = ReadTarget();
    for (UINT y = 0; y < 6; ++y) {
        for (UINT x = 0; x < 8; ++x) {
            const bool inside = (x < 2 && y < 2) || (x >= 6 && y >= 4);
            ASSERT_EQ(image.At(x, y), inside ? 0xFF00FF00u : 0xFF000000u) << x << ", " << y;
        }
    }
    // A count without rectangles is an error, and so is asking this device for a depth clear along
    // with the colour.
    EXPECT_EQ(m_device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 0, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1, 0), D3DERR_INVALIDCALL);
}

TEST_F(CTargetTest, TheBackBufferAlwaysReadsOpaque)
{
    Clear(0x10203040u);
    // The colour channels come back unchanged, but the alpha of 0x10 reads as 0xFF.
    EXPECT_EQ(ReadTarget().At(0, 0), 0xFF203040u);
}

TEST_F(CTargetTest, PresentHandsTheWholeBackBufferToTheWindowAndKeepsIt)
{
    UseTextureTarget(2, 2);
    Clear(0xFFFFFFFFu); // the texture target is not what is presented
    UseBackBuffer();
    Clear(0xFF102030u);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(m_bridge.GetPresentCount(), 1u);
    EXPECT_EQ(m_bridge.GetLastPresentWindow(), TestWindow());
    EXPECT_EQ(m_bridge.GetLastFrameWidth(), 8u);
    EXPECT_EQ(m_bridge.GetLastFrameHeight(), 6u);
    EXPECT_EQ(m_bridge.GetLastFrame(), std::vector<std::uint32_t>(48, 0xFF102030u));
    // Reading the far corner after Present shows that the contents survive it.
    EXPECT_EQ(ReadTarget().At(7, 5), 0xFF102030u);
}

TEST_F(CTargetTest, TheDeviceWindowTakesPrecedenceOverTheFocusWindow)
{
    D3DPRESENT_PARAMETERS p = WindowedParameters(2, 2);
    const HWND deviceWindow = reinterpret_cast<HWND>(std::uintptr_t{0x2000});
    // The focus window passed to CreateDevice is TestWindow(), so the two handles differ and the
    // bridge's record tells which one was used.
    p.hDeviceWindow = deviceWindow;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, TestWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(m_bridge.GetLastPresentWindow(), deviceWindow);
    device->Release();
}

TEST_F(CTargetTest, PresentTakesNoRectanglesAndNoOpenScene)
{
    const RECT rect{0, 0, 1, 1};
    EXPECT_EQ(m_device->Present(&rect, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->Present(nullptr, &rect, nullptr, nullptr), D3DERR_INVALIDCALL);
    // A window override is refused as well, even when it names the window the device already has.
    EXPECT_EQ(m_device->Present(nullptr, nullptr, TestWindow(), nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    // Not one of the refused calls may reach the bridge.
    EXPECT_EQ(m_bridge.GetPresentCount(), 0u);
}

TEST_F(CTargetTest, ABridgeFailureAnswersFailAndNoBridgeKeepsTheFrame)
{
    m_bridge.SetPresentFails(true);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), E_FAIL);
    // With the bridge unregistered Present succeeds, although m_bridge is still set to fail.
    RegisterWindowBridge(nullptr);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(CTargetTest, ScenesDoNotNestAndDrawingNeedsOne)
{
    const std::vector<STestVertex> point = {Vertex(1, 1)};
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, point.data(), sizeof(STestVertex)), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->EndScene(), D3DERR_INVALIDCALL);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->BeginScene(), D3DERR_INVALIDCALL);
    // The refused second BeginScene leaves the first scene open, so the draw that failed before it
    // now succeeds and a single EndScene closes it.
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, point.data(), sizeof(STestVertex)), D3D_OK);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
}

} // namespace
} // namespace d3d9tests
