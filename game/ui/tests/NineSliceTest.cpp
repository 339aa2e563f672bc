#include "game/ui/CentredTransform.h"
#include "game/ui/NineSlice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace game::ui {
namespace {

using zj::graphics::CRectF;
using zj::res::CTexRect;

// The texture edges of a 30-pixel source cut at 10 and 20: half a pixel inside each cut.
constexpr float kEdges[6] = {0, 9.5f / 30, 10.5f / 30, 19.5f / 30, 20.5f / 30, 1};

constexpr SNineSlices kThirds{10, 10, 10, 10};
constexpr CTexRect kWhole{0, 0, 1, 1};

void ExpectQuad(const SNineSliceQuad& quad, const CRectF& rect, const CTexRect& uv, size_t index)
{
    SCOPED_TRACE(::testing::Message() << "quad " << index);
    EXPECT_FLOAT_EQ(quad.rect.x, rect.x);
    EXPECT_FLOAT_EQ(quad.rect.y, rect.y);
    EXPECT_FLOAT_EQ(quad.rect.width, rect.width);
    EXPECT_FLOAT_EQ(quad.rect.height, rect.height);
    EXPECT_NEAR(quad.uv.left, uv.left, 1e-6f);
    EXPECT_NEAR(quad.uv.top, uv.top, 1e-6f);
    EXPECT_NEAR(quad.uv.right, uv.right, 1e-6f);
    EXPECT_NEAR(quad.uv.bottom, uv.bottom, 1e-6f);
}

void ExpectQuads(const std::vector<SNineSliceQuad>& quads, const std::vector<SNineSliceQuad>& expected)
{
    ASSERT_EQ(quads.size(), expected.size());
    for (size_t i = 0; i < quads.size(); ++i)
        ExpectQuad(quads[i], expected[i].rect, expected[i].uv, i);
}

// One row of the tiled 75-wide layout at y, height h, texture rows top..bottom: the left
// piece, five tiles, a partial tile of 5 with half the centre span, the right piece.
void AppendTiledRow(std::vector<SNineSliceQuad>& out, float y, float h, float top, float bottom)
{
    out.push_back({{0, y, 10, h}, {kEdges[0], top, kEdges[1], bottom}});
    for (int i = 0; i < 5; ++i)
        out.push_back({{10.0f + 10.0f * i, y, 10, h}, {kEdges[2], top, kEdges[3], bottom}});
    out.push_back({{60, y, 5, h}, {kEdges[2], top, kEdges[2] + (kEdges[3] - kEdges[2]) / 2, bottom}});
    out.push_back({{65, y, 10, h}, {kEdges[4], top, kEdges[5], bottom}});
}

TEST(NineSliceTest, ASourceNotSmallerThanTheDestinationIsOneQuad)
{
    ExpectQuads(BuildNineSlice({0, 0, 30, 30}, kWhole, 30, 30, kThirds, kCentreTiling), {{{0, 0, 30, 30}, kWhole}});
    // Narrower than the source: squeezed whole, even though it is taller.
    ExpectQuads(BuildNineSlice({5, 6, 20, 60}, kWhole, 30, 30, kThirds, kCentreScaling), {{{5, 6, 20, 60}, kWhole}});
    // Below one source pixel the half-pixel cuts would leave the region: drawn whole.
    ExpectQuads(BuildNineSlice({0, 0, 90, 60}, kWhole, 30, 1e-20f, kThirds, kCentreTiling), {{{0, 0, 90, 60}, kWhole}});
}

TEST(NineSliceTest, ScalingGivesNineQuadsWithCornersAtSourceSize)
{
    std::vector<SNineSliceQuad> expected;
    const float xs[3] = {0, 10, 80};
    const float ws[3] = {10, 70, 10};
    const float ys[3] = {0, 10, 50};
    const float hs[3] = {10, 40, 10};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            expected.push_back({{100 + xs[column], 200 + ys[row], ws[column], hs[row]},
                {kEdges[2 * column], kEdges[2 * row], kEdges[2 * column + 1], kEdges[2 * row + 1]}});
    }
    ExpectQuads(BuildNineSlice({100, 200, 90, 60}, kWhole, 30, 30, kThirds, kCentreScaling), expected);
}

TEST(NineSliceTest, TilingRepeatsTheCentreAndCutsTheLastTile)
{
    std::vector<SNineSliceQuad> expected;
    AppendTiledRow(expected, 0, 10, kEdges[0], kEdges[1]);
    AppendTiledRow(expected, 10, 10, kEdges[2], kEdges[3]);
    AppendTiledRow(expected, 20, 10, kEdges[4], kEdges[5]);
    ExpectQuads(BuildNineSlice({0, 0, 75, 30}, kWhole, 30, 30, kThirds, kCentreTiling), expected);
}

// A remainder below one pixel is left out and the right border follows the last tile.
TEST(NineSliceTest, TilingDropsARemainderBelowOnePixel)
{
    const struct {
        float width;
        size_t quadsPerRow;
        float rightStart;
        float lastTileWidth;
    } cases[] = {{70.5f, 7, 60, 10}, {71, 8, 61, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const std::vector<SNineSliceQuad> quads = BuildNineSlice({0, 0, c.width, 30}, kWhole, 30, 30, kThirds, kCentreTiling);
        ASSERT_EQ(quads.size(), 3 * c.quadsPerRow);
        EXPECT_FLOAT_EQ(quads[c.quadsPerRow - 1].rect.x, c.rightStart);
        EXPECT_FLOAT_EQ(quads[c.quadsPerRow - 1].rect.width, 10);
        EXPECT_FLOAT_EQ(quads[c.quadsPerRow - 2].rect.width, c.lastTileWidth);
    }
}

TEST(NineSliceTest, NoSourceOrAnotherCentreModeGivesNothing)
{
    EXPECT_TRUE(BuildNineSlice({0, 0, 90, 60}, kWhole, 30, 30, kThirds, 2).empty());
    EXPECT_TRUE(BuildNineSlice({0, 0, 90, 60}, kWhole, 0, 30, kThirds, kCentreScaling).empty());
    EXPECT_TRUE(BuildNineSlice({0, 0, 90, 60}, kWhole, 30, 0, kThirds, kCentreTiling).empty());
}

// A centre below one source pixel tiles as a stretched column; slices past the source are
// cut to it; NaN slices count as 0.
TEST(NineSliceTest, DegenerateSlicesAreMadeSafe)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        SNineSlices slices;
        int mode;
        std::vector<float> columnStarts;
        std::vector<float> columnWidths;
    } cases[] = {
        {{10, 0, 10, 10}, kCentreTiling, {0, 10, 70}, {10, 60, 20}},
        {{10, 0.25f, 10, 10}, kCentreTiling, {0, 10, 70.25f}, {10, 60.25f, 19.75f}},
        // L 20 and C 20 on 30: L 20, C 10, R 0.
        {{20, 20, 10, 10}, kCentreScaling, {0, 20, 90}, {20, 70, 0}},
        {{nan, nan, 10, 10}, kCentreTiling, {0, 0, 60}, {0, 60, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.slices.left << " " << c.slices.centreWidth);
        const std::vector<SNineSliceQuad> quads = BuildNineSlice({0, 0, 90, 30}, kWhole, 30, 30, c.slices, c.mode);
        // Rows: top, one middle row (30 - 20 = 10 high over a centre of 10), bottom.
        const size_t columns = c.columnStarts.size();
        ASSERT_EQ(quads.size(), 3 * columns);
        for (size_t i = 0; i < columns; ++i) {
            EXPECT_FLOAT_EQ(quads[i].rect.x, c.columnStarts[i]) << i;
            EXPECT_FLOAT_EQ(quads[i].rect.width, c.columnWidths[i]) << i;
            EXPECT_TRUE(std::isfinite(quads[i].uv.left) && std::isfinite(quads[i].uv.right)) << i;
        }
    }
}

TEST(NineSliceTest, TheSlicesStayInsideTheSourceRegion)
{
    // A region of a quarter of an atlas: u 0.5..0.75, v 0.25..0.5, 30 x 30 pixels.
    const std::vector<SNineSliceQuad> quads =
        BuildNineSlice({0, 0, 90, 60}, {0.5f, 0.25f, 0.75f, 0.5f}, 30, 30, kThirds, kCentreScaling);
    ASSERT_EQ(quads.size(), 9u);
    EXPECT_FLOAT_EQ(quads[0].uv.left, 0.5f);
    EXPECT_FLOAT_EQ(quads[0].uv.right, 0.5f + 0.25f * 9.5f / 30);
    EXPECT_FLOAT_EQ(quads[8].uv.right, 0.75f);
    EXPECT_FLOAT_EQ(quads[8].uv.bottom, 0.5f);
    EXPECT_FLOAT_EQ(quads[4].uv.top, 0.25f + 0.25f * 10.5f / 30);
}

// The transform about the centre: a point of a 40 x 20 widget mapped through it.
TEST(CentredTransformTest, TurnsAndMirrorsAboutTheCentre)
{
    const struct {
        float angle;
        bool flipH;
        bool flipV;
        float x;
        float y;
    } cases[] = {
        {0, false, false, 0, 0},
        {0, true, false, 40, 0},
        {0, false, true, 0, 20},
        {0, true, true, 40, 20},
        // A quarter turn clockwise on screen: the top left corner goes to the top right.
        {90, false, false, 30, -10},
        // Turned first, then mirrored: (-20, -10) turns to (10, -20), mirrors to (-10, -20).
        {90, true, false, 10, -10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.angle << " " << c.flipH << " " << c.flipV);
        zj::misc::CMatrix3 matrix;
        MakeCentredTransform(matrix, 40, 20, c.angle, c.flipH, c.flipV);
        const float* m = matrix.m;
        // The top left corner (0, 0) is the translation row.
        EXPECT_NEAR(m[6], c.x, 1e-4f);
        EXPECT_NEAR(m[7], c.y, 1e-4f);
        // The centre stays.
        EXPECT_NEAR(20 * m[0] + 10 * m[3] + m[6], 20, 1e-4f);
        EXPECT_NEAR(20 * m[1] + 10 * m[4] + m[7], 10, 1e-4f);
    }
}

} // namespace
} // namespace game::ui
