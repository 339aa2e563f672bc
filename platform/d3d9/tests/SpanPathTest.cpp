// The fast pixel routines against the generic one: a table of scenes drawn with every
// routine set the processor runs. Point sampling must match exactly, and so must the
// minified and opaque shapes, which the game's frames draw; other linear sampling may
// differ by at most 1 per channel.
#include "DeviceFixture.h"
#include "ImageCompare.h"

#include <cmath>
#include <ostream>
#include <string>

namespace d3d9tests {
namespace {

// 61 is not a multiple of 4 or 8, so a full row leaves pixels over after whole groups of either
// size: 61 = 7 x 8 + 5.
constexpr UINT kWidth = 61;
constexpr UINT kHeight = 47;
// Neither side is a power of two, so wrapping a coordinate cannot be done by masking its bits.
constexpr UINT kTextureWidth = 13;
constexpr UINT kTextureHeight = 11;

struct SFactors {
    DWORD source, dest;
};

// 0 is no D3DBLEND value. Render takes a colour source of 0 as the sign to leave blending
// disabled.
constexpr SFactors kOff{0, 0};
constexpr SFactors kReplace{D3DBLEND_ONE, D3DBLEND_ZERO};
constexpr SFactors kNormal{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA};
constexpr SFactors kAdditive{D3DBLEND_SRCALPHA, D3DBLEND_ONE};
constexpr SFactors kOther{D3DBLEND_DESTALPHA, D3DBLEND_SRCCOLOR}; // only the generic routine

// Colour and alpha factors; blending is off for kOff colour.
struct SBlendCase {
    const char* name;
    SFactors colour, alpha;
};

// The nine pairings of replace, normal and additive for colour and for alpha, then blending off
// and a pair outside them. The names become part of the test names, so they may hold only letters,
// digits and underscores, and no two may be equal.
const SBlendCase kBlends[] = {
    {"off", kOff, kOff},
    {"replace", kReplace, kReplace},
    {"normal", kNormal, kNormal},
    {"additive", kAdditive, kAdditive},
    {"replace_normal", kReplace, kNormal},
    {"replace_additive", kReplace, kAdditive},
    {"normal_replace", kNormal, kReplace},
    {"normal_additive", kNormal, kAdditive},
    {"additive_replace", kAdditive, kReplace},
    {"additive_normal", kAdditive, kNormal},
    {"other", kOther, kOther},
};

// A new shape needs a row in kShapes and a case in DrawShape. That switch has no default, so a
// shape without a case would draw only the first layer and its comparison would prove nothing
// about it.
enum class EShape { Scaled, Unscaled, Beyond, Rotated, Clipped, Tiled, Shaded, Minified, Opaque, Flat };

struct SShapeCase {
    const char* name;
    EShape shape;
};

const SShapeCase kShapes[] = {
    {"scaled", EShape::Scaled}, {"unscaled", EShape::Unscaled}, {"beyond", EShape::Beyond}, {"rotated", EShape::Rotated},
    {"clipped", EShape::Clipped}, {"tiled", EShape::Tiled}, {"shaded", EShape::Shaded}, {"minified", EShape::Minified},
    {"opaque", EShape::Opaque}, {"flat", EShape::Flat}};

const char* PathName(d3d9test::ESpanPath path)
{
    switch (path) {
    case d3d9test::ESpanPath::Generic:
        return "generic";
    case d3d9test::ESpanPath::Sse2:
        return "SSE2";
    case d3d9test::ESpanPath::Avx2:
        return "AVX2";
    default:
        return "auto";
    }
}

// Texels with alpha runs of 0 and 255 and soft alpha between.
std::vector<std::uint32_t> TexturePixels()
{
    std::vector<std::uint32_t> pixels(kTextureWidth * kTextureHeight);
    for (UINT y = 0; y < kTextureHeight; ++y) {
        for (UINT x = 0; x < kTextureWidth; ++x) {
            // Columns 0 to 2 are transparent and 10 to 12 opaque; EShape::Opaque relies on the
            // latter. Between them alpha varies with both coordinates: at x = 5, y = 2 it is 185 +
            // 46 = 231, and the whole texel is 0xE7872E46.
            const std::uint32_t alpha = x < 3 ? 0 : x > 9 ? 255 : (x * 37 + y * 23) & 0xFF;
            pixels[y * kTextureWidth + x] = (alpha << 24) | ((x * 19 + 40) << 16) | ((y * 23) << 8) | ((x * y * 7) & 0xFF);
        }
    }
    return pixels;
}

using SParams = std::tuple<SBlendCase, SShapeCase, DWORD /*filter*/, bool /*default alpha op*/, D3DFORMAT>;

// Render draws one complete scene from the test's parameters with a given routine set, so two
// images differ only through the routines or through texels kept between the draws.
class CSpanPaths : public CDeviceTest, public ::testing::WithParamInterface<SParams> {
protected:
    void SetUp() override
    {
        CDeviceTest::SetUp();
        CreateDevice(kWidth, kHeight);
        const D3DFORMAT format = std::get<4>(GetParam());
        // X8R8G8B8 draws to the target CreateDevice leaves bound; the other format needs a texture
        // target, whose alpha then takes part in the comparison.
        if (format != D3DFMT_X8R8G8B8)
            UseTextureTarget(kWidth, kHeight, format);
        m_texture = CreateTexture(kTextureWidth, kTextureHeight, TexturePixels());
    }

    void TearDown() override
    {
        // Still null if SetUp stopped before creating the texture.
        if (m_texture)
            m_texture->Release();
        CDeviceTest::TearDown();
    }

    // Sets the states that vary between the cases anew on each call, because DrawShape may unbind
    // the texture and the first layer turns blending off.
    SImage Render(d3d9test::ESpanPath path)
    {
        d3d9test::ForceSpanPath(path);
        const auto& [blend, shape, filter, defaultAlphaOp, format] = GetParam();
        Clear(0x80406080u);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_device->SetTexture(0, m_texture);
        m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        m_device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        const DWORD address = shape.shape == EShape::Tiled ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
        // SELECTARG1 takes the texture's alpha alone, MODULATE multiplies it by the vertex alpha.
        // An opaque texel under kColour, whose alpha is 0xC0, gives 255 with the first and 192
        // with the second.
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, defaultAlphaOp ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        // A first opaque layer gives the blending a varied target.
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        // The edges lie half a pixel outside the first and last pixel centres, which Direct3D 9
        // puts at whole coordinates, so the layer covers the target exactly. It is drawn by the
        // forced routines too.
        DrawQuad(-0.5f, -0.5f, kWidth - 0.5f, kHeight - 0.5f, 0xFF90B0D0u, 0.1f, 0.2f, 0.8f, 0.9f);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, blend.colour.source != 0);
        m_device->SetRenderState(D3DRS_SRCBLEND, blend.colour.source);
        m_device->SetRenderState(D3DRS_DESTBLEND, blend.colour.dest);
        // Stays on even where both pairs are equal, so that the alpha factors of the case are the
        // ones that count.
        m_device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
        m_device->SetRenderState(D3DRS_SRCBLENDALPHA, blend.alpha.source);
        m_device->SetRenderState(D3DRS_DESTBLENDALPHA, blend.alpha.dest);
        DrawShape(shape.shape);
        SImage image = ReadTarget();
        // The forced path is not a state of the device, so it is put back by hand for whatever
        // draws next.
        d3d9test::ForceSpanPath(d3d9test::ESpanPath::Auto);
        return image;
    }

    void DrawShape(EShape shape)
    {
        constexpr std::uint32_t kColour = 0xC0FFA060u;
        switch (shape) {
        case EShape::Scaled: // and mirrored
            DrawQuad(3.3f, 2.7f, 50.6f, 40.2f, kColour);
            DrawQuad(20.2f, 10.1f, 59.4f, 45.6f, kColour, 1.0f, 1.0f, 0.0f, 0.0f);
            break;
        case EShape::Unscaled: // one texel a pixel, at texel centres and a quarter texel off them
            // Pixel 10 lies half a pixel past the edge at 9.5 and so samples texel position 0.5, a
            // centre. The quad spans three texture widths, but this shape clamps: only its first
            // 13 x 11 pixels show the texture, the rest repeat its edges. In the next quad pixel 5
            // lies 0.75 past the edge, a quarter texel off the centre.
            DrawQuad(9.5f, 5.5f, 9.5f + 3 * kTextureWidth, 5.5f + 3 * kTextureHeight, kColour, 0, 0, 3, 3);
            DrawQuad(4.25f, 3.5f, 4.25f + kTextureWidth, 3.5f + kTextureHeight, kColour);
            break;
        case EShape::Beyond: // clamped far past the texture's edges
            DrawQuad(2.5f, 1.5f, 57.5f, 44.5f, kColour, -2.5f, -1.5f, 3.5f, 2.5f);
            break;
        case EShape::Clipped:
            // The quad passes the target on four sides, so interpolation must start inside it:
            // pixel 0 is 20.4 of 101.1 pixels in, and u there is about 0.23 instead of 0.05.
            DrawQuad(-20.4f, -15.2f, 80.7f, 60.1f, kColour, 0.05f, 0.1f, 0.95f, 0.9f);
            break;
        case EShape::Tiled:
            DrawQuad(1.5f, 0.5f, 58.5f, 45.5f, kColour, -0.7f, -0.45f, 2.3f, 1.8f);
            // One texel a pixel at texel centres, across the texture's right edge.
            DrawQuad(2.0f, 30.5f, 41.0f, 41.5f, kColour, 0.5f, 0.0f, 3.5f, 1.0f);
            break;
        case EShape::Rotated:
            DrawRotated(0, 1, kColour);
            break;
        case EShape::Minified: // two and five texels a pixel across, clamped past the edges, and rotated
            // 9 texture widths of 13 texels over 55 pixels make about 2.1 texels a pixel; the next
            // quad's 22 widths make 5.2.
            DrawQuad(2.5f, 1.5f, 57.5f, 14.5f, kColour, -3.5f, -0.2f, 5.5f, 1.3f);
            DrawQuad(2.5f, 15.5f, 57.5f, 22.5f, kColour, -10.0f, -1.5f, 12.0f, 2.5f);
            DrawRotated(-1.5f, 3.5f, kColour);
            break;
        case EShape::Opaque: // the opaque columns alone, in white, in an opaque colour and in a translucent one
            // u = 0.85 is texel position 11.05. Linear filtering there reads columns 10 and 11, so
            // even the leftmost pixels mix only texels of alpha 255.
            DrawQuad(3.5f, 2.5f, 57.5f, 16.5f, 0xFFFFFFFFu, 0.85f, 0.0f, 1.0f, 1.0f);
            DrawQuad(3.5f, 16.5f, 57.5f, 30.5f, 0xFFFFA060u, 0.85f, 0.0f, 1.0f, 1.0f);
            DrawQuad(3.5f, 30.5f, 57.5f, 44.5f, kColour, 0.85f, 0.0f, 1.0f, 1.0f);
            break;
        case EShape::Flat: // no texture: a translucent and an opaque colour, wide and narrow
            // The first layer has already been drawn with the texture, and the next Render binds
            // it again.
            m_device->SetTexture(0, nullptr);
            DrawQuad(2.5f, 1.5f, 58.5f, 30.5f, kColour);
            DrawQuad(5.5f, 31.5f, 11.5f, 44.5f, 0xFF30C0A0u);
            DrawQuad(12.5f, 31.5f, 57.5f, 44.5f, 0x40FFFFFFu);
            break;
        case EShape::Shaded: {
            // The corner alphas are 255, 128, 64 and 192, and no side is upright or level, so
            // colour and coverage change from row to row.
            const std::vector<STestVertex> v = {Vertex(2.2f, 1.6f, 0, 0, 0xFFFF0000u), Vertex(58.1f, 4.4f, 1, 0, 0x8000FF00u),
                Vertex(6.3f, 44.9f, 0, 1, 0x400000FFu), Vertex(55.7f, 42.3f, 1, 1, 0xC0FFFFFFu)};
            Draw(D3DPT_TRIANGLESTRIP, v, 2);
            break;
        }
        }
    }

    // A square turned by half a radian, its texture coordinates from low to high.
    void DrawRotated(float low, float high, std::uint32_t colour)
    {
        // The half side is 22 pixels, giving c = 19.3 and s = 10.5. The top corner lies near y =
        // -6.3 and the bottom one near 53.5, so the target's upper and lower edges cut the square.
        const float c = std::cos(0.5f) * 22.0f, s = std::sin(0.5f) * 22.0f;
        const float cx = 30.2f, cy = 23.6f;
        const std::vector<STestVertex> v = {Vertex(cx - c + s, cy - s - c, low, low, colour),
            Vertex(cx + c + s, cy + s - c, high, low, colour), Vertex(cx - c - s, cy - s + c, low, high, colour),
            Vertex(cx + c - s, cy + s + c, high, high, colour)};
        Draw(D3DPT_TRIANGLESTRIP, v, 2);
    }

    IDirect3DTexture9* m_texture = nullptr;
};

TEST_P(CSpanPaths, MatchTheGenericRoutine)
{
    const EShape shape = std::get<1>(GetParam()).shape;
    const bool exact = std::get<2>(GetParam()) == D3DTEXF_POINT || shape == EShape::Minified || shape == EShape::Opaque ||
        shape == EShape::Flat;
    const int tolerance = exact ? 0 : 1;
    const SImage expected = Render(d3d9test::ESpanPath::Generic);
    for (const d3d9test::ESpanPath path : d3d9test::ForceableSpanPaths()) {
        const SImage actual = Render(path);
        int mismatches = 0;
        for (UINT y = 0; y < kHeight; ++y) {
            // The limit of three reports stands in the inner condition: once it is reached, the
            // remaining rows end at once and the next path starts counting again.
            for (UINT x = 0; x < kWidth && mismatches < 3; ++x) {
                const auto result = WithinTolerance(actual.At(x, y), expected.At(x, y), tolerance);
                if (!result) {
                    ++mismatches;
                    ADD_FAILURE() << PathName(path) << " at (" << x << ", " << y << "): " << result.message();
                }
            }
        }
    }
}

// The second draw keeps the triangles' texels and the third blends the kept ones: both
// the pixels of the first.
TEST_P(CSpanPaths, KeptTexelsDrawTheFirstDrawsPixels)
{
    // Each path is compared with its own first draw, and exactly, even where linear sampling may
    // differ from the generic routine by 1.
    for (const d3d9test::ESpanPath path : d3d9test::ForceableSpanPaths()) {
        const SImage first = Render(path);
        for (int draw = 2; draw <= 3; ++draw) {
            const SImage again = Render(path);
            int mismatches = 0;
            for (UINT y = 0; y < kHeight; ++y) {
                for (UINT x = 0; x < kWidth && mismatches < 3; ++x) {
                    if (again.At(x, y) != first.At(x, y)) {
                        ++mismatches;
                        ADD_FAILURE() << PathName(path) << " draw " << draw << " at (" << x << ", " << y << "): " << std::hex
                                      << again.At(x, y) << " instead of " << first.At(x, y);
                    }
                }
            }
        }
    }
}

std::string CaseName(const ::testing::TestParamInfo<SParams>& info)
{
    const auto& [blend, shape, filter, defaultAlphaOp, format] = info.param;
    // A full name reads, for example, normal_scaled_linear_modulatedalpha_x8.
    return std::string(blend.name) + "_" + shape.name + (filter == D3DTEXF_POINT ? "_point" : "_linear") +
        (defaultAlphaOp ? "_texturealpha" : "_modulatedalpha") + (format == D3DFMT_X8R8G8B8 ? "_x8" : "_a8");
}

// 11 blends x 10 shapes x 2 filters x 2 alpha operations x 2 formats make 880 cases, and both
// tests run for each. CaseName must tell apart the values of all five.
INSTANTIATE_TEST_SUITE_P(Table, CSpanPaths,
    ::testing::Combine(::testing::ValuesIn(kBlends), ::testing::ValuesIn(kShapes),
        ::testing::Values(DWORD{D3DTEXF_POINT}, DWORD{D3DTEXF_LINEAR}), ::testing::Bool(),
        ::testing::Values(D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8)),
    CaseName);

} // namespace
} // namespace d3d9tests
