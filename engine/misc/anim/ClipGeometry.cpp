/*
 * Places a clip object's quad in the world and tests points against it. ToWorldQuad turns the
 * corner offsets by the angle and adds the position, and Contains compares edge sides on that
 * result. ToQuadCoordinates goes the other way: it takes the position off the point and turns the
 * corners in place.
 */
#include "engine/misc/anim/ClipGeometry.h"

#include "engine/graphics/QuadCoordinates.h"

#include <cmath>

namespace zj::misc::anim {

using zj::misc::CVector2;

namespace {

// Products of the edge tests at least this large count as inside.
constexpr float kInsideLimit = 0.001f;

float Cross(const CVector2& u, const CVector2& v) { return u.x * v.y - u.y * v.x; }
CVector2 Sub(const CVector2& a, const CVector2& b) { return {a.x - b.x, a.y - b.y}; }

} // namespace

ClipCorners ClipCorners::FromFloats(const float values[8])
{
    ClipCorners corners{};
    for (int i = 0; i < 4; ++i)
        corners.points[i] = {values[2 * i], values[2 * i + 1]};
    return corners;
}

CVector2 RotatePoint(const CVector2& point, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {point.x * c - point.y * s, point.x * s + point.y * c};
}

void ClipGeometry::ToWorldQuad(CVector2 out[4]) const
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (int i = 0; i < 4; ++i) {
        const CVector2& p = corners.points[i];
        out[i] = {position.x + p.x * c - p.y * s, position.y + p.x * s + p.y * c};
    }
}

bool ClipGeometry::Contains(const CVector2& point) const
{
    CVector2 quad[4];
    ToWorldQuad(quad);
    // The side of the edge P2-P3 is the reference the other three edges must share.
    const float reference = Cross(Sub(point, quad[2]), Sub(quad[3], quad[2]));
    const int edges[3][2] = {{3, 0}, {0, 1}, {1, 2}};
    for (const auto& edge : edges) {
        const CVector2& start = quad[edge[0]];
        const float side = Cross(Sub(point, start), Sub(quad[edge[1]], start));
        // Sides with equal signs give a positive product, so either winding of the quad works. For
        // the square (0,0), (10,0), (10,10), (0,10), the point (5,5) gives -50 on each edge and
        // products of 2500; (15,5) gives 50 on edge 1-2 against a reference of -50 and is
        // rejected.
        if (side * reference < kInsideLimit)
            return false;
    }
    return true;
}

CVector2 ClipGeometry::ToQuadCoordinates(const CVector2& point) const
{
    CVector2 turned[4];
    for (int i = 0; i < 4; ++i)
        turned[i] = RotatePoint(corners.points[i], angle);
    return zj::graphics::QuadInverseCoordinates(turned, Sub(point, position));
}

} // namespace zj::misc::anim
