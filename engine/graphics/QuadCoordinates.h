#pragma once

// Coordinates inside a quadrilateral given by its corners p0 top-left, p1 top-right,
// p2 bottom-right and p3 bottom-left.
#include "engine/core/Geometry.h"

namespace zj::graphics {

// The point at (u, v): the crossing of the line joining the points at u on the top and
// bottom edges with the line joining the points at v on the left and right edges; the
// top-edge point when those lines are nearly parallel.
zj::misc::CVector2 ProjectQuadPoint(const zj::misc::CVector2 quad[4], float u, float v);

// The inverse: the (u, v) of point. Points within 0.1 of a corner snap to its edge
// values; sides that are parallel give a ratio along their common normal; otherwise the
// bilinear mapping is solved, and 0.5 stands for a parameter that cannot be found.
zj::misc::CVector2 QuadInverseCoordinates(const zj::misc::CVector2 quad[4], const zj::misc::CVector2& point);

} // namespace zj::graphics
