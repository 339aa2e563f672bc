/*
 * Checks the two-dimensional helpers for clamping, curves, line and segment intersection, and
 * projection. The functions with a point as result write it through an out parameter, which
 * ExpectPoint then compares within a small tolerance. Clamping and closest points run from tables,
 * the rest as single tests with coordinates that are easy to work out by hand.
 */
#include "engine/core/Geometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace zj::misc;

void ExpectPoint(const CVector2& actual, float x, float y)
{
    EXPECT_NEAR(actual.x, x, 1e-5f);
    EXPECT_NEAR(actual.y, y, 1e-5f);
}

struct ClampCase {
    float value;
    float bound1;
    float bound2;
    float expected;
};

void PrintTo(const ClampCase& row, std::ostream* out)
{
    *out << row.value << " in " << row.bound1 << ".." << row.bound2;
}

class ClampTable : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampTable, BoundsInEitherOrder)
{
    const ClampCase& row = GetParam();
    EXPECT_FLOAT_EQ(Clamp(row.value, row.bound1, row.bound2), row.expected);
}

// The bounds come in both orders, so Clamp has to find the smaller one itself: -1 between 10 and 0
// gives 0, not 10.
INSTANTIATE_TEST_SUITE_P(Table, ClampTable,
    ::testing::Values(ClampCase{5, 0, 10, 5}, ClampCase{5, 10, 0, 5}, ClampCase{-1, 0, 10, 0},
        ClampCase{-1, 10, 0, 0}, ClampCase{11, 0, 10, 10}, ClampCase{11, 10, 0, 10}, ClampCase{3, 3, 3, 3}));

TEST(Geometry, FloatAbs)
{
    EXPECT_FLOAT_EQ(FloatAbs(-2.5f), 2.5f);
    EXPECT_FLOAT_EQ(FloatAbs(2.5f), 2.5f);
}

TEST(Geometry, CubicBezierStartsAndEndsAtTheAnchors)
{
    const CVector2 start{1, 2};
    const CVector2 end{9, 4};
    const CVector2 control1{3, 10};
    const CVector2 control2{7, -6};
    CVector2 out{};
    // Both anchors come before both controls in the argument list, and the last argument runs from
    // 0 at the start to 1 at the end.
    CubicBezierPoint(out, start, end, control1, control2, 0);
    ExpectPoint(out, 1, 2);
    CubicBezierPoint(out, start, end, control1, control2, 1);
    ExpectPoint(out, 9, 4);
    // Half way: (start + 3 control1 + 3 control2 + end) / 8.
    CubicBezierPoint(out, start, end, control1, control2, 0.5f);
    // For x this is 40 / 8 = 5, and for y 18 / 8 = 2.25.
    ExpectPoint(out, (1 + 9 + 21 + 9) / 8.0f, (2 + 30 - 18 + 4) / 8.0f);
}

TEST(Geometry, ParallelLinesDoNotIntersect)
{
    // A marker value: when no intersection is found, the out point must keep what the caller put
    // there.
    CVector2 out{42, 42};
    EXPECT_FALSE(LineIntersection({0, 0}, {1, 1}, {0, 1}, {2, 3}, out));
    ExpectPoint(out, 42, 42);
}

TEST(Geometry, CrossingLinesIntersect)
{
    CVector2 out{};
    ASSERT_TRUE(LineIntersection({0, 0}, {1, 0}, {3, -1}, {3, 1}, out));
    ExpectPoint(out, 3, 0); // beyond the first two points: the lines are infinite
}

TEST(Geometry, SegmentsCrossingOutsideOneDoNotIntersect)
{
    CVector2 out{};
    // The lines cross at (3, 0), but the first segment ends at x = 1.
    EXPECT_FALSE(SegmentIntersection({0, 0}, {1, 0}, {3, -1}, {3, 1}, out));
    // Now x = 3 lies within the first segment, but the second begins at y = 1 and never reaches
    // the axis.
    EXPECT_FALSE(SegmentIntersection({0, 0}, {4, 0}, {3, 1}, {3, 2}, out));
    EXPECT_TRUE(SegmentIntersection({0, 0}, {4, 0}, {3, -1}, {3, 1}, out));
    ExpectPoint(out, 3, 0);
}

TEST(Geometry, ProjectPointOnLine)
{
    CVector2 out{};
    ProjectPointOnLine(out, {0, 0}, {2, 2}, {0, 2});
    ExpectPoint(out, 1, 1);
    // The two line points coincide and give no direction, so a plain projection would divide by
    // zero; the result is that point itself.
    ProjectPointOnLine(out, {1, 1}, {1, 1}, {5, 5});
    ExpectPoint(out, 1, 1);
}

struct ClosestCase {
    const char* name;
    CVector2 p;
    CVector2 expected;
};

void PrintTo(const ClosestCase& row, std::ostream* out) { *out << row.name; }

class ClosestPointTable : public ::testing::TestWithParam<ClosestCase> {};

TEST_P(ClosestPointTable, FootInsideOrTheNearerEnd)
{
    CVector2 out{};
    // The segment lies on the x axis, so the foot of p is (p.x, 0): 4 stays inside, while -3 and
    // 14 move to the ends at 0 and 10.
    ClosestPointOnSegment(out, {0, 0}, {10, 0}, GetParam().p);
    ExpectPoint(out, GetParam().expected.x, GetParam().expected.y);
}

INSTANTIATE_TEST_SUITE_P(Table, ClosestPointTable,
    ::testing::Values(ClosestCase{"inside", {4, 3}, {4, 0}}, ClosestCase{"beyond_start", {-3, 2}, {0, 0}},
        ClosestCase{"beyond_end", {14, -2}, {10, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
