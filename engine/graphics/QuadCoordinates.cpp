#include "engine/graphics/QuadCoordinates.h"

#include <cmath>
#include <initializer_list>

namespace zj::graphics {

using zj::misc::CVector2;

namespace {

// Squared distance within which a point counts as lying on a corner.
constexpr float kCornerSnap = 0.01f;
// A leading coefficient this close to 0 leaves the quadratic degenerate.
constexpr float kDegenerateCoefficient = 0.001f;
constexpr float kRetryAngle = 0.17452778f; // 10 degrees
constexpr int kRetries = 10;

CVector2 Lerp(const CVector2& a, const CVector2& b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

CVector2 Sub(const CVector2& a, const CVector2& b) { return {a.x - b.x, a.y - b.y}; }

float Cross(const CVector2& a, const CVector2& b) { return a.x * b.y - a.y * b.x; }

float Distance2(const CVector2& a, const CVector2& b)
{
    const CVector2 d = Sub(a, b);
    return d.x * d.x + d.y * d.y;
}

CVector2 Rotate(const CVector2& p, float c, float s) { return {p.x * c - p.y * s, p.x * s + p.y * c}; }

// Corners of one solve: the parameter is 0 on the line origin-b and 1 on the line a-c,
// and moves from origin to a and from b to c.
struct CSolveCorners {
    CVector2 origin;
    CVector2 a;
    CVector2 b;
    CVector2 c;
};

// Parallel sides: the share of the distance between them, along their normal.
float RatioBetweenParallelSides(const CSolveCorners& k, const CVector2& point)
{
    CVector2 q{};
    zj::misc::ProjectPointOnLine(q, k.a, k.c, k.origin);
    CVector2 r{};
    zj::misc::ProjectPointOnLine(r, k.origin, q, point);
    const float span = Distance2(k.origin, q);
    if (span == 0)
        return 0.5f;
    const float ratio = std::sqrt(Distance2(k.origin, r) / span);
    const float beyond = Distance2(q, r);
    return beyond > span && beyond > Distance2(k.origin, r) ? -ratio : ratio;
}

// How far point lies from the segment of parameter t.
float MissAt(const CSolveCorners& k, const CVector2& point, float t)
{
    CVector2 closest{};
    zj::misc::ClosestPointOnSegment(closest, Lerp(k.origin, k.a, t), Lerp(k.b, k.c, t), point);
    return Distance2(closest, point);
}

// The parameter t for which point lies on the segment from origin + t (a - origin) to
// b + t (c - b): the root of cross(segment, point - start) = 0, a quadratic in t.
bool SolveBilinear(const CSolveCorners& k, const CVector2& point, float& t)
{
    const CVector2 e1 = Sub(k.a, k.origin);
    const CVector2 d0 = Sub(k.b, k.origin);
    const CVector2 dd = Sub(Sub(k.c, k.b), e1);
    const CVector2 w0 = Sub(point, k.origin);
    const float qa = -Cross(dd, e1);
    const float qb = Cross(dd, w0) - Cross(d0, e1);
    const float qc = Cross(d0, w0);
    if (std::fabs(qa) >= kDegenerateCoefficient) {
        const float discriminant = qb * qb - 4 * qa * qc;
        if (discriminant < 0)
            return false;
        const float root = std::sqrt(discriminant);
        const float t1 = (-qb + root) / (2 * qa);
        const float t2 = (-qb - root) / (2 * qa);
        t = MissAt(k, point, t1) <= MissAt(k, point, t2) ? t1 : t2;
        return true;
    }
    // Two opposite sides are parallel (a trapezoid): the equation is linear.
    if (std::fabs(qb) < kDegenerateCoefficient)
        return false;
    t = -qc / qb;
    return true;
}

float SolveParameter(CSolveCorners k, CVector2 point)
{
    if (Distance2(point, k.origin) < kCornerSnap || Distance2(point, k.b) < kCornerSnap)
        return 0;
    if (Distance2(point, k.a) < kCornerSnap || Distance2(point, k.c) < kCornerSnap)
        return 1;
    CVector2 crossing{};
    if (!zj::misc::LineIntersection(k.origin, k.b, k.a, k.c, crossing))
        return RatioBetweenParallelSides(k, point);
    const float c = std::cos(kRetryAngle);
    const float s = std::sin(kRetryAngle);
    for (int attempt = 0; attempt <= kRetries; ++attempt) {
        float t = 0;
        if (SolveBilinear(k, point, t))
            return t;
        // Try again with everything turned, against rounding in the coefficients.
        for (CVector2* p : {&k.origin, &k.a, &k.b, &k.c, &point})
            *p = Rotate(*p, c, s);
    }
    return 0.5f;
}

} // namespace

CVector2 ProjectQuadPoint(const CVector2 quad[4], float u, float v)
{
    const CVector2 top = Lerp(quad[0], quad[1], u);
    const CVector2 bottom = Lerp(quad[3], quad[2], u);
    const CVector2 left = Lerp(quad[0], quad[3], v);
    const CVector2 right = Lerp(quad[1], quad[2], v);
    CVector2 crossing{};
    if (!zj::misc::LineIntersection(top, bottom, left, right, crossing))
        return top;
    return crossing;
}

CVector2 QuadInverseCoordinates(const CVector2 quad[4], const CVector2& point)
{
    const float u = SolveParameter({quad[0], quad[1], quad[3], quad[2]}, point);
    const float v = SolveParameter({quad[0], quad[3], quad[1], quad[2]}, point);
    return {u, v};
}

} // namespace zj::graphics
