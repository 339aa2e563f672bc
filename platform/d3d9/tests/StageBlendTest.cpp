// Texture stage operations and blending against the float formulas.
#include "DeviceFixture.h"
#include "ImageCompare.h"

#include <algorithm>
#include <ostream>

namespace d3d9tests {
namespace {

// This value doubles as a texel, so BindTexel cannot bind a transparent black one.
constexpr std::uint32_t kNoTexture = 0;

// The shift picks the channel: 24 is alpha, 16 red, 8 green and 0 blue.
double Unit(std::uint32_t pixel, int shift)
{
    return ChannelOf(pixel, shift) / 255.0;
}

// Multiplies the channels as fractions of 1 and scales back to 255. Alphas 0x80 and 0xC0 give 128
// x 192 / 255 = 96.4; the tests' tolerance of 1 leaves room for either way of rounding.
std::uint32_t ModulateFormula(std::uint32_t a, std::uint32_t b)
{
    return ArgbOf(255 * Unit(a, 24) * Unit(b, 24), 255 * Unit(a, 16) * Unit(b, 16), 255 * Unit(a, 8) * Unit(b, 8),
        255 * Unit(a, 0) * Unit(b, 0));
}

std::uint32_t WithAlphaOf(std::uint32_t colour, std::uint32_t alpha)
{
    return (colour & 0x00FFFFFFu) | (alpha & 0xFF000000u);
}

// Draws to a 4 x 4 texture target unless a test chooses another, because the tests also check the
// alpha they read. What a test does not set stays at the device's default, and several expected
// values rest on that.
class CStageTest : public CDeviceTest {
protected:
    void SetUp() override
    {
        CDeviceTest::SetUp();
        CreateDevice(4, 4);
        UseTextureTarget(4, 4);
    }

    void BindTexel(UINT stage, std::uint32_t texel)
    {
        if (texel == kNoTexture) {
            m_device->SetTexture(stage, nullptr);
            return;
        }
        // With a single texel the texture coordinates do not matter: whatever the quad passes, the
        // stage reads this value.
        IDirect3DTexture9* texture = CreateTexture(1, 1, {texel});
        m_device->SetTexture(stage, texture);
        // The device holds its own reference to a bound texture, so the texture outlives this
        // release until another one is bound.
        texture->Release();
    }
};

struct SStageCase {
    const char* name;
    std::uint32_t texel; // kNoTexture: none bound
    std::uint32_t diffuse;
    DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    std::uint32_t expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// bytes.
void PrintTo(const SStageCase& c, std::ostream* out)
{
    *out << c.name;
}

// The four channels of each constant differ, as do the two constants channel by channel, so a
// swapped channel or argument shows in the result.
constexpr std::uint32_t kTexel = 0x80C04020u;
constexpr std::uint32_t kDiffuse = 0xC0408060u;

// At stage 0 D3DTA_CURRENT is the diffuse colour, since no stage comes before it. An unbound
// texture reads as 0xFFFFFFFF, so modulating by it leaves the diffuse colour as it was. These
// names may hold spaces because the suite has no name generator and numbers its cases.
const SStageCase kStageCases[] = {
    {"modulate", kTexel, kDiffuse, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE,
        D3DTA_CURRENT, ModulateFormula(kTexel, kDiffuse)},
    {"null texture reads white", kNoTexture, kDiffuse, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE,
        D3DTA_TEXTURE, D3DTA_CURRENT, kDiffuse},
    {"select texture", kTexel, kDiffuse, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
        D3DTA_DIFFUSE, kTexel},
    {"select second argument", kTexel, kDiffuse, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2,
        D3DTA_TEXTURE, D3DTA_DIFFUSE, kDiffuse},
    {"modulate colour, texture alpha", kTexel, kDiffuse, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
        D3DTA_TEXTURE, D3DTA_CURRENT, WithAlphaOf(ModulateFormula(kTexel, kDiffuse), kTexel)},
    {"diffuse colour, modulated alpha", kTexel, kDiffuse, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_MODULATE,
        D3DTA_TEXTURE, D3DTA_DIFFUSE, WithAlphaOf(kDiffuse, ModulateFormula(kTexel, kDiffuse))},
    {"stage 0 disabled", kTexel, kDiffuse, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE,
        D3DTA_CURRENT, kDiffuse},
    {"null texture selected", kNoTexture, kDiffuse, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1,
        D3DTA_TEXTURE, D3DTA_CURRENT, 0xFFFFFFFFu},
    {"alpha disabled keeps the diffuse alpha", kTexel, kDiffuse, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT,
        D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, WithAlphaOf(kTexel, kDiffuse)},
};

class CStageOps : public CStageTest, public ::testing::WithParamInterface<SStageCase> {};

TEST_P(CStageOps, MatchTheFloatFormula)
{
    const SStageCase& c = GetParam();
    BindTexel(0, c.texel);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, c.colorArg1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, c.colorArg2);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alphaArg1);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.alphaArg2);
    Clear(0);
    // Covers the 16 pixels of the target, so the loop below may expect the same colour in each and
    // none left from the clear.
    DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, c.diffuse);
    const SImage image = ReadTarget();
    for (std::uint32_t pixel : image.pixels)
        ASSERT_TRUE(WithinTolerance(pixel, c.expected, 1));
}

INSTANTIATE_TEST_SUITE_P(Table, CStageOps, ::testing::ValuesIn(kStageCases));

// The first stage passes the texel on unchanged. The second multiplies its own grey texel by that
// colour and takes alpha from its second argument, by default the first stage's result: 192 x 128
// / 255 = 96, 32 and 16, with alpha 0x80.
TEST_F(CStageTest, ASecondStageCombinesWithTheFirst)
{
    constexpr std::uint32_t second = 0xFF808080u;
    BindTexel(0, kTexel);
    BindTexel(1, second);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    Clear(0);
    DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, kDiffuse);
    EXPECT_TRUE(WithinTolerance(ReadTarget().At(1, 1), WithAlphaOf(ModulateFormula(kTexel, second), kTexel), 1));
}

TEST_F(CStageTest, SpecularIsAddedWhenEnabled)
{
    // With no texture bound the default operation would select white's alpha, 255. The second
    // argument is the diffuse alpha, 0x80.
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    m_device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    std::vector<STestVertex> quad;
    // One triangle over the upper left half of the target is enough for the pixel read. Its
    // vertices carry equal colours, so interpolation changes nothing and the result can be
    // compared exactly.
    for (const auto& [x, y] : {std::pair{-0.5f, -0.5f}, {3.5f, -0.5f}, {-0.5f, 3.5f}}) {
        STestVertex v = Vertex(x, y, 0, 0, 0x80406080u);
        v.specular = 0x00C01010u;
        quad.push_back(v);
    }
    Clear(0);
    Draw(D3DPT_TRIANGLELIST, quad, 1);
    // Red 0x40 + 0xC0 passes 255 and stops at 0xFF; green and blue become 0x70 and 0x90. Alpha
    // stays the diffuse 0x80.
    EXPECT_EQ(ReadTarget().At(0, 0), 0x80FF7090u);
}

struct SBlendCase {
    const char* name;
    std::uint32_t source, dest;
    DWORD sourceFactor, destFactor;
    BOOL separate;
    // Count only when separate is set; the rows without it hold 0, which is no blend factor.
    DWORD sourceAlpha, destAlpha;
};

void PrintTo(const SBlendCase& c, std::ostream* out)
{
    *out << c.name;
}

// Returns the multiplier for one channel. The colour factors follow the shift, so for the alpha
// channel they mean alpha, while the alpha factors read bits 24 to 31 whichever channel is asked
// for.
double Factor(DWORD factor, int shift, std::uint32_t source, std::uint32_t dest)
{
    switch (factor) {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_ONE:
        return 1;
    case D3DBLEND_SRCCOLOR:
        return Unit(source, shift);
    case D3DBLEND_INVSRCCOLOR:
        return 1 - Unit(source, shift);
    case D3DBLEND_SRCALPHA:
        return Unit(source, 24);
    case D3DBLEND_INVSRCALPHA:
        return 1 - Unit(source, 24);
    case D3DBLEND_DESTALPHA:
        return Unit(dest, 24);
    // Stands for D3DBLEND_INVDESTALPHA, the one factor in the table not named above. A row with a
    // further factor needs its own case, or it would be computed as this one.
    default:
        return 1 - Unit(dest, 24);
    }
}

std::uint32_t BlendFormula(const SBlendCase& c, bool opaqueTarget)
{
    // A target without alpha reads as opaque. In the destination alpha row the factors then become
    // 1 and 0, and the result is the plain source colour.
    const std::uint32_t dest = opaqueTarget ? (c.dest | 0xFF000000u) : c.dest;
    double channels[4];
    for (int i = 0; i < 4; ++i) {
        const int shift = 8 * i;
        const bool alpha = i == 3;
        const DWORD fs = alpha && c.separate ? c.sourceAlpha : c.sourceFactor;
        const DWORD fd = alpha && c.separate ? c.destAlpha : c.destFactor;
        // Normal blending of red 0xC0 over 0x20 with source alpha 0x80 gives 192 x 0.502 + 32 x
        // 0.498 = 112.3. Sums are not capped here: green in the saturating row comes to 128 x 192
        // / 255 + 192 = 288.
        channels[i] = ChannelOf(c.source, shift) * Factor(fs, shift, c.source, dest) +
            ChannelOf(dest, shift) * Factor(fd, shift, c.source, dest);
    }
    return ArgbOf(opaqueTarget ? 255 : channels[3], channels[2], channels[1], channels[0]);
}

const SBlendCase kBlendCases[] = {
    {"replace", 0x80C08040u, 0x40204060u, D3DBLEND_ONE, D3DBLEND_ZERO, FALSE, 0, 0},
    {"normal", 0x80C08040u, 0x40204060u, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE, 0, 0},
    {"additive saturates", 0xC0F08040u, 0x6040C0E0u, D3DBLEND_SRCALPHA, D3DBLEND_ONE, FALSE, 0, 0},
    {"one plus one", 0x90A0B0C0u, 0x90A0B0C0u, D3DBLEND_ONE, D3DBLEND_ONE, FALSE, 0, 0},
    {"source colour factors", 0x80C08040u, 0x40204060u, D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCCOLOR, FALSE, 0, 0},
    {"destination alpha", 0x80C08040u, 0x40204060u, D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, FALSE, 0, 0},
    {"normal colour, additive alpha", 0x80C08040u, 0x40204060u, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE,
        D3DBLEND_SRCALPHA, D3DBLEND_ONE},
    {"normal colour, alpha kept", 0x80C08040u, 0x40204060u, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE,
        D3DBLEND_ZERO, D3DBLEND_ONE},
    {"additive colour, normal alpha", 0x80C08040u, 0x40204060u, D3DBLEND_SRCALPHA, D3DBLEND_ONE, TRUE, D3DBLEND_SRCALPHA,
        D3DBLEND_INVSRCALPHA},
    {"additive colour, replaced alpha", 0x80C08040u, 0x40204060u, D3DBLEND_SRCALPHA, D3DBLEND_ONE, TRUE, D3DBLEND_ONE,
        D3DBLEND_ZERO},
};

// The bool chooses the back buffer, whose alpha reads as 255, instead of the texture target.
class CBlending : public CStageTest, public ::testing::WithParamInterface<std::tuple<SBlendCase, bool>> {};

TEST_P(CBlending, MatchesTheFloatFormula)
{
    const auto& [c, backBuffer] = GetParam();
    if (backBuffer)
        UseBackBuffer();
    // Multiplying by the white of the unbound texture keeps the vertex alpha. The default
    // operation would select 255 instead, and the factors built on source alpha would not be
    // tested.
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, c.sourceFactor);
    m_device->SetRenderState(D3DRS_DESTBLEND, c.destFactor);
    m_device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, c.separate);
    m_device->SetRenderState(D3DRS_SRCBLENDALPHA, c.sourceAlpha);
    m_device->SetRenderState(D3DRS_DESTBLENDALPHA, c.destAlpha);
    Clear(c.dest);
    // Covers only pixels 0 and 1 each way. Pixel (2, 2) keeps the cleared colour, which shows that
    // the clear stored the destination exactly and that the quad did not spill over.
    DrawQuad(-0.5f, -0.5f, 1.5f, 1.5f, c.source);
    const SImage image = ReadTarget();
    EXPECT_TRUE(WithinTolerance(image.At(0, 0), BlendFormula(c, backBuffer), 1));
    EXPECT_TRUE(WithinTolerance(image.At(1, 1), BlendFormula(c, backBuffer), 1));
    EXPECT_EQ(image.At(2, 2), backBuffer ? (c.dest | 0xFF000000u) : c.dest);
}

INSTANTIATE_TEST_SUITE_P(Table, CBlending, ::testing::Combine(::testing::ValuesIn(kBlendCases), ::testing::Bool()));

// Colours at the corners of a 4 x 4 quad whose corners lie on pixel centres' boundaries.
struct SGouraudCase {
    const char* name;
    bool textured;
    // Used for colour and alpha alike. The three cases must give the same picture, since a white
    // texel multiplied in changes nothing and SELECTARG2 takes the diffuse colour alone.
    DWORD colorOp;
};

void PrintTo(const SGouraudCase& c, std::ostream* out)
{
    *out << c.name;
}

class CGouraud : public CStageTest, public ::testing::WithParamInterface<SGouraudCase> {};

TEST_P(CGouraud, ColoursInterpolateAtPixelCentres)
{
    if (GetParam().textured)
        BindTexel(0, 0xFFFFFFFFu);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, GetParam().colorOp);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, GetParam().colorOp);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Red grows to the right, green downwards, alpha along the diagonal.
    const auto corner = [](float x, float y) {
        // 60 a pixel reaches 240 at the far edge, so no channel overflows into the next. The ramps
        // are linear in x and y, so both triangles of the strip lie on one plane and the diagonal
        // between them leaves no trace.
        const auto r = static_cast<std::uint32_t>(x * 60), g = static_cast<std::uint32_t>(y * 60);
        return Vertex(x - 0.5f, y - 0.5f, 0, 0, ((r + g) / 2 << 24) | (r << 16) | (g << 8) | 0x40u);
    };
    Draw(D3DPT_TRIANGLESTRIP, {corner(0, 0), corner(4, 0), corner(0, 4), corner(4, 4)}, 2);
    const SImage image = ReadTarget();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Pixel centre (x, y) lies at (x + 0.5, y + 0.5) in the corner's coordinates.
            const double r = (x + 0.5) * 60, g = (y + 0.5) * 60;
            EXPECT_TRUE(WithinTolerance(image.At(x, y), ArgbOf((r + g) / 2, r, g, 0x40), 1)) << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Routines, CGouraud,
    ::testing::Values(SGouraudCase{"untextured", false, D3DTOP_MODULATE}, SGouraudCase{"modulated", true, D3DTOP_MODULATE},
        SGouraudCase{"selected", true, D3DTOP_SELECTARG2}));

TEST_F(CStageTest, FlatShadingTakesTheFirstVertexColour)
{
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    // The other two corners are white and transparent black, so a blend of the corners would not
    // give the first one's colour at pixel (1, 1), which lies well inside the triangle.
    Draw(D3DPT_TRIANGLELIST, {Vertex(-0.5f, -0.5f, 0, 0, 0xFF102030u), Vertex(4, -0.5f, 0, 0, 0xFFFFFFFFu),
        Vertex(-0.5f, 4, 0, 0, 0x00000000u)}, 1);
    EXPECT_EQ(ReadTarget().At(1, 1), 0xFF102030u);
}

TEST_F(CStageTest, SixteenBitTargetsRoundTheEnginesBlending)
{
    // Replaces the target SetUp chose, so it comes before the clear and the draw.
    UseTextureTarget(4, 4, D3DFMT_A4R4G4B4);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Over black the destination adds nothing to the colour, and its alpha of 255 still enters the
    // alpha sum.
    Clear(0xFF000000u);
    DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0x80F0F0F0u);
    // Colour 240 x 128 / 255 = 120, kept by four bits as 119 (7 x 17); alpha
    // 128 x 128 / 255 + 255 x 127 / 255 = 191, kept as 187 (11 x 17).
    for (std::uint32_t pixel : ReadTarget().pixels)
        ASSERT_EQ(pixel, 0xBB777777u);
}

TEST_F(CStageTest, BlendingOffReplacesWhateverTheFactors)
{
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // If these factors were applied, the source would vanish and the cleared colour would remain.
    // D3DRS_ALPHABLENDENABLE is left at its default, off, so the source is written unchanged,
    // alpha included.
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    Clear(0x10203040u);
    DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0x80C08040u);
    EXPECT_EQ(ReadTarget().At(3, 3), 0x80C08040u);
}

} // namespace
} // namespace d3d9tests
