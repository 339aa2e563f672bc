/*
 * Solves small 2D problems in plain float arithmetic: limiting a value, points on a cubic curve,
 * line and segment crossings, and projections. The segment functions first solve for the infinite
 * line and then use LiesInside to decide whether the result counts, so both share its treatment of
 * end points.
 */
#include "engine/core/Geometry.h"

#include <cmath>

namespace zj::misc {

namespace {

constexpr float kParallelLimit = 0.001f;

float Cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

float SquaredDistance(const CVector2& a, const CVector2& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Inside the segment: nearer to each end than the segment is long.
bool LiesInside(const CVector2& point, const CVector2& a, const CVector2& b)
{
    // Squared lengths compare the same way without a root. The strict test leaves out the ends, as
    // a point at a is exactly the segment's length away from b; a segment of zero length contains
    // nothing.
    const float length = SquaredDistance(a, b);
    return SquaredDistance(point, a) < length && SquaredDistance(point, b) < length;
}

} // namespace

float Clamp(float value, float bound1, float bound2)
{
    const float low = bound1 < bound2 ? bound1 : bound2;
    const float high = bound1 < bound2 ? bound2 : bound1;
    return value < low ? low : value > high ? high : value;
}

float FloatAbs(float value) { return std::fabs(value); }

void CubicBezierPoint(CVector2& out, const CVector2& start, const CVector2& end, const CVector2& control1,
    const CVector2& control2, float t)
{
    const float u = 1 - t;
    const float w0 = u * u * u;
    const float w1 = 3 * u * u * t;
    const float w2 = 3 * u * t * t;
    const float w3 = t * t * t;
    out.x = start.x * w0 + control1.x * w1 + control2.x * w2 + end.x * w3;
    out.y = start.y * w0 + control1.y * w1 + control2.y * w2 + end.y * w3;
}

bool LineIntersection(const CVector2& a0, const CVector2& a1, const CVector2& b0, const CVector2& b1, CVector2& out)
{
    const float adx = a1.x - a0.x;
    const float ady = a1.y - a0.y;
    const float bdx = b1.x - b0.x;
    const float bdy = b1.y - b0.y;
    const float determinant = Cross(adx, ady, bdx, bdy);
    // The determinant grows with both lengths, so short segments can fail too: two perpendicular
    // ones of length 0.03 give only 0.0009.
    if (std::fabs(determinant) < kParallelLimit)
        return false;
    const float t = Cross(b0.x - a0.x, b0.y - a0.y, bdx, bdy) / determinant;
    out.x = a0.x + adx * t;
    out.y = a0.y + ady * t;
    return true;
}

bool SegmentIntersection(const CVector2& a0, const CVector2& a1, const CVector2& b0, const CVector2& b1, CVector2& out)
{
    CVector2 crossing{};
    if (!LineIntersection(a0, a1, b0, b1, crossing))
        return false;
    // Written before the inside test, so out changes even when the result is false because the
    // crossing lies outside a segment.
    out = crossing;
    return LiesInside(crossing, a0, a1) && LiesInside(crossing, b0, b1);
}

void ProjectPointOnLine(CVector2& out, const CVector2& a, const CVector2& b, const CVector2& p)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = dx * dx + dy * dy;
    // Avoids dividing by zero below.
    if (length == 0) {
        out = a;
        return;
    }
    const float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / length;
    out.x = a.x + dx * t;
    out.y = a.y + dy * t;
}

void ClosestPointOnSegment(CVector2& out, const CVector2& a, const CVector2& b, const CVector2& p)
{
    CVector2 foot{};
    ProjectPointOnLine(foot, a, b, p);
    // When a and b coincide nothing lies inside, and the equal distances then choose a.
    if (LiesInside(foot, a, b))
        out = foot;
    else
        out = SquaredDistance(p, a) <= SquaredDistance(p, b) ? a : b;
}

} // namespace zj::misc
