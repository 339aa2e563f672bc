/*
 * Checks the cutting of triangle lists and lines by a region, and the mapping between points of a
 * quad and their coordinates along its sides. The clipping tests put vertices into a buffer of
 * kMaxClippedVertices and pass the number in use by reference; the call rewrites both in place.
 * Cut results are judged by area, bounds and interpolated coordinates, so the split into triangles
 * may vary, while input that needs no cut is compared vertex by vertex. The quad tests mostly
 * compute a point from known coordinates and expect the inverse to return them.
 */
#include "engine/graphics/Clipping.h"
#include "engine/graphics/QuadCoordinates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using zj::graphics::CClipRegion;
using zj::graphics::ClipPolygonByRegion;
using zj::graphics::ClipVertices;
using zj::graphics::CRenderVertex;
using zj::graphics::kMaxClippedVertices;
using zj::graphics::ProjectQuadPoint;
using zj::graphics::QuadInverseCoordinates;
using zj::graphics::TransformAndClip;
using zj::misc::CMatrix3;
using zj::misc::CVector2;

CMatrix3 Identity()
{
    CMatrix3 m;
    CMatrix3::MakeIdentity(m);
    return m;
}

// last is the index of the last point and not a count: four points give 3, an empty list gives -1.
// The list has to fit into region.points, as nothing here checks it.
CClipRegion Region(std::initializer_list<CVector2> points)
{
    CClipRegion region;
    int i = 0;
    for (const CVector2& p : points)
        region.points[i++] = p;
    region.last = i - 1;
    return region;
}

// The corners run clockwise on a screen whose y points down. A case in ClipTable gives the
// opposite order, which has to cut the same way.
CClipRegion Rectangle(float x0, float y0, float x1, float y1) { return Region({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); }

// The six vertices of a textured quad from (x0, y0) to (x1, y1) with UV 0..1.
std::vector<CRenderVertex> Quad(float x0, float y0, float x1, float y1)
{
    const auto v = [](float x, float y, float u, float t) { return CRenderVertex{x, y, 0, 1, 0xFF102030u, 0, u, t}; };
    std::vector<CRenderVertex> q = {v(x0, y0, 0, 0), v(x1, y0, 1, 0), v(x0, y1, 0, 1), v(x0, y1, 0, 1), v(x1, y0, 1, 0),
        v(x1, y1, 1, 1)};
    // Clipping writes its pieces back into the same array and can need more than six vertices, so
    // the buffer gets its full size. The tail is zeroed and stays outside the count.
    q.resize(kMaxClippedVertices);
    return q;
}

float TriangleListArea(const std::vector<CRenderVertex>& v, int32_t count)
{
    float area = 0;
    // Half the cross product of two edges for each triangle. fabs makes the winding irrelevant,
    // but overlapping pieces would count twice. Quad(10, 10, 20, 20) gives 50 + 50 = 100.
    for (int32_t t = 0; t + 3 <= count; t += 3)
        area += std::fabs((v[t + 1].x - v[t].x) * (v[t + 2].y - v[t].y) - (v[t + 2].x - v[t].x) * (v[t + 1].y - v[t].y)) / 2;
    return area;
}

TEST(TransformAndClip, WithoutClipOnlyTransformsAndShiftsByHalfAPixel)
{
    CMatrix3 transform;
    transform.MakeTranslation(10, 20);
    CMatrix3 view;
    view.MakeScale(2, 2);
    std::vector<CRenderVertex> v = Quad(1, 1, 2, 2);
    int32_t count = 6;
    TransformAndClip(transform, view, nullptr, false, v.data(), count, kMaxClippedVertices);
    ASSERT_EQ(count, 6);
    // The transform comes first, then the view, then the half pixel: 1 + 10 = 11, times 2 is 22,
    // less 0.5 is 21.5. Scaling first would end at 11.5.
    EXPECT_FLOAT_EQ(v[0].x, 21.5f);
    EXPECT_FLOAT_EQ(v[0].y, 41.5f);
    EXPECT_FLOAT_EQ(v[5].x, 23.5f);
    EXPECT_FLOAT_EQ(v[5].y, 43.5f);
}

TEST(TransformAndClip, SuspendedClippingLeavesEverything)
{
    // The region lies far from the quad and would remove it completely, so a count of 6 shows that
    // the flag switched the cutting off.
    const CClipRegion far = Rectangle(500, 500, 600, 600);
    std::vector<CRenderVertex> v = Quad(0, 0, 10, 10);
    int32_t count = 6;
    TransformAndClip(Identity(), Identity(), &far, true, v.data(), count, kMaxClippedVertices);
    EXPECT_EQ(count, 6);
}

// With expectedCount at 0 or more, the count and the surviving vertices are compared and
// expectedArea is not read.
struct ClipCase {
    const char* name;
    CClipRegion region;
    int32_t expectedCount; // -1: cut, checked by area
    float expectedArea;
};

class ClipTable : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipTable, CutsTheQuad)
{
    const ClipCase& c = GetParam();
    std::vector<CRenderVertex> v = Quad(10, 10, 20, 20);
    // Copied beforehand because ClipVertices overwrites its input.
    const std::vector<CRenderVertex> original = v;
    int32_t count = 6;
    ClipVertices(&c.region, v.data(), count, kMaxClippedVertices);
    if (c.expectedCount >= 0) {
        ASSERT_EQ(count, c.expectedCount);
        // A region that contains the quad must hand the vertices back unchanged, hence exact
        // comparison. For an expected count of 0 the loop does nothing.
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_EQ(v[i].x, original[i].x);
            EXPECT_EQ(v[i].y, original[i].y);
            EXPECT_EQ(v[i].u, original[i].u);
        }
        return;
    }
    EXPECT_EQ(count % 3, 0);
    EXPECT_NEAR(TriangleListArea(v, count), c.expectedArea, 0.01f);
}

// The quad has an area of 100. A region starting at x = 15 leaves 5 * 10 = 50, the inner one 6 * 6
// = 36. A region ending at x = 10 shares just an edge with the quad and counts as outside. The
// narrow one overlaps it by 0.2 * 10 = 2 and is still expected to remove everything.
INSTANTIATE_TEST_SUITE_P(Cases, ClipTable,
    ::testing::Values(ClipCase{"ContainingRectangleLeavesTheSixVertices", Rectangle(0, 0, 100, 100), 6, 0},
        ClipCase{"RectangleEntirelyToTheLeftRemovesThem", Rectangle(0, 0, 5, 100), 0, 0},
        ClipCase{"RectangleTouchingTheLeftEdgeRemovesThem", Rectangle(0, 0, 10, 100), 0, 0},
        ClipCase{"NarrowRectangleRemovesThem", Rectangle(15, 0, 15.2f, 100), 0, 0},
        ClipCase{"EmptyRegionRemovesThem", CClipRegion{}, 0, 0},
        ClipCase{"TwoPointRegionRemovesThem", Region({{0, 0}, {100, 100}}), 0, 0},
        ClipCase{"HalfCoveringRectangleCuts", Rectangle(15, 0, 100, 100), -1, 50},
        ClipCase{"CounterClockwiseRegionCutsTheSame", Region({{15, 0}, {15, 100}, {100, 100}, {100, 0}}), -1, 50},
        ClipCase{"InnerRectangleCuts", Rectangle(12, 12, 18, 18), -1, 36}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipVertices, RotatedRegionInterpolatesAndClampsTextureCoordinates)
{
    // A diamond inside the quad (0, 0)-(100, 100).
    const CClipRegion diamond = Region({{50, 0}, {100, 50}, {50, 100}, {0, 50}});
    std::vector<CRenderVertex> v = Quad(0, 0, 100, 100);
    int32_t count = 6;
    ClipVertices(&diamond, v.data(), count, kMaxClippedVertices);
    ASSERT_GT(count, 0);
    EXPECT_EQ(count % 3, 0);
    // The diamond's diagonals are both 100 long, so its area is 100 * 100 / 2 = 5000.
    EXPECT_NEAR(TriangleListArea(v, count), 5000, 0.5f);
    // Inside the diamond |x - 50| + |y - 50| is at most 50. UV runs from 0 to 1 over 100 units, so
    // each new vertex must have u = x / 100 and v = y / 100, and keep the colour.
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_LE(std::fabs(v[i].x - 50) + std::fabs(v[i].y - 50), 50.01f);
        EXPECT_NEAR(v[i].u, v[i].x / 100, 1e-4f);
        EXPECT_NEAR(v[i].v, v[i].y / 100, 1e-4f);
        EXPECT_GE(v[i].u, 0.0f);
        EXPECT_LE(v[i].u, 1.0f);
        EXPECT_EQ(v[i].diffuse, 0xFF102030u);
    }
}

TEST(ClipVertices, CoordinatesOutsideTheSourceAreClamped)
{
    // UVs that run past 1 inside the quad are held at 1 in the cut pieces.
    std::vector<CRenderVertex> v = Quad(0, 0, 100, 100);
    for (CRenderVertex& vertex : v) {
        vertex.u *= 2;
    }
    const CClipRegion diamond = Region({{50, 0}, {100, 50}, {50, 100}, {0, 50}});
    int32_t count = 6;
    ClipVertices(&diamond, v.data(), count, kMaxClippedVertices);
    ASSERT_GT(count, 0);
    // u now reaches 2 at x = 100 and passes 1 at x = 50. The clamp must follow the interpolation:
    // x = 25 has to give 0.5, whereas clamping the corners first would give 0.25.
    for (int32_t i = 0; i < count; ++i)
        EXPECT_NEAR(v[i].u, std::fmin(1.0f, v[i].x / 50), 1e-4f);
}

TEST(ClipVertices, ALineThatMustBeCutBecomesWholeLines)
{
    const CClipRegion diamond = Region({{50, 0}, {100, 50}, {50, 100}, {0, 50}});
    std::vector<CRenderVertex> v(kMaxClippedVertices);
    v[0] = {0, 50, 0, 1, 0xFFFFFFFFu, 0, 0, 0};
    v[1] = {100, 50, 0, 1, 0xFFFFFFFFu, 0, 0, 0};
    // Two vertices stand for a line instead of triangles. Its ends are two corners of the diamond,
    // so whatever comes back must lie on y = 50 between x = 0 and x = 100.
    int32_t count = 2;
    ClipVertices(&diamond, v.data(), count, kMaxClippedVertices);
    ASSERT_GE(count, 2);
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_FLOAT_EQ(v[i].y, 50);
        EXPECT_GE(v[i].x, -0.01f);
        EXPECT_LE(v[i].x, 100.01f);
    }
}

// A regular polygon of n points around (cx, cy).
CClipRegion RegularPolygon(int n, float cx, float cy, float radius)
{
    CClipRegion region;
    // Point 0 lies at (cx + radius, cy) and each step turns by 360 / n degrees, 30 for twelve
    // points. n must not exceed the room in region.points.
    for (int i = 0; i < n; ++i) {
        const double angle = 2 * M_PI * i / n;
        region.points[i] = {cx + radius * static_cast<float>(std::cos(angle)), cy + radius * static_cast<float>(std::sin(angle))};
    }
    region.last = n - 1;
    return region;
}

TEST(ClipVertices, TwelvePointRegionAndACornerQuadStayWithinTheBuffer)
{
    const CClipRegion region = RegularPolygon(12, 50, 50, 40);
    // A corner quad's four triangles around a centre, each wider than the region.
    const CVector2 c{50, 52};
    const CVector2 p[4] = {{-20, -10}, {130, -30}, {120, 125}, {-25, 110}};
    std::vector<CRenderVertex> v(kMaxClippedVertices);
    int32_t count = 0;
    // Triangle t joins the centre, corner t and the corner before it; (t + 3) % 4 wraps, so t = 0
    // takes corner 3. That makes 12 vertices in all.
    for (int t = 0; t < 4; ++t) {
        for (const CVector2& q : {c, p[t], p[(t + 3) % 4]})
            v[count++] = {q.x, q.y, 0, 1, 0xFFFFFFFFu, 0, 0.5f, 0.5f};
    }
    ClipVertices(&region, v.data(), count, kMaxClippedVertices);
    EXPECT_LE(count, kMaxClippedVertices);
    // More vertices than went in, since the many sides of the region cut each triangle into
    // several.
    EXPECT_GT(count, 12);
    // Together the pieces cover the whole 12-gon: 3 r^2 for a regular dodecagon.
    EXPECT_NEAR(TriangleListArea(v, count), 3 * 40 * 40, 1.0f);
}

TEST(ClipPolygonByRegion, SubjectOfFewerThanTwoPointsIsEmpty)
{
    const CClipRegion region = Rectangle(0, 0, 10, 10);
    const CVector2 one[1] = {{5, 5}};
    CVector2 out[16];
    EXPECT_EQ(ClipPolygonByRegion(region, one, 1, out, 16), 0);
}

TEST(ClipPolygonByRegion, PointsOnAnEdgeAreKeptWithoutCrossings)
{
    const CClipRegion region = Rectangle(0, 0, 10, 10);
    const CVector2 square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    CVector2 out[16];
    // Subject and region are the same square. Points on the border count as inside, and no extra
    // crossing point may double a corner.
    EXPECT_EQ(ClipPolygonByRegion(region, square, 4, out, 16), 4);
}

// The corners run round the quad: 0 is (u, v) = (0, 0), 1 is (1, 0), 2 is (1, 1) and 3 is (0, 1).
// A tolerance of 0 asks for the exact value.
struct InverseCase {
    const char* name;
    CVector2 quad[4];
    CVector2 point;
    float u;
    float v;
    float tolerance;
};

class QuadInverse : public ::testing::TestWithParam<InverseCase> {};

TEST_P(QuadInverse, FindsTheCoordinates)
{
    const InverseCase& c = GetParam();
    const CVector2 uv = QuadInverseCoordinates(c.quad, c.point);
    EXPECT_NEAR(uv.x, c.u, c.tolerance);
    EXPECT_NEAR(uv.y, c.v, c.tolerance);
}

// The point at (u, v) of the bilinear map of quad.
CVector2 Bilinear(const CVector2 (&q)[4], float u, float v)
{
    // For the trapezoid at (0.25, 0.6) the top edge gives x = 3.5 and the bottom edge 2.5, so x =
    // 0.4 * 3.5 + 0.6 * 2.5 = 2.9, and y = 6.
    const float x = (1 - v) * ((1 - u) * q[0].x + u * q[1].x) + v * ((1 - u) * q[3].x + u * q[2].x);
    const float y = (1 - v) * ((1 - u) * q[0].y + u * q[1].y) + v * ((1 - u) * q[3].y + u * q[2].y);
    return {x, y};
}

#define QUAD(...) {__VA_ARGS__}
// An array member cannot be initialised from another array, so the cases below repeat these
// corners in QUAD. Change both together.
const CVector2 kTrapezoid[4] = {{2, 0}, {8, 0}, {10, 10}, {0, 10}};
const CVector2 kGeneral[4] = {{0, 0}, {10, 1}, {12, 11}, {-1, 9}};

// Coordinates outside the quad are not clamped: x = -3 on a side of 10 gives -0.3. Near a corner
// the result snaps: (0.05, 0.05) has to give exactly (0, 0), not a value near 0.005.
INSTANTIATE_TEST_SUITE_P(Cases, QuadInverse,
    ::testing::Values(InverseCase{"Square", QUAD({0, 0}, {10, 0}, {10, 10}, {0, 10}), {3, 7}, 0.3f, 0.7f, 1e-5f},
        InverseCase{"SquareBeyondTheLeftSideIsNegative", QUAD({0, 0}, {10, 0}, {10, 10}, {0, 10}), {-3, 5}, -0.3f, 0.5f,
            1e-5f},
        InverseCase{"Trapezoid", QUAD({2, 0}, {8, 0}, {10, 10}, {0, 10}), Bilinear(kTrapezoid, 0.25f, 0.6f), 0.25f, 0.6f,
            1e-4f},
        InverseCase{"GeneralQuadrilateral", QUAD({0, 0}, {10, 1}, {12, 11}, {-1, 9}), Bilinear(kGeneral, 0.3f, 0.8f), 0.3f,
            0.8f, 1e-4f},
        InverseCase{"NearlyParallelSides", QUAD({0, 0}, {10, 0}, {10.00001f, 10}, {0, 10}), {4, 2}, 0.4f, 0.2f, 1e-4f},
        InverseCase{"PointOnTheBottomRightCorner", QUAD({0, 0}, {10, 1}, {12, 11}, {-1, 9}), {12, 11}, 1, 1, 0},
        InverseCase{"PointNearTheTopLeftCorner", QUAD({0, 0}, {10, 1}, {12, 11}, {-1, 9}), {0.05f, 0.05f}, 0, 0, 0},
        // The top edge has shrunk to a point and the point lies on its line: nothing solves.
        InverseCase{"UnsolvableGivesAHalf", QUAD({0, 0}, {0, 0}, {10, 10}, {0, 10}), {5, 0}, 0.5f, 0, 1e-5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectQuadPoint, CentreOfATrapezoidMapsBack)
{
    const CVector2 centre = ProjectQuadPoint(kTrapezoid, 0.5f, 0.5f);
    // Halfway between the edge middles (5, 0) and (5, 10). The diagonals cross at y = 3.75, so
    // this is the bilinear centre and not the one seen in perspective.
    EXPECT_NEAR(centre.x, 5, 1e-5f);
    EXPECT_NEAR(centre.y, 5, 1e-5f);
    const CVector2 uv = QuadInverseCoordinates(kTrapezoid, centre);
    EXPECT_NEAR(uv.x, 0.5f, 1e-4f);
    EXPECT_NEAR(uv.y, 0.5f, 1e-4f);
}

TEST(ProjectQuadPoint, ParallelLinesGiveTheTopEdgePoint)
{
    // All four corners lie on y = 0, so the lines to intersect coincide. The answer falls back to
    // the middle of the top edge, 5; a bilinear mix with the bottom middle 12.5 would give 8.75.
    const CVector2 flat[4] = {{0, 0}, {10, 0}, {20, 0}, {5, 0}};
    const CVector2 p = ProjectQuadPoint(flat, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(p.x, 5);
    EXPECT_FLOAT_EQ(p.y, 0);
}

} // namespace
