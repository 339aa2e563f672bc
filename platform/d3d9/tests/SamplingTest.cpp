// Texture sampling: texel-exact 1:1 drawing, bilinear values, address modes and filter choice.
#include "DeviceFixture.h"
#include "ImageCompare.h"

#include <cmath>
#include <cstring>
#include <random>

namespace d3d9tests {
namespace {

// Small textures are drawn as screen-aligned quads on a 16 x 16 target and the pixels read back
// are compared with texels or with a bilinear reference worked out in doubles. A test binds a
// texture with UseTexture, picks filter and address mode with SetSampler, draws, then reads the
// target. Pixel centres lie on whole coordinates, so quads start at -0.5 to make their edges fall
// between pixels. That places pixel p of a quad n pixels wide at (p + 0.5) / n of its coordinate
// range, the rule behind the expected values.
class CSamplingTest : public CDeviceTest {
protected:
    void SetUp() override
    {
        CDeviceTest::SetUp();
        CreateDevice(64, 64);
        UseTextureTarget(kTarget, kTarget);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Whole 32-bit values are compared and the random texels have random alpha, so alpha must
        // go through the texture stage as colour does.
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        Clear(kBackground);
    }

    void UseTexture(UINT width, UINT height, const std::vector<std::uint32_t>& pixels)
    {
        IDirect3DTexture9* texture = CreateTexture(width, height, pixels);
        m_device->SetTexture(0, texture);
        texture->Release(); // the binding keeps it
    }

    // Both filters get the same value, so the result does not depend on whether a quad counts as
    // magnified or minified. Tests that need them to differ set the states directly.
    void SetSampler(DWORD filter, DWORD address)
    {
        m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        m_device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
    }

    static constexpr UINT kTarget = 16;
    static constexpr std::uint32_t kBackground = 0x11223344u;
};

std::vector<std::uint32_t> RandomPixels(UINT count, unsigned seed)
{
    // The standard fixes the output of mt19937 for a given seed, so a failure repeats with the
    // same texels on every platform.
    std::mt19937 random(seed);
    std::vector<std::uint32_t> pixels(count);
    for (std::uint32_t& p : pixels)
        p = static_cast<std::uint32_t>(random());
    return pixels;
}

// Bilinear mean around texel coordinate (s, t), as the float formula gives it.
std::uint32_t ExpectedBilinear(const std::vector<std::uint32_t>& texels, int w, int h, double s, double t, bool wrap)
{
    // The remainder of a negative number is negative in C++, hence the added size: for i = -1 and
    // size 3 it gives -1 + 3 = 2, the last texel. Clamping gives 0 instead.
    const auto index = [&](int i, int size) { return wrap ? ((i % size) + size) % size : std::max(0, std::min(size - 1, i)); };
    // Rounding must go down and not towards zero: s = -0.25 belongs between texels -1 and 0 with
    // fx = 0.75, where a plain cast would give texel 0 and a negative weight.
    const int i0 = static_cast<int>(std::floor(s));
    const int j0 = static_cast<int>(std::floor(t));
    const double fx = s - i0;
    const double fy = t - j0;
    const auto texel = [&](int i, int j) { return texels[index(j, h) * w + index(i, w)]; };
    double channel[4];
    for (int c = 0; c < 4; ++c) {
        const int shift = 8 * c;
        // The four weights add up to 1, so equal texels come back unchanged.
        channel[c] = (1 - fx) * (1 - fy) * ChannelOf(texel(i0, j0), shift) + fx * (1 - fy) * ChannelOf(texel(i0 + 1, j0), shift) +
            (1 - fx) * fy * ChannelOf(texel(i0, j0 + 1), shift) + fx * fy * ChannelOf(texel(i0 + 1, j0 + 1), shift);
    }
    return ArgbOf(channel[3], channel[2], channel[1], channel[0]);
}

struct SSamplerCase {
    DWORD filter;
    DWORD address;
};

class COneToOne : public CSamplingTest, public ::testing::WithParamInterface<SSamplerCase> {};

TEST_P(COneToOne, TheShiftedQuadReproducesTheTextureTexelForTexel)
{
    constexpr UINT w = 7, h = 5;
    const std::vector<std::uint32_t> texels = RandomPixels(w * h, 3);
    UseTexture(w, h, texels);
    SetSampler(GetParam().filter, GetParam().address);
    const float x = 3, y = 2;
    // Pixel 3 gets u = 0.5 / 7, the exact centre of texel 0. Linear filtering then gives its
    // neighbours no weight, so all four sampler cases must return the same texels.
    DrawQuad(x - 0.5f, y - 0.5f, x + w - 0.5f, y + h - 0.5f);
    const SImage image = ReadTarget();
    for (UINT py = 0; py < kTarget; ++py) {
        for (UINT px = 0; px < kTarget; ++px) {
            // Checking the pixels around the quad too catches an extra row or column as well as a
            // missing one.
            const bool inside = px >= 3 && px < 3 + w && py >= 2 && py < 2 + h;
            const std::uint32_t expected = inside ? texels[(py - 2) * w + (px - 3)] : kBackground;
            ASSERT_EQ(image.At(px, py), expected) << px << ", " << py;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Samplers, COneToOne,
    ::testing::Values(SSamplerCase{D3DTEXF_POINT, D3DTADDRESS_CLAMP}, SSamplerCase{D3DTEXF_LINEAR, D3DTADDRESS_CLAMP},
        SSamplerCase{D3DTEXF_POINT, D3DTADDRESS_WRAP}, SSamplerCase{D3DTEXF_LINEAR, D3DTADDRESS_WRAP}));

class CMagnified : public CSamplingTest, public ::testing::WithParamInterface<DWORD> {};

TEST_P(CMagnified, TwiceMagnifiedLinearMatchesTheBilinearFormula)
{
    constexpr int w = 3, h = 2;
    const std::vector<std::uint32_t> texels = RandomPixels(w * h, 11);
    UseTexture(w, h, texels);
    const DWORD address = GetParam();
    SetSampler(D3DTEXF_LINEAR, address);
    DrawQuad(-0.5f, -0.5f, 2 * w - 0.5f, 2 * h - 0.5f);
    const SImage image = ReadTarget();
    for (int py = 0; py < 2 * h; ++py) {
        for (int px = 0; px < 2 * w; ++px) {
            // Pixel centre px has u = (px + 0.5) / (2w); the filter centres on u x w - 0.5.
            const double s = (px + 0.5) / 2.0 - 0.5;
            const double t = (py + 0.5) / 2.0 - 0.5;
            // At px = 0, s is -0.25, so a quarter of the weight falls on texel -1, which is texel
            // 2 when wrapped and texel 0 when clamped. The tolerance of 1 leaves room for
            // rounding.
            EXPECT_TRUE(WithinTolerance(image.At(px, py), ExpectedBilinear(texels, w, h, s, t, address == D3DTADDRESS_WRAP), 1))
                << px << ", " << py;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Address, CMagnified, ::testing::Values(D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP));

TEST_F(CSamplingTest, WrapAndClampDifferAtTheBorder)
{
    const std::vector<std::uint32_t> texels = {0xFF0000FFu, 0xFFFF0000u};
    UseTexture(2, 1, texels);
    const auto leftPixel = [&](DWORD filter, DWORD address) {
        SetSampler(filter, address);
        // A draw that wrote nothing would then show the background and not the previous result.
        Clear(kBackground);
        DrawQuad(-0.5f, -0.5f, 3.5f, 0.5f);
        return ReadTarget().At(0, 0);
    };
    EXPECT_EQ(leftPixel(D3DTEXF_LINEAR, D3DTADDRESS_CLAMP), 0xFF0000FFu);
    // Pixel 0 has u = 0.125, so s = -0.25: a quarter of red texel 1 and three quarters of blue
    // texel 0, or 64 and 191.
    EXPECT_TRUE(WithinTolerance(leftPixel(D3DTEXF_LINEAR, D3DTADDRESS_WRAP), ArgbOf(255, 64, 0, 191), 1));
    // Coordinates past 1 repeat the texture or stretch its edge.
    const auto pixelAtU = [&](DWORD address) {
        SetSampler(D3DTEXF_POINT, address);
        Clear(kBackground);
        // Pixel 6 has u = 6.5 / 8 x 4 = 3.25, which wraps to 0.25 in the blue texel and clamps to
        // the red one.
        DrawQuad(-0.5f, -0.5f, 7.5f, 0.5f, 0xFFFFFFFFu, 0, 0, 4, 1);
        return ReadTarget().At(6, 0);
    };
    EXPECT_EQ(pixelAtU(D3DTADDRESS_WRAP), 0xFF0000FFu);
    EXPECT_EQ(pixelAtU(D3DTADDRESS_CLAMP), 0xFFFF0000u);
}

TEST_F(CSamplingTest, MinificationUsesTheMinFilterAndMagnificationTheMagFilter)
{
    constexpr int w = 8;
    const std::vector<std::uint32_t> texels = RandomPixels(w * w, 5);
    UseTexture(w, w, texels);
    m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f); // 8 x 8 texels onto 4 x 4 pixels
    SImage image = ReadTarget();
    // Pixel (1, 2) reads column 1.5 x 2 = 3 and row 2.5 x 2 = 5. The linear filter would mix
    // columns 2 and 3.
    EXPECT_EQ(image.At(1, 2), texels[(2 * 2 + 1) * w + 2 * 1 + 1]); // point: texel floor(u x 8)
    m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    Clear(kBackground);
    DrawQuad(-0.5f, -0.5f, 15.5f, 15.5f); // magnified twice
    image = ReadTarget();
    // Column 5.5 / 2 = 2.75 and row 9.5 / 2 = 4.75 round down to texel (2, 4).
    EXPECT_EQ(image.At(5, 9), texels[4 * w + 2]);
}

TEST_F(CSamplingTest, SamplingAlwaysReadsTheFirstLevel)
{
    IDirect3DTexture9* texture = nullptr;
    // A level count of 0 asks for the full chain, here 4 x 4, 2 x 2 and 1 x 1.
    ASSERT_EQ(m_device->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        // Only the first level is green, so red in the result would betray a smaller level.
        const std::uint32_t value = level == 0 ? 0xFF00FF00u : 0xFFFF0000u;
        for (UINT y = 0; y < (4u >> level); ++y) {
            // Rows are stepped by the pitch, which may be larger than the width in bytes.
            for (UINT x = 0; x < (4u >> level); ++x)
                std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + 4 * x, &value, 4);
        }
        texture->UnlockRect(level);
    }
    m_device->SetTexture(0, texture);
    texture->Release();
    m_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    DrawQuad(-0.5f, -0.5f, 0.5f, 0.5f); // four texels onto one pixel
    EXPECT_EQ(ReadTarget().At(0, 0), 0xFF00FF00u);
}

TEST_F(CSamplingTest, TheTexCoordIndexChoosesTheCoordinateSet)
{
    UseTexture(2, 1, {0xFF0000FFu, 0xFFFF0000u});
    m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1); // a set the vertices do not have: (0, 0)
    DrawQuad(-0.5f, -0.5f, 1.5f, 0.5f);
    SImage image = ReadTarget();
    EXPECT_EQ(image.At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(image.At(1, 0), 0xFF0000FFu);
    m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    DrawQuad(-0.5f, -0.5f, 1.5f, 0.5f);
    image = ReadTarget();
    // With the real coordinates pixel 1 has u = 0.75 and reaches the red texel.
    EXPECT_EQ(image.At(1, 0), 0xFFFF0000u);
}

TEST_F(CSamplingTest, MixedAddressModesSampleThroughTheGenericRoutine)
{
    const std::vector<std::uint32_t> texels = {0xFF000010u, 0xFF000020u, 0xFF000030u, 0xFF000040u};
    UseTexture(2, 2, texels);
    SetSampler(D3DTEXF_POINT, D3DTADDRESS_WRAP);
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFFu, 0, 0, 2, 2);
    const SImage image = ReadTarget();
    EXPECT_EQ(image.At(3, 0), 0xFF000020u); // u wraps: texel 1
    // Here u = 1.25 wraps to texel 0. Clamping u as well would give texel 1 and 0xFF000040.
    EXPECT_EQ(image.At(2, 3), 0xFF000030u); // v clamps to the last row
}

// Coordinates far past the texture on both sides read its two edge texels.
TEST_F(CSamplingTest, CoordinatesFarBeyondTheTextureClampToItsEdges)
{
    UseTexture(2, 1, {0xFF0000FFu, 0xFFFF0000u});
    for (const DWORD filter : {DWORD{D3DTEXF_POINT}, DWORD{D3DTEXF_LINEAR}}) {
        SetSampler(filter, D3DTADDRESS_CLAMP);
        // The outer pixels get u of about -7.5e29 and 7.5e29, which no 32-bit integer can hold.
        // Both neighbours of the linear filter clamp to the same texel, so the colours stay pure.
        DrawQuad(-0.5f, -0.5f, 3.5f, 0.5f, 0xFFFFFFFFu, -1e30f, 0, 1e30f, 1);
        const SImage image = ReadTarget();
        EXPECT_EQ(image.At(0, 0), 0xFF0000FFu) << filter;
        EXPECT_EQ(image.At(3, 0), 0xFFFF0000u) << filter;
    }
}

} // namespace
} // namespace d3d9tests
