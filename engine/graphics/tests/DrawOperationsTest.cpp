/*
 * Makes drawing calls on the renderer inside one open frame and checks the position, texture
 * coordinates and colour of the vertices that result. The fixture switches on the batch's capture
 * and begins the frame, a test draws, and Drawn flushes the batch and parses the captured log
 * lines back into numbers. The log grows for the whole frame, so a second Drawn returns the
 * earlier vertices too. A rectangle gives two triangles, with its top left corner at index 0 and
 * its bottom right at index 5. Image and line positions come out half a pixel less than the
 * coordinates passed in.
 */
#include "engine/graphics/Renderer.h"

#include "engine/core/GlobalKeys.h"
#include "engine/graphics/tests/GraphicsTestSupport.h"
#include "engine/res/AnimImageAssetDesc.h"
#include "engine/res/KeyStringValue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace zj::graphics;
using namespace zj::graphics::test;
using zj::misc::CVector2;

// One vertex as the captured frame's render log shows it.
struct CLoggedVertex {
    // Set when the log line carries the '>' mark; DrawRect's test relies on it to see where each
    // line starts.
    bool first;
    float x;
    float y;
    float u;
    float v;
    // The log prints alpha first while Rgba takes it last, so Rgba(10, 20, 30, 40) is read back as
    // a=40 r=10 g=20 b=30.
    int a;
    int r;
    int g;
    int b;
};

// Records the vertices of everything drawn in one frame of a 200 x 200 window.
class DrawOperations : public CRendererTest {
protected:
    void SetUp() override
    {
        StartWindowed(200, 200, 200, 200);
        // Capture goes on before the frame begins, so the log covers the frame from its first
        // draw.
        m_renderer.GetBatch().SetCaptureStatistics(true);
        // A fatal failure here makes GoogleTest skip the test body, so no test draws outside a
        // frame.
        ASSERT_TRUE(m_renderer.BeginFrame());
    }

    void TearDown() override { m_renderer.EndFrame(); }

    // Returns all vertices logged since the frame began, in drawing order. A test that draws in
    // several steps must subtract what an earlier call already returned.
    std::vector<CLoggedVertex> Drawn()
    {
        // Draws may still wait in the batch; without the flush they would be missing from the log.
        m_renderer.Flush();
        std::vector<CLoggedVertex> vertices;
        for (const std::string& line : CapturedVertexLines(m_renderer)) {
            CLoggedVertex v{};
            // Column 4 holds the mark and the fields start at column 5. The format has no leading
            // space, so "x=" must stand exactly there.
            v.first = line[4] == '>';
            // sscanf returns the number of fields converted, so anything but 8 means the log's
            // format differs. The check is not fatal: the vertex is still added, with zeros in the
            // fields that were not read.
            EXPECT_EQ(std::sscanf(line.c_str() + 5, "x=%f y=%f u=%f v=%f a=%d r=%d g=%d b=%d", &v.x, &v.y, &v.u, &v.v, &v.a,
                          &v.r, &v.g, &v.b),
                8)
                << line;
            vertices.push_back(v);
        }
        return vertices;
    }

    std::unique_ptr<CTestTexture> White(uint16_t width, uint16_t height, zj::res::CImageAssetDesc* desc = nullptr)
    {
        // The cast comes before the multiplication because two uint16_t values are promoted to
        // int, which 65535 x 65535 would overflow.
        return MakeTexture(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0xFFFFFFFFu), desc);
    }

    // Describes an image that fills only part of its surface: the logical size is the part shown,
    // and (x, y) is where it starts on the surface.
    static zj::res::CImageAssetDesc* ImageDesc(uint16_t width, uint16_t height, uint16_t logicalWidth,
        uint16_t logicalHeight, int16_t x, int16_t y)
    {
        auto* desc = new zj::res::CImageAssetDesc(zj::core::kAssetKindImage, zj::res::EmptyKey(), nullptr);
        desc->SetImageSize({width, height});
        desc->SetLogicalSize({logicalWidth, logicalHeight});
        desc->SetLogicalPos({x, y});
        return desc;
    }
};

// One pairing of the colour passed to the call with the renderer's current colour. When draws is
// false the expected components are not looked at.
struct ColorCase {
    const char* name;
    bool image;
    CColor argument;
    CColor current;
    bool draws;
    int a;
    int r;
    int g;
    int b;
};

class VertexColour : public DrawOperations, public ::testing::WithParamInterface<ColorCase> {};

// Each component should be argument x current / 255 with the fraction dropped, and an alpha of
// zero in either colour should suppress the draw altogether. The image flag runs the same rule
// through DrawImage or FillQuad.
TEST_P(VertexColour, FollowsTheColourRule)
{
    const ColorCase& c = GetParam();
    m_renderer.SetColor(c.current);
    auto texture = White(4, 4);
    if (c.image) {
        m_renderer.DrawImage(texture->get(), {0, 0, 4, 4}, {0, 0, 0, 0}, c.argument);
    } else {
        const CVector2 quad[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
        m_renderer.FillQuad(quad, c.argument);
    }
    const std::vector<CLoggedVertex> drawn = Drawn();
    if (!c.draws) {
        EXPECT_TRUE(drawn.empty());
        return;
    }
    // Fatal on purpose: the lines below index into the vector and must not run when it is empty.
    ASSERT_EQ(drawn.size(), 6u);
    EXPECT_EQ(drawn[0].a, c.a);
    EXPECT_EQ(drawn[0].r, c.r);
    EXPECT_EQ(drawn[0].g, c.g);
    EXPECT_EQ(drawn[0].b, c.b);
}

// For ProductsAreTruncated, 128 x 128 / 255 = 64.25 gives 64, 64 x 128 / 255 = 32.1 gives 32, and
// alpha stays 200. For the 254 case, 254 x 254 / 255 = 253.004 gives 253; dividing by 256 instead
// would give 252.
INSTANTIATE_TEST_SUITE_P(Cases, VertexColour,
    ::testing::Values(ColorCase{"ImageArgumentAlphaZero", true, Rgba(255, 255, 255, 0), Rgba(255, 255, 255, 255), false, 0, 0, 0, 0},
        ColorCase{"ImageCurrentAlphaZero", true, Rgba(255, 255, 255, 255), Rgba(255, 255, 255, 0), false, 0, 0, 0, 0},
        ColorCase{"QuadArgumentAlphaZero", false, Rgba(255, 0, 0, 0), Rgba(255, 255, 255, 255), false, 0, 0, 0, 0},
        ColorCase{"QuadCurrentAlphaZero", false, Rgba(255, 0, 0, 255), Rgba(255, 255, 255, 0), false, 0, 0, 0, 0},
        ColorCase{"WhiteArgumentPassesTheCurrentColour", true, Rgba(255, 255, 255, 255), Rgba(10, 20, 30, 40), true, 40,
            10, 20, 30},
        ColorCase{"ProductsAreTruncated", true, Rgba(128, 64, 255, 200), Rgba(128, 128, 100, 255), true, 200, 64, 32, 100},
        ColorCase{"NearlyWholeProductTruncatesDown", false, Rgba(254, 254, 254, 254), Rgba(254, 254, 254, 254), true, 253,
            253, 253, 253},
        ColorCase{"ComponentsAboveTheRangeAreClamped", false, Rgba(400, 255, 255, 255), Rgba(255, 255, 255, 255), true,
            255, 255, 255, 255}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawOperations, NullTextureDrawsNothing)
{
    m_renderer.DrawImage(nullptr, {0, 0, 4, 4}, {0, 0, 0, 0}, Rgba(255, 255, 255, 255));
    EXPECT_TRUE(Drawn().empty());
}

struct TexelCase {
    const char* name;
    // Holds x, y, width and height, unlike uv below, which holds the four edges: {4, 0, 4, 8} ends
    // at 4 + 4 = 8, which is u = 1.
    CTexelRect texels;
    zj::res::CTexRect uv;
};

class TexelRectangle : public DrawOperations, public ::testing::WithParamInterface<TexelCase> {};

// An 8 x 8 surface whose image is its middle 4 x 4.
TEST_P(TexelRectangle, GivesTheTextureCoordinates)
{
    // The image covers texels 2 to 6 of 8, so drawing it whole gives coordinates from 2 / 8 = 0.25
    // to 6 / 8 = 0.75.
    auto texture = White(8, 8, ImageDesc(8, 8, 4, 4, 2, 2));
    m_renderer.DrawImage(texture->get(), {0, 0, 4, 4}, GetParam().texels, Rgba(255, 255, 255, 255));
    const std::vector<CLoggedVertex> drawn = Drawn();
    ASSERT_EQ(drawn.size(), 6u);
    EXPECT_FLOAT_EQ(drawn[0].u, GetParam().uv.left);
    EXPECT_FLOAT_EQ(drawn[0].v, GetParam().uv.top);
    EXPECT_FLOAT_EQ(drawn[5].u, GetParam().uv.right);
    EXPECT_FLOAT_EQ(drawn[5].v, GetParam().uv.bottom);
}

// A zero in either width or height selects the whole image and the other numbers are ignored, even
// the start of (1, 1) in the second case.
INSTANTIATE_TEST_SUITE_P(Cases, TexelRectangle,
    ::testing::Values(TexelCase{"WidthZeroDrawsTheWholeImage", {0, 0, 0, 5}, {0.25f, 0.25f, 0.75f, 0.75f}},
        TexelCase{"HeightZeroDrawsTheWholeImage", {1, 1, 5, 0}, {0.25f, 0.25f, 0.75f, 0.75f}},
        // Relative to the surface's 8 x 8, not to the image's logical 4 x 4.
        TexelCase{"RelativeToTheSurfaceSize", {4, 0, 4, 8}, {0.5f, 0, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawOperations, SurfaceWithoutDeviceTextureDrawsNothing)
{
    auto texture = White(4, 4);
    // Armed after the texture object is built and still in time, because the device texture is
    // created when the surface is first drawn. Only one call fails, which lets the second draw
    // succeed.
    platform::d3d9test::FailNextCalls(platform::d3d9test::ECall::CreateTexture, 1, platform::E_OUTOFMEMORY);
    m_renderer.DrawImage(texture->get(), {0, 0, 4, 4}, {0, 0, 0, 0}, Rgba(255, 255, 255, 255));
    EXPECT_TRUE(Drawn().empty());
    // The next use tries again.
    m_renderer.DrawImage(texture->get(), {0, 0, 4, 4}, {0, 0, 0, 0}, Rgba(255, 255, 255, 255));
    // Counts the whole frame, so 6 also shows that the failed draw left no vertices behind.
    EXPECT_EQ(Drawn().size(), 6u);
}

struct SliceCase {
    const char* name;
    float width;
    float height;
    size_t cells;
};

class NineSlice : public DrawOperations, public ::testing::WithParamInterface<SliceCase> {};

// A 30 x 30 source is cut into 10-pixel thirds. Corners keep their size, and the middle is
// repeated to fill the space between them instead of being stretched.
TEST_P(NineSlice, CutsTheDestinationIntoCells)
{
    auto texture = White(30, 30);
    m_renderer.DrawImageTiled(texture->get(), {0, 0, GetParam().width, GetParam().height}, {0, 0, 30, 30},
        Rgba(255, 255, 255, 255));
    EXPECT_EQ(Drawn().size(), GetParam().cells * 6);
}

// Width 100 leaves 80 between the corners: 8 middles plus 2 corners make 10 columns, and height 50
// makes 3 + 2 = 5 rows. Width 105 leaves 85, so a 5-pixel cell is added; at 100.5 the remaining
// half pixel is below one unit and is dropped. A 20 x 40 destination is drawn once although only
// its width is below the source's.
INSTANTIATE_TEST_SUITE_P(Cases, NineSlice,
    ::testing::Values(SliceCase{"EightByThreeMiddleCells", 100, 50, 10 * 5}, SliceCase{"PartialColumn", 105, 50, 11 * 5},
        SliceCase{"SmallerThanTheSourceDrawsOnce", 20, 40, 1}, SliceCase{"EqualToTheSourceDrawsOnce", 30, 30, 1},
        SliceCase{"PartialBelowOneUnitIsLeftOut", 100.5f, 50, 10 * 5}),
    [](const auto& info) { return std::string(info.param.name); });

// Cells wholly outside the window or the clip are never built: a huge nine-slice of tiny
// cells costs what its visible cells cost, and draws exactly what a smaller one covering
// the same part of the window draws.
class NineSliceOutsideTheWindow : public DrawOperations, public ::testing::WithParamInterface<float> {
protected:
    // Draws a 400 x 400 nine-slice and then the huge one from the same corner under the current
    // clip and transform, and compares them vertex by vertex. The smaller one ends at 375, past
    // the window's 200, so its right and bottom border cells stay out of sight and cannot differ
    // from the huge one's middles.
    void ExpectSameAsASmallerOne(const CTestTexture& texture, const char* where)
    {
        const CColor white = Rgba(255, 255, 255, 255);
        const size_t before = Drawn().size(); // the frame's vertices so far
        m_renderer.DrawImageTiled(texture.get(), {-25, -25, 400, 400}, {0, 0, 30, 30}, white);
        std::vector<CLoggedVertex> reference = Drawn();
        reference.erase(reference.begin(), reference.begin() + static_cast<std::ptrdiff_t>(before));
        m_renderer.DrawImageTiled(texture.get(), {-25, -25, GetParam(), GetParam()}, {0, 0, 30, 30}, white);
        std::vector<CLoggedVertex> huge = Drawn();
        // The log now holds the earlier vertices, the reference and the huge draw, in that order;
        // only the last part is kept.
        huge.erase(huge.begin(), huge.begin() + static_cast<std::ptrdiff_t>(before + reference.size()));
        // Two empty results would compare equal, so an empty reference must fail.
        ASSERT_FALSE(reference.empty()) << where;
        ASSERT_EQ(huge.size(), reference.size()) << where;
        for (size_t i = 0; i < huge.size(); ++i) {
            // Exact comparison is intended: cell positions must not drift with the size of the
            // destination.
            EXPECT_EQ(huge[i].x, reference[i].x) << where << " " << i;
            EXPECT_EQ(huge[i].y, reference[i].y) << where << " " << i;
            EXPECT_EQ(huge[i].u, reference[i].u) << where << " " << i;
            EXPECT_EQ(huge[i].v, reference[i].v) << where << " " << i;
        }
    }
};

TEST_P(NineSliceOutsideTheWindow, BuildsOnlyTheCellsThatCanBeSeen)
{
    auto texture = White(30, 30);
    // 10-pixel cells from -5 to 205 reach into the 200 x 200 window.
    m_renderer.DrawImageTiled(texture->get(), {-25, -25, GetParam(), GetParam()}, {0, 0, 30, 30},
        Rgba(255, 255, 255, 255));
    // Cell edges lie at -25, -15, -5 and so on. The cells that touch 0 to 200 run from -5 to 205,
    // which is 210 / 10 = 21 each way, whatever the full size is.
    EXPECT_EQ(Drawn().size(), 21u * 21u * 6u);
    ExpectSameAsASmallerOne(*texture, "window");

    // Cell edges near the clip are at 45, 55, 65 and 75, so its borders at 50 and 69 cut through
    // cells, and those must still be drawn.
    const CVector2 clip[4] = {{50, 50}, {69, 50}, {69, 69}, {50, 69}};
    m_renderer.PushState();
    m_renderer.ClipToRect(clip);
    ExpectSameAsASmallerOne(*texture, "clip");
    // Restores the unclipped state; otherwise the turned case below would be clipped as well.
    m_renderer.PopState();

    // Turned by a quarter, the cells that reach the window are still all drawn.
    m_renderer.PushState();
    zj::misc::CMatrix3 turn;
    // Under a quarter turn the destination's columns run along the window's rows, so choosing
    // visible cells by untransformed x and y would pick the wrong ones. The turn is about the
    // origin, hence the shift by the window's width.
    zj::misc::CMatrix3::MakeRotation(turn, 1.5707964f);
    zj::misc::CMatrix3 shift;
    shift.MakeTranslation(200, 0);
    turn.MultiplyInPlace(shift);
    m_renderer.MultiplyTransform(turn);
    ExpectSameAsASmallerOne(*texture, "turned");
    m_renderer.PopState();
}

// 4000 pixels, the 3000 x 3000 cells of a fuzzed layout, and the most tiles a layout
// holds (65535 a side, billions of cells).
INSTANTIATE_TEST_SUITE_P(Sizes, NineSliceOutsideTheWindow, ::testing::Values(4000.0f, 30000.0f, 655370.0f));

TEST_F(DrawOperations, PartialNineSliceCellShowsTheFirstPartOfTheMiddleColumn)
{
    auto texture = White(30, 30);
    m_renderer.DrawImageTiled(texture->get(), {0, 0, 105, 50}, {0, 0, 30, 30}, Rgba(255, 255, 255, 255));
    const std::vector<CLoggedVertex> drawn = Drawn();
    // 11 columns by 5 rows. Cells are logged row by row, so the top row's partial cell is number 9
    // and its right corner number 10.
    ASSERT_EQ(drawn.size(), 55u * 6);
    // The top row: left corner, 8 middles, the partial cell (90 to 95), the right corner.
    const CLoggedVertex* partial = &drawn[9 * 6];
    // The 5-pixel cell shows the first half of the middle third at its natural scale: texels 10 to
    // 15 of 30, u from 1/3 to 0.5. Squeezing the whole third into it would end at 2/3.
    EXPECT_FLOAT_EQ(partial[0].x, 89.5f);
    EXPECT_FLOAT_EQ(partial[5].x, 94.5f);
    EXPECT_NEAR(partial[0].u, 1.0f / 3, 0.005f);
    EXPECT_NEAR(partial[5].u, 0.5f, 0.005f);
    const CLoggedVertex* right = &drawn[10 * 6];
    // The right corner follows directly at 95 and keeps its full 10 pixels, showing texels 20 to
    // 30.
    EXPECT_FLOAT_EQ(right[0].x, 94.5f);
    EXPECT_FLOAT_EQ(right[5].x, 104.5f);
    EXPECT_NEAR(right[0].u, 2.0f / 3, 0.005f);
    EXPECT_NEAR(right[5].u, 1.0f, 0.005f);
}

TEST_F(DrawOperations, DegenerateImageRectangleDrawsNoNineSlice)
{
    // A package record whose image rectangle has no width.
    zj::res::CImageAssetDesc source(zj::core::kAssetKindImage, zj::res::EmptyKey(), nullptr);
    source.SetImageSize({30, 30});
    source.Finalize();
    std::vector<uint8_t> record = source.EncodeRecord();
    const float left = 0;
    // The offset depends on the layout that EncodeRecord writes, so a change to the record's
    // layout must be followed here.
    std::memcpy(&record[560], &left, sizeof left); // right := left
    auto* damaged = new zj::res::CImageAssetDesc(zj::core::kAssetKindImage, zj::res::EmptyKey(), nullptr);
    std::string fault;
    // Decoding accepts the zero-width rectangle, so it is the drawing code that has to cope with
    // it.
    ASSERT_TRUE(damaged->DecodeRecord(record.data(), record.size(), &fault)) << fault;
    {
        // The inner block ends the texture's life before the descriptor it was given is disposed
        // of below.
        auto texture = White(30, 30, damaged);
        m_renderer.DrawImageTiledUV(texture->get(), {0, 0, 100, 50}, {0, 0, 1, 1}, Rgba(255, 255, 255, 255));
        EXPECT_TRUE(Drawn().empty());
    }
    zj::res::DisposeDecodedDesc(damaged);
}

// Differs from DrawImage, where a zero width means the whole image: here the source has no width
// to cut into thirds, and nothing is drawn.
TEST_F(DrawOperations, NineSliceOfAnEmptyTexelRectangleDrawsNothing)
{
    auto texture = White(30, 30);
    m_renderer.DrawImageTiled(texture->get(), {0, 0, 100, 50}, {0, 0, 0, 30}, Rgba(255, 255, 255, 255));
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(DrawOperations, FillQuadIsClampedToTheWindow)
{
    const CVector2 quad[4] = {{-50, -50}, {300, -50}, {300, 300}, {-50, 300}};
    m_renderer.FillQuad(quad, Rgba(255, 0, 0, 255));
    const std::vector<CLoggedVertex> drawn = Drawn();
    ASSERT_EQ(drawn.size(), 6u);
    for (const CLoggedVertex& v : drawn) {
        // Clamped corners land exactly on the window's edges, without the half-pixel shift that
        // images show.
        EXPECT_TRUE(v.x == 0 || v.x == 200) << v.x;
        EXPECT_TRUE(v.y == 0 || v.y == 200) << v.y;
    }
}

TEST_F(DrawOperations, DrawRectDrawsItsFourLinesInOrder)
{
    m_renderer.DrawRect({10, 20, 30, 40}, Rgba(255, 255, 255, 255));
    const std::vector<CLoggedVertex> drawn = Drawn();
    ASSERT_EQ(drawn.size(), 8u);
    // The rectangle spans 10 to 40 and 20 to 60, less half a pixel. The pairs are the left side
    // downwards, the top from right to left, the right side upwards and the bottom from left to
    // right.
    const float expected[8][2] = {{9.5f, 19.5f}, {9.5f, 59.5f}, {39.5f, 19.5f}, {9.5f, 19.5f}, {39.5f, 59.5f},
        {39.5f, 19.5f}, {9.5f, 59.5f}, {39.5f, 59.5f}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(drawn[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(drawn[i].y, expected[i][1]) << i;
        // Two vertices make one line, so the mark falls on the even ones.
        EXPECT_EQ(drawn[i].first, i % 2 == 0);
    }
}

TEST_F(DrawOperations, ImageQuadIsACentreAndFourTriangles)
{
    auto texture = White(4, 4);
    const CVector2 quad[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    m_renderer.DrawImageQuad(texture->get(), quad, {0, 0, 1, 1}, Rgba(255, 255, 255, 255));
    const std::vector<CLoggedVertex> drawn = Drawn();
    ASSERT_EQ(drawn.size(), 12u);
    // (c, p0, p3), (c, p1, p0), (c, p2, p1), (c, p3, p2)
    const int corners[4][2] = {{0, 3}, {1, 0}, {2, 1}, {3, 2}};
    const float x[4] = {-0.5f, 99.5f, 99.5f, -0.5f};
    const float y[4] = {-0.5f, -0.5f, 99.5f, 99.5f};
    for (int t = 0; t < 4; ++t) {
        // Each triangle starts at the centre, (50, 50) less the half pixel, with texture
        // coordinate 0.5; the corners table names its other two points.
        const CLoggedVertex* v = &drawn[t * 3];
        EXPECT_FLOAT_EQ(v[0].x, 49.5f);
        EXPECT_FLOAT_EQ(v[0].y, 49.5f);
        EXPECT_FLOAT_EQ(v[0].u, 0.5f);
        EXPECT_FLOAT_EQ(v[0].v, 0.5f);
        for (int k = 0; k < 2; ++k) {
            EXPECT_FLOAT_EQ(v[1 + k].x, x[corners[t][k]]) << t;
            EXPECT_FLOAT_EQ(v[1 + k].y, y[corners[t][k]]) << t;
        }
    }
}

// An animated texture of 64 x 32 with two 32 x 32 frames; frame 0 is 16 x 16 drawn at (8, 4).
class FrameTrim : public DrawOperations {
protected:
    // Builds the texture by hand because the frame rectangles come from the animation data in its
    // descriptor. The base set-up runs first, so the frame is already open when the tests draw.
    void SetUp() override
    {
        DrawOperations::SetUp();
        auto* desc = new zj::res::CAnimImageAssetDescV3(zj::core::kAssetKindAnimatedImage3, zj::res::EmptyKey(), nullptr);
        desc->SetImageSize({64, 32});
        static const char kData[] =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><AnimationData><frames width=\"32\" height=\"32\">"
            "<frame x=\"0\" y=\"0\" width=\"16\" height=\"16\" draw_x=\"8\" draw_y=\"4\"/>"
            "<frame x=\"32\" y=\"0\" width=\"32\" height=\"32\"/></frames>"
            "<initial_frame_size width=\"32\" height=\"32\"/>"
            "<sequence type=\"loop\"><frame number=\"0\" delay=\"100\"/><frame number=\"1\" delay=\"100\"/></sequence>"
            "</AnimationData>";
        // The size leaves out the string's terminating zero, which is not part of the XML.
        ASSERT_TRUE(desc->LoadAnimationData({reinterpret_cast<const uint8_t*>(kData), sizeof kData - 1, 0}));
        m_surface = std::make_unique<CSurface>(64, 32, 0, PixelFormatBGRA8);
        m_graphics.Add(m_surface.get(), std::vector<uint32_t>(64 * 32, 0xFFFFFFFFu));
        m_texture = std::make_unique<CTexture>(m_surface.get(), nullptr, desc);
        // Without frame parts the tests below would not exercise the trimming at all.
        ASSERT_TRUE(m_texture->HasFrameParts());
    }

    // The frame ends while the texture still exists; then the texture goes before the surface it
    // points to is taken out of m_graphics.
    void TearDown() override
    {
        DrawOperations::TearDown();
        m_texture.reset();
        m_graphics.Remove(m_surface.get());
    }

    std::unique_ptr<CSurface> m_surface;
    std::unique_ptr<CTexture> m_texture;
};

TEST_F(FrameTrim, MovesAndScalesTheDestination)
{
    // A 32 x 32 frame drawn at 64 x 64 is scaled by 2. The left edge is 10 + 2 x 8 = 26 and the
    // top 10 + 2 x 4 = 18; the 16-texel part becomes 32 pixels, ending at 58 and 50. In the 64 x
    // 32 atlas it ends at u = 16 / 64 and v = 16 / 32.
    m_renderer.DrawImageFrame(m_texture.get(), {10, 10, 64, 64}, 0, Rgba(255, 255, 255, 255));
    const std::vector<CLoggedVertex> drawn = Drawn();
    ASSERT_EQ(drawn.size(), 6u);
    // x + 64 / 32 x 8, y + 64 / 32 x 4, half the size; the frame's atlas rectangle.
    EXPECT_FLOAT_EQ(drawn[0].x, 25.5f);
    EXPECT_FLOAT_EQ(drawn[0].y, 17.5f);
    EXPECT_FLOAT_EQ(drawn[5].x, 57.5f);
    EXPECT_FLOAT_EQ(drawn[5].y, 49.5f);
    EXPECT_FLOAT_EQ(drawn[5].u, 0.25f);
    EXPECT_FLOAT_EQ(drawn[5].v, 0.5f);
}

TEST_F(FrameTrim, FrameAtUsesTheLogicalSize)
{
    // Takes a position and no size, so the 32 x 32 frame is drawn unscaled. Frame 1 is untrimmed
    // and starts at atlas x 32, giving u from 0.5 to 1.
    m_renderer.DrawImageFrameAt(m_texture.get(), 0, 0, 1, Rgba(255, 255, 255, 255));
    const std::vector<CLoggedVertex> drawn = Drawn();
    ASSERT_EQ(drawn.size(), 6u);
    EXPECT_FLOAT_EQ(drawn[0].x, -0.5f);
    EXPECT_FLOAT_EQ(drawn[5].x, 31.5f);
    EXPECT_FLOAT_EQ(drawn[0].u, 0.5f);
    EXPECT_FLOAT_EQ(drawn[5].u, 1.0f);
}

TEST_F(FrameTrim, UnsignedFrameBeyondTheItemsFallsToTheFirst)
{
    // The largest unsigned value would be -1 if read as signed; either way it must not index past
    // the two frames.
    m_renderer.DrawImageFrame(m_texture.get(), {0, 0, 32, 32}, 0xFFFFFFFFu, Rgba(255, 255, 255, 255));
    const std::vector<CLoggedVertex> drawn = Drawn();
    ASSERT_EQ(drawn.size(), 6u);
    EXPECT_FLOAT_EQ(drawn[0].x, 7.5f); // part 0's offset
    EXPECT_FLOAT_EQ(drawn[5].u, 0.25f);
}

TEST_F(FrameTrim, FrameQuadMovesEveryCorner)
{
    const CVector2 quad[4] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    m_renderer.DrawImageFrameQuad(m_texture.get(), quad, 0, Rgba(255, 255, 255, 255));
    const std::vector<CLoggedVertex> drawn = Drawn();
    ASSERT_EQ(drawn.size(), 12u);
    // p0 moves to (16, 8); p2 to (16 + 32, 8 + 32); the centre lies between.
    EXPECT_FLOAT_EQ(drawn[0].x, 31.5f);
    EXPECT_FLOAT_EQ(drawn[0].y, 23.5f);
    EXPECT_FLOAT_EQ(drawn[1].x, 15.5f);
    EXPECT_FLOAT_EQ(drawn[1].y, 7.5f);
    EXPECT_FLOAT_EQ(drawn[7].x, 47.5f);
    EXPECT_FLOAT_EQ(drawn[7].y, 39.5f);
}

} // namespace
