// A reference scene drawn through the renderer into the software device and read back
// from its back buffer.
#include "engine/graphics/Renderer.h"

#include "engine/graphics/tests/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using namespace zj::graphics;
using namespace zj::graphics::test;
using zj::misc::CVector2;

// Pixels are compared as 0xAARRGGBB with alpha included, so places nothing was drawn on must read
// back opaque, not merely dark.
constexpr uint32_t kBlack = 0xFF000000u;

// Every channel within tolerance.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance)
{
    // Takes the channels from the lowest byte up: blue, green, red, then alpha. A wrong alpha
    // therefore fails just like a wrong colour.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " against 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

// A 16 x 16 pattern where every texel differs from its neighbours.
std::vector<uint32_t> Pattern()
{
    std::vector<uint32_t> texels(16 * 16);
    // Red steps by 16 per column (7 to 247) and green by 16 per row (3 to 243), so a shift of one
    // texel or a blend of two neighbours changes a channel visibly. Blue can pass 255 and is
    // wrapped: at (15, 15) it is 105 + 195 = 300, which becomes 44.
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x)
            texels[y * 16 + x] = 0xFF000000u | (x * 16 + 7) << 16 | (y * 16 + 3) << 8 | ((x * 7 + y * 13) & 0xFF);
    }
    return texels;
}

// The 1024 x 768 design in a 1280 x 768 window: bars of 128 pixels on both sides.
class ReferenceScene : public CRendererTest {
protected:
    // Leaves the frame open, so test bodies can draw at once and have to close it through Finish.
    // If BeginFrame fails, the fatal assertion keeps the body from running.
    void SetUp() override
    {
        StartWindowed(1280, 768, 1024, 768);
        ASSERT_TRUE(m_renderer.BeginFrame());
    }

    // Changes the batch's wanted state for stage 0, so it has to come before the draw that is
    // meant to be sampled this way.
    void UsePointSampling()
    {
        m_renderer.GetBatch().SetWantedStageSlot(0, 16, 1);
        m_renderer.GetBatch().SetWantedStageSlot(0, 17, 1);
    }

    // The frame is ended before the read, so that the image holds everything the test drew. It is
    // the last drawing step of a test.
    zj::graphics::test::CImage Finish()
    {
        m_renderer.EndFrame();
        return ReadBackBuffer();
    }

    // (1280 - 1024) / 2. The heights are equal and the scale is 1, so design point (x, y) is
    // window pixel (x + 128, y).
    static constexpr uint32_t kBar = 128;
};

TEST_F(ReferenceScene, DesignIsLetterboxedBetweenBlackBars)
{
    const CVector2 design[4] = {{0, 0}, {1024, 0}, {1024, 768}, {0, 768}};
    m_renderer.FillQuad(design, Rgba(200, 0, 0, 255));
    const zj::graphics::test::CImage image = Finish();
    ASSERT_EQ(image.width, 1280u);
    // Top, middle and last row. The columns are the pixels on either side of both seams: 127 and
    // 128 on the left, 1151 and 1152 on the right, so an offset wrong by one pixel fails.
    for (uint32_t y : {0u, 384u, 767u}) {
        EXPECT_EQ(image.At(kBar - 1, y), kBlack);
        EXPECT_EQ(image.At(kBar, y), 0xFFC80000u);
        EXPECT_EQ(image.At(kBar + 1023, y), 0xFFC80000u);
        EXPECT_EQ(image.At(kBar + 1024, y), kBlack);
    }
}

TEST_F(ReferenceScene, ColouredQuadsBlendNormallyAndAdditively)
{
    const CVector2 left[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // Overlaps the first quad from x = 50 to 100, which gives three zones to sample: red alone at
    // 25, both at 75, and blue over black at 125.
    const CVector2 middle[4] = {{50, 0}, {150, 0}, {150, 100}, {50, 100}};
    m_renderer.FillQuad(left, Rgba(255, 0, 0, 255));
    m_renderer.FillQuad(middle, Rgba(0, 0, 255, 128));
    // Affects the draws that follow; the two quads above keep normal blending.
    m_renderer.SetBlendMode(BlendAdditive);
    const CVector2 lower[4] = {{0, 200}, {100, 200}, {100, 300}, {0, 300}};
    m_renderer.FillQuad(lower, Rgba(0, 100, 0, 255));
    m_renderer.FillQuad(lower, Rgba(0, 100, 0, 128));
    const zj::graphics::test::CImage image = Finish();
    // Tolerance 1 per channel for the blend's rounding.
    EXPECT_TRUE(Near(image.At(kBar + 25, 50), 0xFFFF0000u, 0));
    // Source alpha 128 leaves 127/255 of the red, 0x7F, and adds 128 of blue, 0x80.
    EXPECT_TRUE(Near(image.At(kBar + 75, 50), 0xFF7F0080u, 1));
    EXPECT_TRUE(Near(image.At(kBar + 125, 50), 0xFF000080u, 1));
    // The first additive quad brings green to 100 and the second adds 100 * 128 / 255, about 50.
    // The sum is 150, or 0x96; normal blending would have stayed at 100.
    EXPECT_TRUE(Near(image.At(kBar + 50, 250), 0xFF009600u, 1));
}

struct SamplingCase {
    const char* name;
    bool point;
};

// Runs the same body with both filters, and both must give identical pixels.
class OneToOne : public ReferenceScene, public ::testing::WithParamInterface<SamplingCase> {};

// Linear filtering is the demanding case. It returns a texel unchanged only when the pixel is
// sampled at the texel's exact centre; half a texel off would mix neighbours and break the exact
// comparison.
TEST_P(OneToOne, TexturedQuadReproducesItsTexture)
{
    const std::vector<uint32_t> texels = Pattern();
    auto texture = MakeTexture(16, 16, texels);
    if (GetParam().point)
        UsePointSampling();
    // The all-zero source rectangle stands for the whole texture: all 16 x 16 texels are expected
    // back at their own size.
    m_renderer.DrawImage(texture->get(), {200, 100, 16, 16}, {0, 0, 0, 0}, Rgba(255, 255, 255, 255));
    const zj::graphics::test::CImage image = Finish();
    // Exact: tolerance 0.
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x)
            ASSERT_EQ(image.At(kBar + 200 + x, 100 + y), texels[y * 16 + x]) << x << ", " << y;
    }
    // One pixel beyond the left, right and bottom edges, which catches a quad that covers an extra
    // column or row.
    EXPECT_EQ(image.At(kBar + 199, 100), kBlack);
    EXPECT_EQ(image.At(kBar + 216, 115), kBlack);
    EXPECT_EQ(image.At(kBar + 200, 116), kBlack);
}

// The lambda turns the case name into the test's suffix, so names must be unique and made of
// characters the test framework accepts.
INSTANTIATE_TEST_SUITE_P(Filters, OneToOne, ::testing::Values(SamplingCase{"Point", true}, SamplingCase{"Linear", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReferenceScene, NineSliceKeepsCornersAndRepeatsEdgesAndMiddle)
{
    // Nine 2 x 2 blocks of their own colour.
    const uint32_t blocks[9] = {0xFF110000u, 0xFF220000u, 0xFF330000u, 0xFF004400u, 0xFF005500u, 0xFF006600u,
        0xFF000077u, 0xFF000088u, 0xFF000099u};
    std::vector<uint32_t> texels(36);
    // Integer division maps each 2 x 2 group of texels to one block: texel (3, 4) gives 2 * 3 + 1,
    // block 7.
    for (uint32_t y = 0; y < 6; ++y) {
        for (uint32_t x = 0; x < 6; ++x)
            texels[y * 6 + x] = blocks[(y / 2) * 3 + x / 2];
    }
    auto texture = MakeTexture(6, 6, texels);
    // Linear filtering would mix colours where blocks meet, and the exact comparison below would
    // fail there.
    UsePointSampling();
    m_renderer.DrawImageTiled(texture->get(), {10, 20, 11, 8}, {0, 0, 6, 6}, Rgba(255, 255, 255, 255));
    const zj::graphics::test::CImage image = Finish();
    // Columns: corner 2, three middles of 2, a partial of 1 (the middle block's first
    // column), corner 2. Rows: corner 2, two middles of 2, corner 2.
    const int columnBlock[11] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2};
    const int rowBlock[8] = {0, 0, 1, 1, 1, 1, 2, 2};
    // Non-fatal checks, so a wrong layout reports all its differing pixels. Pixel (9, 7), for
    // example, lies in column block 2 and row block 2 and must show blocks[8].
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 11; ++x)
            EXPECT_EQ(image.At(kBar + 10 + x, 20 + y), blocks[rowBlock[y] * 3 + columnBlock[x]]) << x << ", " << y;
    }
    EXPECT_EQ(image.At(kBar + 21, 20), kBlack);
}

TEST_F(ReferenceScene, RotatedClipRegionCutsItsOutline)
{
    // A square of side 200 turned by 45 degrees around (500, 400): a diamond of radius 141.4.
    const float r = 100 * std::sqrt(2.0f);
    // Top, right, bottom, left: the same turning direction as the upright rectangles in these
    // tests.
    const CVector2 diamond[4] = {{500, 400 - r}, {500 + r, 400}, {500, 400 + r}, {500 - r, 400}};
    m_renderer.ClipToRect(diamond);
    // The fill covers the whole design, so the clip region alone decides where white ends.
    const CVector2 design[4] = {{0, 0}, {1024, 0}, {1024, 768}, {0, 768}};
    m_renderer.FillQuad(design, Rgba(255, 255, 255, 255));
    const zj::graphics::test::CImage image = Finish();
    // Pixels more than a pixel away from the outline are fully inside or outside.
    for (uint32_t y = 200; y < 600; y += 3) {
        for (uint32_t x = 300; x < 700; x += 3) {
            // The diamond's outline is exactly where |dx| + |dy| equals r, about 141.4. Pixel
            // (501, 299) gives 1 + 101 = 102 and must be white; (300, 200) gives 300 and must be
            // black. A margin of 1.5 in this sum is about 1.06 pixels at right angles to the edge,
            // and pixels within it are not checked.
            const float distance = std::fabs(static_cast<float>(x) - 500) + std::fabs(static_cast<float>(y) - 400);
            const uint32_t pixel = image.At(kBar + x, y);
            if (distance < r - 1.5f) {
                ASSERT_EQ(pixel, 0xFFFFFFFFu) << x << ", " << y;
            } else if (distance > r + 1.5f) {
                ASSERT_EQ(pixel, kBlack) << x << ", " << y;
            }
        }
    }
}

TEST_F(ReferenceScene, TexScaleShaderDrawsWithItsProgram)
{
    auto shader = std::make_shared<CTestShader>(d3d9tests::kPixelTag, true);
    shader->SetUsesTexScale(true);
    auto texture = MakeTexture(64, 32, std::vector<uint32_t>(64 * 32, 0xFFFFFFFFu));
    m_renderer.SetShader(shader);
    m_renderer.DrawImage(texture->get(), {0, 0, 10, 10}, {0, 0, 0, 0}, Rgba(255, 255, 255, 255));
    // One over the texture's width and height: 1/64 and 1/32. It is read before the next draw,
    // while this draw's value is still the last one.
    EXPECT_EQ(shader->lastConstant, "tex_scale=0.015625,0.03125");
    EXPECT_GE(shader->GetConstantUpdates(), 1u);
    // Without a shader the second image must show the plain white texture, which proves that the
    // program does not stick to later draws.
    m_renderer.SetShader(nullptr);
    m_renderer.DrawImage(texture->get(), {20, 0, 10, 10}, {0, 0, 0, 0}, Rgba(255, 255, 255, 255));
    const zj::graphics::test::CImage image = Finish();
    // The program shows c0 = (1/64, 1/32) as red 4 and green 8; without it the texture draws.
    EXPECT_TRUE(Near(image.At(kBar + 5, 5), 0xFF040800u, 1));
    EXPECT_EQ(image.At(kBar + 25, 5), 0xFFFFFFFFu);
}

TEST_F(ReferenceScene, RenderTargetTakesTheDrawingAndIsDrawnWithAfterwards)
{
    CTestTexture target(m_graphics, 32, 32, {}, nullptr, CSurface::kFlagRenderTarget);
    CTestTexture plain(m_graphics, 4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    m_renderer.SetRenderTarget(target.surface());
    EXPECT_EQ(m_renderer.GetRenderTarget(), target.surface());
    // Guards the next comparison, which would also pass if both pointers were null.
    ASSERT_NE(target.surface()->PeekTexture(), nullptr);
    EXPECT_EQ(m_renderer.GetBatch().GetWantedRenderTarget(), target.surface()->PeekTexture());
    // A surface without the render-target bit is remembered but leaves the target.
    m_renderer.SetRenderTarget(plain.surface());
    EXPECT_EQ(m_renderer.GetRenderTarget(), plain.surface());
    // The 32 x 32 target is therefore still what the Clear and FillQuad below draw on.
    EXPECT_EQ(m_renderer.GetBatch().GetWantedRenderTarget(), target.surface()->PeekTexture());

    // Window pixels: the letterbox offset applies inside the target too, so draw at -128.
    m_renderer.Clear(Rgba(0, 0, 0, 255));
    // With the offset of 128 this covers target columns 0 to 15, so the left half turns green and
    // the right half keeps the cleared black.
    const CVector2 quad[4] = {{-128, 0}, {-112, 0}, {-112, 32}, {-128, 32}};
    m_renderer.FillQuad(quad, Rgba(0, 255, 0, 255));
    // The target has to be unbound before it is drawn with, because Direct3D 9 does not support
    // sampling a texture while rendering into it.
    m_renderer.SetRenderTarget(nullptr);
    EXPECT_EQ(m_renderer.GetBatch().GetWantedRenderTarget(), nullptr);
    m_renderer.DrawImage(target.get(), {300, 300, 32, 32}, {0, 0, 0, 0}, Rgba(255, 255, 255, 255));
    const zj::graphics::test::CImage image = Finish();
    // Drawn at its own size from x = 300: column 5 falls in the green half and column 25 in the
    // black one.
    EXPECT_EQ(image.At(kBar + 305, 310), 0xFF00FF00u);
    EXPECT_EQ(image.At(kBar + 325, 310), kBlack);
    // The back buffer itself was not drawn on at the target's place.
    EXPECT_EQ(image.At(5, 10), kBlack);
}

TEST_F(ReferenceScene, TextureSlotOneGoesWithEveryPrimitiveToTheSecondStage)
{
    CTestTexture mask(m_graphics, 4, 4, std::vector<uint32_t>(16, 0x80FFFFFFu));
    // Here the name image is a texture, not the picture read back as in the other tests.
    CTestTexture image(m_graphics, 4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    m_renderer.SetTextureSlot(mask.get(), 1);
    m_renderer.SetTextureSlot(image.get(), 0);
    m_renderer.SetTextureSlot(image.get(), 2); // ignored
    // The state stack holds surfaces, while the batch checks below compare the device textures
    // behind them.
    EXPECT_EQ(m_renderer.GetStateStack().GetTextureSlots().slot0, image.surface());
    EXPECT_EQ(m_renderer.GetStateStack().GetTextureSlots().slot1, mask.surface());
    const CVector2 quad[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    m_renderer.FillQuad(quad, Rgba(255, 0, 0, 255));
    // An untextured fill leaves stage 0 empty even though slot 0 is set, while the mask in slot 1
    // still goes along.
    EXPECT_EQ(m_renderer.GetBatch().GetWantedTexture(0), nullptr);
    EXPECT_EQ(m_renderer.GetBatch().GetWantedTexture(1), mask.surface()->PeekTexture());
    m_renderer.DrawImage(image.get(), {10, 0, 4, 4}, {0, 0, 0, 0}, Rgba(255, 255, 255, 255));
    EXPECT_EQ(m_renderer.GetBatch().GetWantedTexture(0), image.surface()->PeekTexture());
    EXPECT_EQ(m_renderer.GetBatch().GetWantedTexture(1), mask.surface()->PeekTexture());
    m_renderer.ResetState();
    EXPECT_EQ(m_renderer.GetBatch().GetWantedTexture(1), nullptr);
    EXPECT_FALSE(m_renderer.GetBatch().GetWantedShader());
    EXPECT_EQ(m_renderer.GetStateStack().GetTextureSlots().slot1, nullptr);
    // No pixels are compared; this closes the frame opened in SetUp.
    Finish();
}

TEST_F(ReferenceScene, UntexturedDrawsUseTheSimpleShaderAndTexturedOnesTheCurrent)
{
    auto simple = std::make_shared<CTestShader>(d3d9tests::kPixelTag, true);
    auto textured = std::make_shared<CTestShader>(d3d9tests::kPixelTag, true);
    // Set after the frame has begun and still used by the next fill, so the simple shader does not
    // have to be known at frame start.
    m_shaders.simple = simple;
    m_renderer.SetShader(textured);
    auto texture = MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    const CVector2 quad[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    m_renderer.FillQuad(quad, Rgba(255, 0, 0, 255));
    EXPECT_EQ(m_renderer.GetBatch().GetWantedShader(), simple);
    m_renderer.DrawImage(texture->get(), {10, 0, 4, 4}, {0, 0, 0, 0}, Rgba(255, 255, 255, 255));
    // The fill with the simple shader did not replace the current shader: the image gets it
    // without another SetShader.
    EXPECT_EQ(m_renderer.GetBatch().GetWantedShader(), textured);
    // With the switch off, untextured draws take the current shader too.
    m_renderer.SetSimpleShaderForUntextured(false);
    m_renderer.FillQuad(quad, Rgba(255, 0, 0, 255));
    EXPECT_EQ(m_renderer.GetBatch().GetWantedShader(), textured);
    EXPECT_GT(textured->restores, 0);
    Finish();
}

using FrameStart = CRendererTest;

// Uses the plain fixture because the default shader must be in place before BeginFrame, and
// ReferenceScene has already begun its frame in SetUp.
TEST_F(FrameStart, DefaultTexturedShaderBecomesTheCurrentOne)
{
    m_shaders.textured = std::make_shared<CTestShader>(d3d9tests::kPixelTag, true);
    StartWindowed(32, 32, 32, 32);
    ASSERT_TRUE(m_renderer.BeginFrame());
    EXPECT_EQ(m_renderer.GetStateStack().PeekShader(), m_shaders.textured);
    m_renderer.EndFrame();
}

} // namespace
