/*
 * Tests the curve path itself: how points become cubic segments, how a parameter from 0 to 1 maps
 * to a position by arc length and back, and how the frame scales unit coordinates into clip
 * coordinates. Tests build paths with MakePath where straight lines will do and point by point
 * where handles matter. After edits such as closing, copying or removing points, ExpectConsistent
 * checks that points, segments and total length still agree. Curve positions are compared through
 * Near, since the curve is sampled in steps.
 */
#include "engine/misc/anim/Path.h"

#include "engine/misc/anim/PathObject.h"
#include "engine/misc/anim/tests/ClipTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zj::misc::anim;
using namespace zj::misc::anim::test;
using zj::misc::CVector2;

// Positions along the curve are sampled at 16 steps per segment: within this of exact.
constexpr float kTolerance = 0.5f;

// A frame of 100 x 100 at the origin, so unit coordinates read as percentages.
const ClipGeometry kFrame{{0, 0}, {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}, 0.0f};

// The order is first handle, second handle, anchor. The first handle shapes the segment leaving
// the point, the second the one arriving, as the single curve in BoundsIgnoreTheHandles shows.
CPathPoint Straight(float x, float y) { return {{x, y}, {x, y}, {x, y}}; }

// A path in kFrame through anchors whose handles lie on the anchors (straight segments).
CPath MakePath(const std::vector<CVector2>& anchors, bool closed)
{
    CPath path;
    path.SetClosed(closed);
    path.SetFrame(kFrame);
    for (const CVector2& a : anchors)
        path.AddPoint(Straight(a.x, a.y));
    return path;
}

::testing::AssertionResult Near(const CVector2& actual, const CVector2& expected, float tolerance = kTolerance)
{
    // Each axis is compared by itself. A NaN makes the comparison false, so it is reported as a
    // failure.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") against (" << expected.x << ", "
                                         << expected.y << ")";
}

// Every segment joins consecutive points, and the closing one the last to the first.
void ExpectConsistent(const CPath& path)
{
    const int points = path.GetPointCount();
    // Three points give three segments when closed and two when open; two points closed also give
    // two, and a single point none.
    const int expected = points < 2 ? 0 : (path.IsClosed() ? points : points - 1);
    ASSERT_EQ(path.GetSegmentCount(), expected);
    float length = 0.0f;
    for (int i = 0; i < path.GetSegmentCount(); ++i) {
        // These are pointer comparisons: a segment refers to the path's own points. The modulo
        // wraps the closing segment, so with 3 points segment 2 ends at point 0.
        EXPECT_EQ(path.GetSegment(i).start, path.GetPoint(i));
        EXPECT_EQ(path.GetSegment(i).end, path.GetPoint((i + 1) % points));
        // Entry 16, after the last of the 16 steps, holds the length of the whole segment.
        length += path.GetSegment(i).lengths[16];
    }
    EXPECT_FLOAT_EQ(path.GetLength(), length);
}

TEST(Path, ANewPathIsClosedAndEmptyInTheUnitFrame)
{
    const CPath path;
    EXPECT_TRUE(path.IsClosed());
    EXPECT_EQ(path.GetPointCount(), 0);
    EXPECT_EQ(path.GetLength(), 0.0f);
    const ClipGeometry frame = path.GetFrame();
    EXPECT_EQ(frame.corners.points[2].x, 1.0f);
    EXPECT_EQ(frame.corners.points[2].y, 1.0f);
    EXPECT_EQ(path.GetPoint(0), nullptr);
    EXPECT_EQ(path.GetPoint(-1), nullptr);
    const zj::graphics::CRectF bounds = path.GetBounds();
    EXPECT_EQ(bounds.width, 0.0f);
}

TEST(Path, OnePointHasNoSegments)
{
    const CPath path = MakePath({{0.5f, 0.5f}}, true);
    EXPECT_EQ(path.GetSegmentCount(), 0);
    const CVector2 at = path.GetPointAt(0.5f);
    // Without a segment there is no curve to follow, and (-1, -1) is the answer, not the lone
    // anchor at (50, 50).
    EXPECT_EQ(at.x, -1.0f);
    EXPECT_EQ(at.y, -1.0f);
    // Filled beforehand to show that the offset is left untouched when there is no segment.
    CVector2 offset{7.0f, 7.0f};
    EXPECT_EQ(path.GetNearestParameter({3, 3}, offset), 0.0f);
    EXPECT_EQ(offset.x, 7.0f);
}

TEST(Path, AClosedPathOfTwoPointsGoesThereAndBack)
{
    const CPath path = MakePath({{0, 0}, {1, 0}}, true);
    ExpectConsistent(path);
    ASSERT_EQ(path.GetSegmentCount(), 2);
    EXPECT_NEAR(path.GetSegment(0).lengths[16], 100.0f, 1e-3f);
    EXPECT_NEAR(path.GetLength(), 200.0f, 1e-3f);
    EXPECT_TRUE(Near(path.GetPointAt(0.5f), {100, 0}));
    EXPECT_TRUE(Near(path.GetPointAt(1.0f), {0, 0}));
}

struct PointAtCase {
    const char* name;
    bool closed;
    float parameter;
    CVector2 expected;
};

class PathPointAt : public ::testing::TestWithParam<PointAtCase> {};

// An L of two straight segments, 100 each: (0, 0) to (100, 0) to (100, 100).
TEST_P(PathPointAt, FollowsTheLength)
{
    const PointAtCase& c = GetParam();
    const CPath path = MakePath({{0, 0}, {1, 0}, {1, 1}}, c.closed);
    EXPECT_TRUE(Near(path.GetPointAt(c.parameter), c.expected));
}

// The open L is 200 long: 0.25 is 50 along the first side, 0.75 is 150, thus 50 down the second.
// Parameters beyond the range are held to 0 or 1, so -3 answers the start and 7 the end, and NaN
// counts as 0.
INSTANTIATE_TEST_SUITE_P(Table, PathPointAt,
    ::testing::Values(PointAtCase{"Start", false, 0.0f, {0, 0}}, PointAtCase{"End", false, 1.0f, {100, 100}},
        PointAtCase{"Quarter", false, 0.25f, {50, 0}}, PointAtCase{"ThreeQuarters", false, 0.75f, {100, 50}},
        PointAtCase{"BelowZero", false, -3.0f, {0, 0}}, PointAtCase{"AboveOne", false, 7.0f, {100, 100}},
        PointAtCase{"NotANumber", false, std::nanf(""), {0, 0}},
        PointAtCase{"ClosedEndIsTheStart", true, 1.0f, {0, 0}},
        // With the closing diagonal the length is 341.4: its half lies 70.7 into the second side.
        PointAtCase{"ClosedHalf", true, 0.5f, {100.0f, 70.71f}}),
    [](const ::testing::TestParamInfo<PointAtCase>& info) { return std::string(info.param.name); });

// Both handles on the start anchor: the curve is 100 t^3 along x, so its parameter 0.5
// lies at 12.5 while half the length lies at 50.
TEST(Path, PositionsFollowArcLengthNotTheCurveParameter)
{
    CPath path;
    path.SetClosed(false);
    path.SetFrame(kFrame);
    path.AddPoint({{0, 0}, {0, 0}, {0, 0}});
    path.AddPoint({{0, 0}, {0, 0}, {1, 0}});
    // The first sample lies within the frame's corner snap, which adds a little length.
    EXPECT_NEAR(path.GetLength(), 100.0f, 0.05f);
    CVector2 middle{};
    // The arguments after the result are start, end and the two handles. With both handles at 0
    // only the end counts: 100 * 0.5^3 = 12.5.
    zj::misc::CubicBezierPoint(middle, {0, 0}, {100, 0}, {0, 0}, {0, 0}, 0.5f);
    EXPECT_NEAR(middle.x, 12.5f, 1e-4f);
    EXPECT_TRUE(Near(path.GetPointAt(0.5f), {50, 0}));
}

TEST(Path, AnchorsOutsideTheUnitSquareAreDropped)
{
    // Three are dropped: 1.2 is above 1, -0.1 is below 0, and NaN is in no range. The limits
    // themselves are allowed, so (1, 1) stays.
    CPath path = MakePath({{1.2f, 0.5f}, {0.5f, -0.1f}, {std::nanf(""), 0.5f}, {0.5f, 0.5f}, {1, 1}}, false);
    EXPECT_EQ(path.GetPointCount(), 2);
    EXPECT_EQ(path.GetPoint(0)->anchor.x, 0.5f);
    // Handles may lie anywhere.
    path.AddPoint({{-3, 4}, {5, -6}, {0, 0}});
    EXPECT_EQ(path.GetPointCount(), 3);

    const ClipBlock block = ParseClip(ClipDocument("<path><p a=\"1.2 0.5\"/><p a=\"0.5 0.5\"/></path>"));
    ASSERT_TRUE(block);
    CPathObject object(nullptr);
    object.LoadFromRecord(FirstRecord(block), nullptr);
    EXPECT_EQ(object.GetPath().GetPointCount(), 1);
    EXPECT_FALSE(object.IsClosed());
}

TEST(Path, ACopyRebuildsItsSegmentsAndDropsOutOfRangeAnchors)
{
    CPath path;
    path.SetFrame(kFrame);
    path.AddTransformedPoint({500, 500}, {500, 500}, {500, 500}); // one point: stored as (5, 5), unchecked
    ASSERT_EQ(path.GetPointCount(), 1);
    // The copy applies the range check that AddTransformedPoint left out, so the anchor at (5, 5)
    // does not survive it.
    EXPECT_EQ(CPath(path).GetPointCount(), 0);

    const CPath source = MakePath({{0, 0}, {1, 0}, {1, 1}}, true);
    const CPath copy(source);
    ExpectConsistent(copy);
    EXPECT_NE(copy.GetPoint(0), source.GetPoint(0));
    EXPECT_FLOAT_EQ(copy.GetLength(), source.GetLength());
    CPath assigned;
    assigned = source;
    ExpectConsistent(assigned);
    EXPECT_FLOAT_EQ(assigned.GetLength(), source.GetLength());
}

TEST(Path, NormalizeOfAHorizontalPathChangesNothing)
{
    // All anchors lie at y 50, so the bounds have height 0. A frame of that height could not hold
    // unit coordinates, and Normalize leaves the frame and the points as they are.
    CPath path = MakePath({{0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}}, false);
    const float length = path.GetLength();
    path.Normalize();
    EXPECT_EQ(path.GetFrame().corners.points[2].x, 100.0f);
    EXPECT_EQ(path.GetPoint(1)->anchor.x, 0.5f);
    EXPECT_EQ(path.GetPoint(1)->anchor.y, 0.5f);
    EXPECT_EQ(path.GetLength(), length);
}

TEST(Path, NormalizeOfATurnedPathMakesItsBoundsTheFrame)
{
    CPath path;
    path.SetClosed(false);
    path.SetFrame({{200, 100}, {{{-50, -25}, {50, -25}, {50, 25}, {-50, 25}}}, 0.6f});
    path.AddPoint({{0.2f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}});
    path.AddPoint({{0.8f, 1.0f}, {0.5f, 0.2f}, {0.5f, 1.0f}});
    path.AddPoint({{1.0f, 1.0f}, {0.9f, 0.3f}, {1.0f, 0.6f}});
    // Positions and bounds are taken first, because Normalize rewrites both the frame and the
    // stored unit coordinates; only the clip positions are meant to stay the same.
    std::vector<CVector2> before;
    for (float f : {0.0f, 0.2f, 0.45f, 0.7f, 1.0f})
        before.push_back(path.GetPointAt(f));
    const zj::graphics::CRectF bounds = path.GetBounds();

    path.Normalize();
    const ClipGeometry frame = path.GetFrame();
    EXPECT_EQ(frame.angle, 0.0f);
    // The new frame is centred on the old bounds, with corners half their size away. Its angle is
    // 0, so the former turn of 0.6 now lies in the points.
    EXPECT_NEAR(frame.position.x, bounds.x + bounds.width / 2, 1e-3f);
    EXPECT_NEAR(frame.position.y, bounds.y + bounds.height / 2, 1e-3f);
    EXPECT_NEAR(frame.corners.points[0].x, -bounds.width / 2, 1e-3f);
    EXPECT_NEAR(frame.corners.points[2].y, bounds.height / 2, 1e-3f);
    size_t i = 0;
    for (float f : {0.0f, 0.2f, 0.45f, 0.7f, 1.0f})
        EXPECT_TRUE(Near(path.GetPointAt(f), before[i++], 1.0f)) << f;
    const zj::graphics::CRectF after = path.GetBounds();
    EXPECT_NEAR(after.width, bounds.width, 0.5f);
}

// Handles far above a straight line bulge the curve to -75; the handles themselves lie at -100.
TEST(Path, BoundsIgnoreTheHandles)
{
    CPath path;
    path.SetClosed(false);
    path.SetFrame(kFrame);
    // Both handles lie at y -100. Halfway along, each weighs 3/8, so the curve reaches 0.75 * -100
    // = -75, which is the top of the bounds.
    path.AddPoint({{0.5f, -1.0f}, {0, 0}, {0, 0}});
    path.AddPoint({{0, 0}, {0.5f, -1.0f}, {1, 0}});
    const zj::graphics::CRectF bounds = path.GetBounds();
    EXPECT_NEAR(bounds.x, 0.0f, 1e-4f);
    EXPECT_NEAR(bounds.width, 100.0f, 1e-4f);
    EXPECT_NEAR(bounds.y, -75.0f, 1e-3f);
    EXPECT_NEAR(bounds.height, 75.0f, 1e-3f);
}

TEST(Path, TheNearestParameterLeadsBackToThePoint)
{
    CPath path;
    path.SetClosed(false);
    path.SetFrame(kFrame);
    path.AddPoint({{0.3f, -0.4f}, {0, 0}, {0, 0}});
    path.AddPoint({{0.9f, 0.5f}, {0.6f, 0.9f}, {0.7f, 0.4f}});
    path.AddPoint({{1, 1}, {0.9f, 0.3f}, {1, 1}});
    for (float f : {0.0f, 0.13f, 0.5f, 0.77f, 1.0f}) {
        const CVector2 on = path.GetPointAt(f);
        CVector2 offset{};
        const float parameter = path.GetNearestParameter(on, offset);
        EXPECT_NEAR(parameter, f, 0.01f);
        EXPECT_TRUE(Near(path.GetPointAt(parameter), on)) << f;
        EXPECT_LT(std::hypot(offset.x, offset.y), kTolerance);
    }
    CVector2 offset{};
    const float parameter = path.GetNearestParameter({50, -200}, offset);
    const CVector2 nearest = path.GetPointAt(parameter);
    // The offset leads from the given point to the curve, so adding it to (50, -200) must reach
    // the nearest position.
    EXPECT_TRUE(Near({50 + offset.x, -200 + offset.y}, nearest, 1.0f));
}

TEST(Path, ClosingAndOpening)
{
    CPath path = MakePath({{0, 0}, {1, 0}, {1, 1}}, false);
    ExpectConsistent(path);
    EXPECT_NEAR(path.GetLength(), 200.0f, 1e-3f);
    path.SetClosed(true);
    ExpectConsistent(path);
    EXPECT_NEAR(path.GetLength(), 200.0f + 141.421f, 1e-2f);
    // Closing a closed path must not add a second closing segment.
    path.SetClosed(true);
    ExpectConsistent(path);
    path.SetClosed(false);
    ExpectConsistent(path);
    EXPECT_NEAR(path.GetLength(), 200.0f, 1e-2f);
    EXPECT_TRUE(Near(path.GetPointAt(1.0f), {100, 100}));
}

// Points given in clip coordinates under a frame turned a quarter land where they were given.
TEST(Path, TransformedPointsUnderATurnedFrame)
{
    CPath path;
    path.SetClosed(false);
    path.SetFrame({{0, 0}, {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}, 1.5707963f});
    CPathPoint* first = path.AddTransformedPoint({-10, 10}, {-10, 10}, {-10, 10});
    EXPECT_EQ(first, path.GetPoint(0));
    EXPECT_NEAR(first->anchor.x, 0.1f, 1e-3f); // (-10, 10) is (10, 10) turned a quarter
    EXPECT_NEAR(first->anchor.y, 0.1f, 1e-3f);
    // The first point is read before this, because later points normalise the path. At the end the
    // frame is 40 x 50 and the first anchor is (1, 0) instead of (0.1, 0.1).
    path.AddTransformedPoint({-50, 10}, {-50, 10}, {-50, 10});
    path.AddTransformedPoint({-50, 60}, {-50, 60}, {-50, 60});
    ExpectConsistent(path);
    EXPECT_EQ(path.GetFrame().angle, 0.0f); // normalised
    EXPECT_TRUE(Near(path.GetPointAt(0.0f), {-10, 10}));
    EXPECT_TRUE(Near(path.GetPointAt(1.0f), {-50, 60}));
    EXPECT_NEAR(path.GetLength(), 90.0f, 1e-2f);
}

struct RemoveCase {
    const char* name;
    bool closed;
    int index;
};

class PathRemovePoint : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(PathRemovePoint, LeavesConsistentSegments)
{
    const RemoveCase& c = GetParam();
    CPath path = MakePath({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, c.closed);
    const CPathPoint* removed = path.GetPoint(c.index);
    std::vector<const CPathPoint*> kept;
    for (int i = 0; i < 4; ++i) {
        if (i != c.index)
            kept.push_back(path.GetPoint(i));
    }
    path.RemovePoint(removed);
    ASSERT_EQ(path.GetPointCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(path.GetPoint(i), kept[static_cast<size_t>(i)]); // points keep their addresses
    EXPECT_EQ(path.IsClosed(), c.closed);
    ExpectConsistent(path);
    // Down to one point and none.
    path.RemovePoint(path.GetPoint(0));
    ExpectConsistent(path);
    // With two points a closed path still has two segments and an open one has one; removing
    // either point must drop them all.
    path.RemovePoint(path.GetPoint(1));
    ExpectConsistent(path);
    EXPECT_EQ(path.GetLength(), 0.0f);
    path.RemovePoint(path.GetPoint(0));
    EXPECT_EQ(path.GetPointCount(), 0);
    ExpectConsistent(path);
}

// At the end of an open path one segment just goes away. Elsewhere two segments meet at the
// removed point, and one that joins its neighbours has to take their place. Either way four
// segments become three when closed, and three become two when open.
INSTANTIATE_TEST_SUITE_P(Table, PathRemovePoint,
    ::testing::Values(RemoveCase{"OpenFirst", false, 0}, RemoveCase{"OpenMiddle", false, 1},
        RemoveCase{"OpenLast", false, 3}, RemoveCase{"ClosedFirst", true, 0}, RemoveCase{"ClosedMiddle", true, 2},
        RemoveCase{"ClosedLast", true, 3}),
    [](const ::testing::TestParamInfo<RemoveCase>& info) { return std::string(info.param.name); });

TEST(Path, RemovingAPointOfAnotherPathChangesNothing)
{
    CPath path = MakePath({{0, 0}, {1, 0}, {1, 1}}, false);
    const CPath other = MakePath({{0, 0}, {1, 0}}, false);
    const ClipGeometry frame = path.GetFrame();
    // This point has the same coordinates as the path's own first one, so only a comparison by
    // address tells them apart.
    path.RemovePoint(other.GetPoint(0));
    path.RemovePoint(nullptr);
    EXPECT_EQ(path.GetPointCount(), 3);
    EXPECT_EQ(path.GetFrame().corners.points[2].x, frame.corners.points[2].x);
}

TEST(Path, ZeroLengthPathsAnswerTheirFirstAnchor)
{
    // The three segments have length 0, so no share of the total can be found by division. Unlike
    // a path without segments, this one answers its anchor, not (-1, -1).
    const CPath path = MakePath({{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, true);
    EXPECT_EQ(path.GetLength(), 0.0f);
    EXPECT_TRUE(Near(path.GetPointAt(0.7f), {50, 50}, 1e-4f));
    CVector2 offset{};
    EXPECT_EQ(path.GetNearestParameter({60, 50}, offset), 0.0f);
    EXPECT_NEAR(offset.x, -10.0f, 1e-4f);
    EXPECT_NEAR(offset.y, 0.0f, 1e-4f);
}

// A segment between two equal points inside a longer path has chords of length 0.
TEST(Path, ZeroChordsGiveNoNaN)
{
    const CPath path = MakePath({{0, 0}, {0.5f, 0}, {0.5f, 0}, {1, 0}}, false);
    EXPECT_NEAR(path.GetLength(), 100.0f, 1e-3f);
    // The total is 50 + 0 + 50, so the empty segment sits at parameter 0.5; dividing by its length
    // there would give NaN.
    for (float f = 0.0f; f <= 1.0f; f += 0.05f) {
        const CVector2 at = path.GetPointAt(f);
        EXPECT_FALSE(std::isnan(at.x) || std::isnan(at.y)) << f;
        EXPECT_TRUE(Near(at, {100 * f, 0})) << f;
    }
    CVector2 offset{};
    // (50, 3) is nearest to the doubled anchor, so the search has to deal with the empty segment.
    EXPECT_FALSE(std::isnan(path.GetNearestParameter({50, 3}, offset)));
}

} // namespace
