// Which pixels triangles, lines and points cover.
#include "DeviceFixture.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>

namespace d3d9tests {
namespace {

// Counts how often each pixel of a small target is covered and compares that with the
// rasterisation rules for triangles, lines and points. The fixture blends additively, so a draw in
// kStep leaves a count in the colour, which Counts reads back. Gaps show as 0 and overlaps as 2 or
// more, which a plain overwrite would hide. Pixel centres lie on whole coordinates, so pixel (2,
// 3) has its centre at (2.0, 3.0). Counts add up until the next Clear, so tests that draw several
// cases clear between them.
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kStep = 0xFF202020u; // added once per covering

// Culling is off so that winding does not matter unless a test turns it on. Both blend factors are
// one, which makes each covering add kStep to the black background.
class CCoverageTest : public CDeviceTest {
protected:
    void SetUp() override
    {
        CDeviceTest::SetUp();
        CreateDevice(kSize, kSize);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        Clear(kBlack);
    }

    // How many times each pixel was covered.
    std::vector<int> Counts()
    {
        const SImage image = ReadTarget();
        std::vector<int> counts;
        for (std::uint32_t pixel : image.pixels)
            counts.push_back(static_cast<int>(pixel & 0xFF) / 0x20);
        return counts;
    }

    static constexpr UINT kSize = 32;
};

struct SQuadCase {
    float x0, y0, x1, y1;
    int left, top, right, bottom; // expected covered pixels [left, right) x [top, bottom)
};

class CQuadCoverage : public CCoverageTest, public ::testing::WithParamInterface<SQuadCase> {};

// DrawQuad uses two triangles, so a count of exactly 1 inside also shows that their shared
// diagonal is neither skipped nor drawn twice.
TEST_P(CQuadCoverage, CoversTheCentresInsideByTheTopLeftRule)
{
    const SQuadCase& c = GetParam();
    DrawQuad(c.x0, c.y0, c.x1, c.y1, kStep);
    const std::vector<int> counts = Counts();
    for (int y = 0; y < static_cast<int>(kSize); ++y) {
        for (int x = 0; x < static_cast<int>(kSize); ++x) {
            const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
            ASSERT_EQ(counts[y * kSize + x], inside ? 1 : 0) << "pixel " << x << ", " << y;
        }
    }
}

// A centre counts when it lies inside or on a left or top edge. From 2.25 to 4.75 that gives
// columns 3 and 4, hence [3, 5); from 2 to 6 it gives 2 to 5, since the centre at 6 is on the
// right edge.
INSTANTIATE_TEST_SUITE_P(Offsets, CQuadCoverage,
    ::testing::Values(SQuadCase{2, 3, 6, 8, 2, 3, 6, 8},            // edges on centres: left and top count
        SQuadCase{1.5f, 1.5f, 5.5f, 4.5f, 2, 2, 6, 5},              // the engine's shifted quad: 4 x 3 pixels
        SQuadCase{-0.5f, -0.5f, 3.5f, 2.5f, 0, 0, 4, 3},            // at the corner of the target
        SQuadCase{2.25f, 2.75f, 4.75f, 5.25f, 3, 3, 5, 6},          // quarter offsets
        SQuadCase{0.4f, 0.4f, 0.6f, 0.6f, 0, 0, 0, 0},              // no centre inside
        SQuadCase{1, 1, 2, 2, 1, 1, 2, 2},                          // one pixel by its top-left corner
        SQuadCase{3, 3, 3, 9, 0, 0, 0, 0},                          // zero width
        SQuadCase{28.5f, 29.5f, 40.5f, 44.5f, 29, 30, 32, 32}));    // past the target's far edges

// Exact coverage of one triangle given in 1/16 pixel units, computed independently.
bool ReferenceCovers(std::pair<long long, long long> a, std::pair<long long, long long> b,
    std::pair<long long, long long> c, int px, int py)
{
    // Twice the signed area, positive when a, b, c run clockwise on a screen whose y grows
    // downwards.
    long long area = (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
    if (area == 0)
        return false;
    // Swapping two corners makes the winding clockwise, so that below inside means e >= 0 for all
    // three edges.
    if (area < 0)
        std::swap(b, c);
    const std::pair<long long, long long> v[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        const auto& p = v[i];
        const auto& q = v[(i + 1) % 3];
        // Positive when the pixel centre is on the inner side of the edge p to q, zero when on it.
        // Whole numbers keep the zero exact.
        const long long e = (q.first - p.first) * (py * 16 - p.second) - (q.second - p.second) * (px * 16 - p.first);
        // Clockwise, a top edge is level and runs right, and a left edge runs upwards. For (0, 0),
        // (32, 0), (0, 32) pixel (0, 0) lies on the top and the left edge and is covered; pixel
        // (1, 1) gives -512 + 512 = 0 on the slanted edge, which is neither, and is not.
        const bool top = q.second == p.second && q.first > p.first;
        const bool left = q.second < p.second;
        if (e < 0 || (e == 0 && !top && !left))
            return false;
    }
    return true;
}

TEST_F(CCoverageTest, RandomTrianglesMatchTheExactRule)
{
    // A fixed seed repeats the same triangles, so a failing round can be run again.
    std::mt19937 random(7);
    // Corners reach 4 pixels beyond the target on each side, which brings clipping into the test.
    // Sixteenths are exact in a float, so the device and the reference get the same triangle.
    std::uniform_int_distribution<int> coordinate(-4 * 16, 36 * 16);
    for (int round = 0; round < 60; ++round) {
        std::pair<long long, long long> p[3];
        std::vector<STestVertex> vertices;
        for (auto& point : p) {
            point = {coordinate(random), coordinate(random)};
            vertices.push_back(Vertex(point.first / 16.0f, point.second / 16.0f, 0, 0, kStep));
        }
        Clear(kBlack);
        Draw(D3DPT_TRIANGLELIST, vertices, 1);
        const std::vector<int> counts = Counts();
        for (int y = 0; y < static_cast<int>(kSize); ++y) {
            for (int x = 0; x < static_cast<int>(kSize); ++x)
                ASSERT_EQ(counts[y * kSize + x], ReferenceCovers(p[0], p[1], p[2], x, y) ? 1 : 0)
                    << "round " << round << " pixel " << x << ", " << y;
        }
    }
}

// The triangles run along the edge from b to c in opposite directions, so a centre on it may
// belong to only one of them.
TEST_F(CCoverageTest, TrianglesSharingADiagonalTouchEveryPixelOnce)
{
    const STestVertex a = Vertex(1.3f, 2.1f, 0, 0, kStep), b = Vertex(29.7f, 3.9f, 0, 0, kStep),
                      c = Vertex(2.2f, 27.6f, 0, 0, kStep), d = Vertex(30.1f, 28.8f, 0, 0, kStep);
    Draw(D3DPT_TRIANGLELIST, {a, b, c, c, b, d}, 2);
    const std::vector<int> counts = Counts();
    EXPECT_EQ(*std::max_element(counts.begin(), counts.end()), 1);
    // Inside the quadrilateral, well away from its outer edges, nothing is missing.
    for (int y = 5; y < 26; ++y) {
        for (int x = 5; x < 27; ++x)
            ASSERT_EQ(counts[y * kSize + x], 1) << x << ", " << y;
    }
}

// Each spoke is shared by two neighbours, and the outline runs 2 pixels outside the target, so
// each pixel must be covered exactly once.
TEST_F(CCoverageTest, AFanOfThinTrianglesLeavesNoGapAndNoOverlap)
{
    std::vector<STestVertex> fan = {Vertex(16.3f, 15.7f, 0, 0, kStep)};
    // 25 rim points for 24 triangles: the last repeats the first and closes the fan.
    for (int i = 0; i <= 24; ++i) {
        const int corner = i % 24;
        // A closed walk around the border of the target, 24 points.
        const float t = static_cast<float>(corner % 6) / 6.0f;
        // The side is corner / 6 and t the way along it. Corner 7 is on side 1 with t = 1/6, which
        // gives (34, 4).
        const float xs[4] = {-2 + 36 * t, 34, 34 - 36 * t, -2};
        const float ys[4] = {-2, -2 + 36 * t, 34, 34 - 36 * t};
        fan.push_back(Vertex(xs[corner / 6], ys[corner / 6], 0, 0, kStep));
    }
    Draw(D3DPT_TRIANGLEFAN, fan, 24);
    const std::vector<int> counts = Counts();
    EXPECT_TRUE(std::all_of(counts.begin(), counts.end(), [](int n) { return n == 1; }));
}

struct SLineCase {
    float x0, y0, x1, y1;
    BOOL lastPixel;
    std::vector<std::pair<int, int>> lit;
};

class CLineCoverage : public CCoverageTest, public ::testing::WithParamInterface<SLineCase> {};

// The pixel where a line ends is left out unless D3DRS_LASTPIXEL is set, so that joined lines do
// not light their common point twice.
TEST_P(CLineCoverage, LightsThePixelsTheLineLeaves)
{
    const SLineCase& c = GetParam();
    m_device->SetRenderState(D3DRS_LASTPIXEL, c.lastPixel);
    Draw(D3DPT_LINELIST, {Vertex(c.x0, c.y0, 0, 0, kStep), Vertex(c.x1, c.y1, 0, 0, kStep)}, 1);
    const std::vector<int> counts = Counts();
    std::set<std::pair<int, int>> lit;
    for (int y = 0; y < static_cast<int>(kSize); ++y) {
        for (int x = 0; x < static_cast<int>(kSize); ++x) {
            ASSERT_LE(counts[y * kSize + x], 1);
            if (counts[y * kSize + x])
                lit.insert({x, y});
        }
    }
    // A set ignores the order, so a line drawn from right to left can list its pixels that way.
    const std::set<std::pair<int, int>> expected(c.lit.begin(), c.lit.end());
    EXPECT_EQ(lit, expected);
}

// The steep line from (2, 0) to (3, 6) reaches x = 2.5 at y = 3, and the tie goes to column 3. The
// line from -10 lights only what is on the target, and one without length lights nothing even with
// its last pixel on.
INSTANTIATE_TEST_SUITE_P(Lines, CLineCoverage,
    ::testing::Values(SLineCase{1, 1, 5, 1, FALSE, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        SLineCase{1, 1, 5, 1, TRUE, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        SLineCase{5, 1, 1, 1, FALSE, {{5, 1}, {4, 1}, {3, 1}, {2, 1}}},
        SLineCase{1.5f, 2.5f, 4.5f, 2.5f, FALSE, {{2, 3}, {3, 3}, {4, 3}}}, // the engine's half-pixel line
        SLineCase{0, 0, 4, 4, FALSE, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        SLineCase{2, 0, 3, 6, FALSE, {{2, 0}, {2, 1}, {2, 2}, {3, 3}, {3, 4}, {3, 5}}},
        SLineCase{-10, 3, 2, 3, TRUE, {{0, 3}, {1, 3}, {2, 3}}},
        SLineCase{3, 3, 3, 3, TRUE, {}}));

// Coordinates go to the nearest centre, with halves upwards: (2.5, 7.5) lights (3, 8). The point
// at x = -0.6 falls in column -1 and is dropped.
TEST_F(CCoverageTest, APointLightsThePixelContainingIt)
{
    Draw(D3DPT_POINTLIST,
        {Vertex(3.2f, 4.7f, 0, 0, kStep), Vertex(2.5f, 7.5f, 0, 0, kStep), Vertex(-0.6f, 0, 0, 0, kStep),
            Vertex(31.4f, 31.4f, 0, 0, kStep)},
        4);
    const std::vector<int> counts = Counts();
    std::set<std::pair<int, int>> lit;
    for (int i = 0; i < static_cast<int>(counts.size()); ++i) {
        if (counts[i])
            lit.insert({i % static_cast<int>(kSize), i / static_cast<int>(kSize)});
    }
    EXPECT_EQ(lit, (std::set<std::pair<int, int>>{{3, 5}, {3, 8}, {31, 31}}));
}

TEST_F(CCoverageTest, CullModesUseTheScreenWinding)
{
    const std::vector<STestVertex> clockwise = {Vertex(1, 1, 0, 0, kStep), Vertex(9, 1, 0, 0, kStep), Vertex(1, 9, 0, 0, kStep)};
    const std::vector<STestVertex> counterClockwise = {clockwise[0], clockwise[2], clockwise[1]};
    // Clears first, because the counts of the case before would add up. Pixel (2, 2) is inside the
    // triangle in both vertex orders.
    const auto drawn = [&](DWORD cull, const std::vector<STestVertex>& triangle) {
        Clear(kBlack);
        m_device->SetRenderState(D3DRS_CULLMODE, cull);
        Draw(D3DPT_TRIANGLELIST, triangle, 1);
        return Counts()[2 * kSize + 2] == 1;
    };
    EXPECT_TRUE(drawn(D3DCULL_NONE, clockwise));
    EXPECT_TRUE(drawn(D3DCULL_NONE, counterClockwise));
    EXPECT_FALSE(drawn(D3DCULL_CW, clockwise));
    EXPECT_TRUE(drawn(D3DCULL_CW, counterClockwise));
    EXPECT_TRUE(drawn(D3DCULL_CCW, clockwise));
    EXPECT_FALSE(drawn(D3DCULL_CCW, counterClockwise));
}

// The second triangle, (9, 1), (1, 9), (9, 9), would be culled by its vertex order alone; a strip
// reverses the test for each odd triangle. Pixel (2, 2) lies in the first and (8, 8) in the
// second.
TEST_F(CCoverageTest, StripTrianglesAlternateTheirWindingForCulling)
{
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // A strip of two clockwise triangles (the second one's vertex order reads counter-clockwise).
    Draw(D3DPT_TRIANGLESTRIP, {Vertex(1, 1, 0, 0, kStep), Vertex(9, 1, 0, 0, kStep), Vertex(1, 9, 0, 0, kStep), Vertex(9, 9, 0, 0, kStep)}, 2);
    const std::vector<int> counts = Counts();
    EXPECT_EQ(counts[2 * kSize + 2], 1);
    EXPECT_EQ(counts[8 * kSize + 8], 1);
}

} // namespace
} // namespace d3d9tests
