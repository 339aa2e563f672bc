// Hostile vertices and calls: nothing is written outside a buffer and bad calls are refused.
#include "DeviceFixture.h"

#include <cmath>
#include <limits>

namespace d3d9tests {
namespace {

// Additive blending turns the small colour target into a counter: a pixel drawn n times holds n x
// 0x20 in each colour channel, and most checks read those counts back after extreme geometry is
// drawn. SetUp prepares a 7 x 5 target cleared to zero, which the counting relies on. Counts
// divides the channel back into layers and Total sums them, so a missed pixel shows as 0 and a
// doubled one as 2. Tests that compare colours instead clear before each draw or switch blending
// off.
constexpr std::uint32_t kStep = 0xFF202020u;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class CRobustnessTest : public CDeviceTest {
protected:
    void SetUp() override
    {
        CDeviceTest::SetUp();
        CreateDevice(16, 16);
        UseTextureTarget(kWidth, kHeight);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        // ONE and ONE add the source to the target unscaled, so vertex alpha has no influence on
        // the count.
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        Clear(0);
    }

    std::vector<int> Counts()
    {
        std::vector<int> counts;
        // Blue stands for all three colours since kStep has equal channels: two layers give 0x40 /
        // 0x20 = 2. The channel saturates at 0xFF, so eight or more layers still read as 7.
        for (std::uint32_t pixel : ReadTarget().pixels)
            counts.push_back(static_cast<int>(pixel & 0xFF) / 0x20);
        return counts;
    }

    int Total()
    {
        int total = 0;
        for (int n : Counts())
            total += n;
        return total;
    }

    static constexpr UINT kWidth = 7;
    static constexpr UINT kHeight = 5;
};

TEST_F(CRobustnessTest, APrimitiveWithANaNIsDroppedAndTheOthersDrawn)
{
    // The first triangle has its NaN in a position, the second only in a texture coordinate; both
    // must vanish whole.
    Draw(D3DPT_TRIANGLELIST,
        {Vertex(0, 0, 0, 0, kStep), Vertex(kNaN, 0, 0, 0, kStep), Vertex(0, 5, 0, 0, kStep), Vertex(0, 0, kNaN, 0, kStep),
            Vertex(7, 0, 0, 0, kStep), Vertex(0, 5, 0, 0, kStep), Vertex(-0.5f, -0.5f, 0, 0, kStep),
            Vertex(1.5f, -0.5f, 0, 0, kStep), Vertex(-0.5f, 1.5f, 0, 0, kStep)},
        3);
    EXPECT_EQ(Total(), 1); // the last triangle's one pixel; the others would cover many
    // The target is not cleared here, so the total stays at 1 only if neither the line nor the
    // point adds a pixel.
    Draw(D3DPT_LINELIST, {Vertex(kInf, 1, 0, 0, kStep), Vertex(3, 1, 0, 0, kStep)}, 1);
    Draw(D3DPT_POINTLIST, {Vertex(kNaN, kNaN, 0, 0, kStep)}, 1);
    EXPECT_EQ(Total(), 1);
}

TEST_F(CRobustnessTest, AHugeTriangleAroundTheTargetCoversEveryPixelOnce)
{
    Draw(D3DPT_TRIANGLELIST, {Vertex(-1e30f, -1e30f, 0, 0, kStep), Vertex(1e30f, -1e30f, 0, 0, kStep), Vertex(0, 1e30f, 0, 0, kStep)},
        1);
    for (int n : Counts())
        ASSERT_EQ(n, 1);
}

TEST_F(CRobustnessTest, AQuadFarBeyondTheGuardBandCoversEveryPixelOnce)
{
    // Selecting the second argument, the diffuse colour by default, keeps the result at kStep
    // whatever the huge u range of the quad yields.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    DrawQuad(-3e6f, -2e5f, 4e6f, 1e7f, kStep, -1e30f, 0, 1e30f, 5);
    for (int n : Counts())
        ASSERT_EQ(n, 1);
}

TEST_F(CRobustnessTest, FarOffscreenAndZeroAreaPrimitivesWriteNothing)
{
    // The collinear triangle passes through pixel centres inside the target, so it is its zero
    // area and not its position that must keep it from drawing.
    Draw(D3DPT_TRIANGLELIST,
        {Vertex(1e7f, 0, 0, 0, kStep), Vertex(2e7f, 0, 0, 0, kStep), Vertex(1e7f, 3, 0, 0, kStep),             // right of it
            Vertex(-5, -1e30f, 0, 0, kStep), Vertex(-1, -1e30f, 0, 0, kStep), Vertex(-3, 1e30f, 0, 0, kStep),  // left of it
            Vertex(1, 1, 0, 0, kStep), Vertex(3, 3, 0, 0, kStep), Vertex(5, 5, 0, 0, kStep),                   // collinear
            Vertex(2, 2, 0, 0, kStep), Vertex(2, 2, 0, 0, kStep), Vertex(4, 3, 0, 0, kStep)},                  // repeated
        4);
    EXPECT_EQ(Total(), 0);
}

TEST_F(CRobustnessTest, AThinTriangleAcrossTheBandCoversOnlyItsRows)
{
    // The flat top edge lies at y = 1.5, between the centres of rows 1 and 2. Rows 2 to 4 are
    // therefore covered over their full width and rows 0 and 1 not at all.
    Draw(D3DPT_TRIANGLELIST, {Vertex(-1e5f, 1.5f, 0, 0, kStep), Vertex(1e5f, 1.5f, 0, 0, kStep), Vertex(3, 1e5f, 0, 0, kStep)}, 1);
    const std::vector<int> counts = Counts();
    for (UINT y = 0; y < kHeight; ++y) {
        for (UINT x = 0; x < kWidth; ++x)
            ASSERT_EQ(counts[y * kWidth + x], y >= 2 ? 1 : 0) << x << ", " << y;
    }
}

TEST_F(CRobustnessTest, HugeLinesAndPointsStayInside)
{
    m_device->SetRenderState(D3DRS_LASTPIXEL, FALSE);
    Draw(D3DPT_LINELIST, {Vertex(-1e30f, 3, 0, 0, kStep), Vertex(1e30f, 3, 0, 0, kStep)}, 1);
    const std::vector<int> counts = Counts();
    for (UINT x = 0; x < kWidth; ++x)
        EXPECT_EQ(counts[3 * kWidth + x], 1) << x;
    // Row 3 already accounts for seven pixels, so this total rules out a stray pixel in another
    // row.
    EXPECT_EQ(Total(), static_cast<int>(kWidth));
    Draw(D3DPT_LINESTRIP, {Vertex(3, -1e30f, 0, 0, kStep), Vertex(1e30f, 1e30f, 0, 0, kStep), Vertex(-1e30f, 2, 0, 0, kStep)}, 2);
    Draw(D3DPT_POINTLIST, {Vertex(1e30f, 1, 0, 0, kStep), Vertex(-1e30f, -1e30f, 0, 0, kStep)}, 2);
    SUCCEED(); // any write outside the target is an error of the sanitizer run
}

TEST_F(CRobustnessTest, HugeTextureCoordinatesStillSampleTheTexture)
{
    // All four texels are equal, so every filter and address mode must give the same colour,
    // wherever the coordinate lands.
    IDirect3DTexture9* texture = CreateTexture(2, 2, {0xFF000020u, 0xFF000020u, 0xFF000020u, 0xFF000020u});
    m_device->SetTexture(0, texture);
    texture->Release();
    for (DWORD address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP}) {
        for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
            m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
            m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
            m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
            m_device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
            // Blending still adds, so without this clear the second pass would read 0x40 in blue
            // instead of 0x20.
            Clear(0);
            // The u range is 6e38 wide, more than a float can hold, so even the difference of the
            // two ends overflows to infinity.
            DrawQuad(-0.5f, -0.5f, kWidth - 0.5f, kHeight - 0.5f, 0xFFFFFFFFu, -3e38f, 1e30f, 3e38f, -1e20f);
            for (std::uint32_t pixel : ReadTarget().pixels)
                ASSERT_EQ(pixel, 0xFF000020u);
        }
    }
}

TEST_F(CRobustnessTest, BadDrawCallsAnswerInvalidCall)
{
    // Six vertices are enough for the valid call at the end; the oversized counts must be refused
    // before any vertex is read.
    const std::vector<STestVertex> vertices(6, Vertex(1, 1));
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    const auto draw = [&](D3DPRIMITIVETYPE type, UINT count, UINT stride) {
        return m_device->DrawPrimitiveUP(type, count, vertices.data(), stride);
    };
    // 0x60000000 x 3 is 0x120000000, which wraps to 0x20000000 in 32 bits.
    EXPECT_EQ(draw(D3DPT_TRIANGLELIST, 0x60000000u, 32), D3DERR_INVALIDCALL); // vertex total overflows
    // A strip needs count + 2 vertices, which wraps to 1 here and would look harmless.
    EXPECT_EQ(draw(D3DPT_TRIANGLESTRIP, 0xFFFFFFFFu, 32), D3DERR_INVALIDCALL);
    EXPECT_EQ(draw(D3DPT_TRIANGLELIST, 0, 32), D3DERR_INVALIDCALL);
    EXPECT_EQ(draw(static_cast<D3DPRIMITIVETYPE>(0), 1, 32), D3DERR_INVALIDCALL);
    EXPECT_EQ(draw(static_cast<D3DPRIMITIVETYPE>(7), 1, 32), D3DERR_INVALIDCALL);
    EXPECT_EQ(draw(D3DPT_TRIANGLELIST, 1, 28), D3DERR_INVALIDCALL); // shorter than the format
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, 32), D3DERR_INVALIDCALL);
    m_device->SetFVF(0x002); // untransformed positions
    EXPECT_EQ(draw(D3DPT_TRIANGLELIST, 1, 32), D3DERR_INVALIDCALL);
    // This format takes 16 + 2 x 8 = 32 bytes, so the stride fits and the second coordinate set is
    // the reason for the refusal.
    m_device->SetFVF(D3DFVF_XYZRHW | 0x200); // two texture coordinate sets
    EXPECT_EQ(draw(D3DPT_TRIANGLELIST, 1, 32), D3DERR_INVALIDCALL);
    m_device->SetFVF(kEngineFvf);
    EXPECT_EQ(draw(D3DPT_TRIANGLELIST, 2, 32), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
}

TEST_F(CRobustnessTest, ShorterVertexFormatsDrawWithWhiteDiffuse)
{
    struct SBare {
        float x, y, z, rhw;
    };
    const SBare triangle[3] = {{-0.5f, -0.5f, 0, 1}, {8, -0.5f, 0, 1}, {-0.5f, 8, 0, 1}};
    // With blending on, the second triangle would be added to the white of the first and stay
    // white.
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_device->SetFVF(D3DFVF_XYZRHW);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(SBare)), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    EXPECT_EQ(ReadTarget().At(0, 0), 0xFFFFFFFFu);
    struct SColoured {
        float x, y, z, rhw;
        std::uint32_t diffuse;
    };
    const SColoured coloured[3] = {{-0.5f, -0.5f, 0, 1, 0xFF123456u}, {8, -0.5f, 0, 1, 0xFF123456u}, {-0.5f, 8, 0, 1, 0xFF123456u}};
    m_device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, coloured, sizeof(SColoured)), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    EXPECT_EQ(ReadTarget().At(1, 1), 0xFF123456u);
}

TEST_F(CRobustnessTest, UnsupportedStateValuesFallBack)
{
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    IDirect3DTexture9* texture = CreateTexture(2, 1, {0xFF0000FFu, 0xFFFF0000u});
    m_device->SetTexture(0, texture);
    texture->Release();
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, 2); // mirror: drawn as clamp
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, 3); // anisotropic: drawn as linear
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, 7); // add: drawn as modulate
    // Pixel 3 has u = 3.5 / 4 x 2 = 1.75. Clamping gives the red texel 1, while mirroring would
    // turn it into 0.25 and give blue. Adding the white diffuse would turn either texel white.
    DrawQuad(-0.5f, -0.5f, 3.5f, 0.5f, 0xFFFFFFFFu, 0, 0, 2, 1);
    const SImage image = ReadTarget();
    EXPECT_EQ(image.At(3, 0), 0xFFFF0000u); // clamped, not mirrored back
    EXPECT_EQ(image.At(0, 0), 0xFF0000FFu);
    DWORD stored = 0;
    m_device->GetSamplerState(0, D3DSAMP_ADDRESSU, &stored);
    // The state reads back as it was set, although drawing treats it as clamp.
    EXPECT_EQ(stored, 2u);
}

} // namespace
} // namespace d3d9tests
