#pragma once

// Cutting geometry to the clip region, on the CPU, triangle by triangle.
#include "engine/core/Matrix3.h"
#include "engine/graphics/ClipRegion.h"
#include "engine/graphics/RenderTypes.h"

#include <cstdint>

namespace zj::graphics {

// Room the draw operations give a clipped call: a triangle cut by a 12-point region is
// at most 15 points, a fan of 13 triangles, and the largest call (a quadrilateral of
// four triangles) therefore needs 4 x 13 x 3 vertices.
inline constexpr int32_t kMaxClippedVertices = 156;
// Points a convex polygon can have after one clip by a region of kMaxPoints.
inline constexpr int32_t kMaxClipPolygonPoints = 4 + CClipRegion::kMaxPoints;

// Maps the vertices by transform x view (design units to window pixels), cuts them to
// clip unless skipClipping is set or clip is null, then moves them by -0.5 so that
// pixel edges fall on whole coordinates. vertices has room for capacity entries.
void TransformAndClip(const zj::misc::CMatrix3& transform, const zj::misc::CMatrix3& view, const CClipRegion* clip,
    bool skipClipping, CRenderVertex* vertices, int32_t& count, int32_t capacity);

// Cuts a triangle list (or one line, two vertices) to region; null means no clipping.
// The output is a triangle list with the colours of the first vertex and texture
// coordinates from each source triangle's affine map, clamped to [0, 1]; it replaces
// the input and never exceeds capacity.
void ClipVertices(const CClipRegion* region, CRenderVertex* vertices, int32_t& count, int32_t capacity);

// Sutherland-Hodgman clipping of subject by every edge of the convex region. Writes at
// most capacity points into out and answers their number.
int32_t ClipPolygonByRegion(const CClipRegion& region, const zj::misc::CVector2* subject, int32_t subjectCount,
    zj::misc::CVector2* out, int32_t capacity);

// Reduces polygon, convex, to at most CClipRegion::kMaxPoints points by dropping the
// points whose removal loses the least area; the result lies inside the original.
// Answers the new count.
int32_t ReduceConvexPolygon(zj::misc::CVector2* polygon, int32_t count);

} // namespace zj::graphics
