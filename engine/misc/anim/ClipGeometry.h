#pragma once

#include "engine/core/Geometry.h"

namespace zj::misc::anim {

// The four corners of a clip object's quad, relative to its position: top-left,
// top-right, bottom-right, bottom-left.
struct ClipCorners {
    zj::misc::CVector2 points[4];

    static ClipCorners FromFloats(const float values[8]);
};

// Where a clip object stands: position, corner offsets and angle (radians).
struct ClipGeometry {
    zj::misc::CVector2 position;
    ClipCorners corners;
    float angle;

    // For each corner c: position + c turned by the angle.
    void ToWorldQuad(zj::misc::CVector2 out[4]) const;
    // Strictly inside the world quad: a point on an edge, or any point of a degenerate
    // quad, is outside.
    bool Contains(const zj::misc::CVector2& point) const;
    // The (u, v) of a point within the quad: (0, 0) at its first corner, (1, 1) at its third.
    zj::misc::CVector2 ToQuadCoordinates(const zj::misc::CVector2& point) const;
};

// (x, y) turned by angle radians.
zj::misc::CVector2 RotatePoint(const zj::misc::CVector2& point, float angle);

} // namespace zj::misc::anim
