/*
 * Maps vertices to window pixels and cuts them to a convex region. TransformAndClip calls
 * ClipVertices, which first tries a cheap rectangle test and otherwise sends each triangle through
 * ClipPolygonByRegion, one region edge after another, and splits the resulting polygon into a fan.
 * Texture coordinates are recomputed from the source triangle, because clipping itself works on
 * positions alone. ReduceConvexPolygon stands apart and brings a polygon down to the number of
 * points a CClipRegion can hold.
 */
#include "engine/graphics/Clipping.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace zj::graphics {

using zj::misc::CVector2;

namespace {

// Points within this distance of an edge line count as lying on it.
constexpr float kEdgeBand = 0.1f;
// A region whose first three points turn by more than this is taken in reverse order.
constexpr float kOrientationLimit = 0.1f;
// Room of the working polygons of one clip; an edge never more than doubles a polygon.
constexpr int32_t kWorkPoints = 64;

// The line a x + b y + d = 0, with positive values on the side that clipping keeps.
struct CEdgeLine {
    float a;
    float b;
    float d;

    // The value is not normalised: it is the distance from the line times the length of the edge
    // it was made from. For an edge of 100 pixels, a value of 0.1 means 0.001 pixels.
    float Value(const CVector2& p) const { return a * p.x + b * p.y + d; }
};

// Swapping c and n flips the sign and with it the side that is kept. From (10, 0) to (0, 0) the
// point (5, 5) gives 50, in the other direction -50.
CEdgeLine LineThrough(const CVector2& c, const CVector2& n)
{
    const float a = n.y - c.y;
    const float b = c.x - n.x;
    return {a, b, -(c.x * a) - c.y * b};
}

CVector2 Crossing(const CVector2& from, float fromValue, const CVector2& to, float toValue)
{
    // Both callers pass values of opposite sign, each at least kEdgeBand in size, so the divisor
    // cannot be near 0. Example: -50 and 150 give t = 0.25.
    const float t = fromValue / (fromValue - toValue);
    return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
}

// One edge of Sutherland-Hodgman: the part of the subject on the line's inner side.
int32_t ClipByLine(const CEdgeLine& line, const CVector2* subject, int32_t count, CVector2* out)
{
    if (count < 2)
        return 0;
    int32_t written = 0;
    const auto emit = [&](const CVector2& p) {
        if (written < kWorkPoints)
            out[written++] = p;
    };
    // Starting from the last point makes the closing edge the first one tested.
    CVector2 previous = subject[count - 1];
    float previousValue = line.Value(previous);
    for (int32_t i = 0; i < count; ++i) {
        const CVector2& point = subject[i];
        const float value = line.Value(point);
        // A point in the band is written as it is and causes no crossing, neither now nor as the
        // previous point, so an edge that ends on the line yields no near-duplicate.
        if (std::fabs(value) < kEdgeBand) {
            emit(point);
        } else if (value >= kEdgeBand) {
            if (previousValue <= -kEdgeBand)
                emit(Crossing(previous, previousValue, point, value));
            emit(point);
        } else if (previousValue >= kEdgeBand) {
            emit(Crossing(previous, previousValue, point, value));
        }
        previous = point;
        previousValue = value;
    }
    return written;
}

// Expects the points to start along a horizontal edge, with half a pixel of tolerance. A rectangle
// that starts along a vertical edge fails the test and takes the general path, which handles it as
// well.
bool IsAxisRectangle(const CClipRegion& region)
{
    const CVector2* p = region.points;
    return region.PointCount() == 4 && std::fabs(p[0].y - p[1].y) < 0.5f && std::fabs(p[2].y - p[3].y) < 0.5f &&
        std::fabs(p[0].x - p[3].x) < 0.5f && std::fabs(p[1].x - p[2].x) < 0.5f;
}

enum class EFastResult { Unchanged, Removed, Undecided };

// The rectangle test that settles most calls without cutting anything.
EFastResult ClipByAxisRectangle(const CClipRegion& region, const CRenderVertex* vertices, int32_t count)
{
    const CVector2* p = region.points;
    const float minX = std::min(p[0].x, p[1].x);
    const float maxX = std::max(p[0].x, p[1].x);
    const float minY = std::min(p[0].y, p[2].y);
    const float maxY = std::max(p[0].y, p[2].y);
    // A rectangle thinner than half a pixel shows nothing.
    if (maxX - minX < 0.5f || maxY - minY < 0.5f)
        return EFastResult::Removed;
    bool inside = true;
    bool left = true;
    bool right = true;
    bool above = true;
    bool below = true;
    for (int32_t i = 0; i < count; ++i) {
        const float x = vertices[i].x;
        const float y = vertices[i].y;
        // These flags cover the whole vertex list, not single triangles. If all corners are
        // inside, so is everything between them, as the rectangle is convex.
        inside = inside && x >= minX && x <= maxX && y >= minY && y <= maxY;
        left = left && x <= minX;
        right = right && x >= maxX;
        above = above && y <= minY;
        below = below && y >= maxY;
    }
    if (inside)
        return EFastResult::Unchanged;
    // Removal needs one side that has all vertices beyond it. A triangle reaching around a corner
    // may miss the rectangle and still be undecided; the full clip then leaves nothing of it.
    if (left || right || above || below)
        return EFastResult::Removed;
    return EFastResult::Undecided;
}

// The affine map of one attribute over a triangle: value = base + dx (x - x0) + dy (y - y0).
struct CPlane {
    float base;
    float dx;
    float dy;
    float x0;
    float y0;

    // The clamp stops rounding at the cut points from stepping outside the texture.
    float At(const CVector2& p) const { return std::clamp(base + dx * (p.x - x0) + dy * (p.y - y0), 0.0f, 1.0f); }
};

// Planes of u and v; a triangle without area keeps its first vertex's coordinates.
void MakePlanes(const CRenderVertex* t, CPlane& u, CPlane& v)
{
    const float ex1 = t[1].x - t[0].x;
    const float ey1 = t[1].y - t[0].y;
    const float ex2 = t[2].x - t[0].x;
    const float ey2 = t[2].y - t[0].y;
    const float determinant = ex1 * ey2 - ex2 * ey1;
    u = {t[0].u, 0, 0, t[0].x, t[0].y};
    v = {t[0].v, 0, 0, t[0].x, t[0].y};
    // Written as a negation so that a NaN determinant also ends here, with the flat planes set
    // above.
    if (!(std::fabs(determinant) > 1e-6f))
        return;
    // Cramer's rule for the two slopes. With corners (0, 0), (10, 0), (0, 10) and u of 0, 1, 0 the
    // determinant is 100, dx is 0.1 and dy is 0, so u at (5, 0) is 0.5.
    const auto solve = [&](float a0, float a1, float a2, CPlane& plane) {
        const float d1 = a1 - a0;
        const float d2 = a2 - a0;
        plane.dx = (d1 * ey2 - d2 * ey1) / determinant;
        plane.dy = (ex1 * d2 - ex2 * d1) / determinant;
    };
    solve(t[0].u, t[1].u, t[2].u, u);
    solve(t[0].v, t[1].v, t[2].v, v);
}

} // namespace

void TransformAndClip(const zj::misc::CMatrix3& transform, const zj::misc::CMatrix3& view, const CClipRegion* clip,
    bool skipClipping, CRenderVertex* vertices, int32_t& count, int32_t capacity)
{
    zj::misc::CMatrix3 m;
    transform.Multiply(m, view);
    for (int32_t i = 0; i < count; ++i) {
        // Both old coordinates are read first, since the new y still needs the old x.
        const float x = vertices[i].x;
        const float y = vertices[i].y;
        vertices[i].x = x * m.m[0] + y * m.m[3] + m.m[6];
        vertices[i].y = x * m.m[1] + y * m.m[4] + m.m[7];
    }
    if (!skipClipping)
        ClipVertices(clip, vertices, count, capacity);
    // Comes after clipping because the region is given in unshifted window pixels.
    for (int32_t i = 0; i < count; ++i) {
        vertices[i].x -= 0.5f;
        vertices[i].y -= 0.5f;
    }
}

void ClipVertices(const CClipRegion* region, CRenderVertex* vertices, int32_t& count, int32_t capacity)
{
    if (region == nullptr)
        return;
    // An empty or degenerate region hides everything, unlike a null one, which leaves the vertices
    // alone.
    if (region->last < 2) {
        count = 0;
        return;
    }
    if (count < 2)
        return;
    if (IsAxisRectangle(*region)) {
        const EFastResult fast = ClipByAxisRectangle(*region, vertices, count);
        if (fast == EFastResult::Unchanged)
            return;
        if (fast == EFastResult::Removed) {
            count = 0;
            return;
        }
    }
    // The input is copied out, since the output replaces it and may be longer.
    CRenderVertex input[kMaxClippedVertices];
    int32_t inputCount = std::min(count, kMaxClippedVertices);
    std::copy(vertices, vertices + inputCount, input);
    // Only a line that needs cutting gets here: one wholly inside the rectangle has returned above
    // and is still two vertices, so the caller must look at count to tell the two forms apart.
    if (inputCount == 2) {
        input[2] = input[1]; // a line goes through as a triangle without area
        inputCount = 3;
    }
    const CRenderVertex first = input[0];
    int32_t written = 0;
    // One or two vertices left over after the last full triangle are dropped.
    for (int32_t t = 0; t + 3 <= inputCount; t += 3) {
        const CVector2 triangle[3] = {{input[t].x, input[t].y}, {input[t + 1].x, input[t + 1].y},
            {input[t + 2].x, input[t + 2].y}};
        CVector2 polygon[kMaxClipPolygonPoints];
        const int32_t points = ClipPolygonByRegion(*region, triangle, 3, polygon, kMaxClipPolygonPoints);
        CPlane u{};
        CPlane v{};
        MakePlanes(input + t, u, v);
        // Fans out from point 0: five points give three triangles, nine vertices. Fewer than three
        // points give none.
        for (int32_t i = 1; i + 1 < points; ++i) {
            // Stops before a triangle that would not fit, so count stays a multiple of three.
            if (written + 3 > capacity) {
                count = written;
                return;
            }
            for (const CVector2* p : {&polygon[0], &polygon[i], &polygon[i + 1]}) {
                CRenderVertex& out = vertices[written++];
                out = first;
                out.x = p->x;
                out.y = p->y;
                out.u = u.At(*p);
                out.v = v.At(*p);
            }
        }
    }
    count = written;
}

int32_t ClipPolygonByRegion(const CClipRegion& region, const CVector2* subject, int32_t subjectCount, CVector2* out,
    int32_t capacity)
{
    const int32_t points = region.PointCount();
    if (points < 3)
        return 0;
    const CVector2* r = region.points;
    // LineThrough keeps the inner side only for one winding. The square (0, 0), (10, 0), (10, 10),
    // (0, 10) gives 100 here and is walked backwards.
    const bool reversed =
        (r[2].y - r[0].y) * (r[1].x - r[0].x) - (r[1].y - r[0].y) * (r[2].x - r[0].x) > kOrientationLimit;
    // The two buffers swap roles after each edge, as ClipByLine cannot write over the polygon it
    // is reading.
    CVector2 buffers[2][kWorkPoints];
    int32_t count = std::min(subjectCount, kWorkPoints);
    std::copy(subject, subject + count, buffers[0]);
    int current = 0;
    for (int32_t i = 0; i < points; ++i) {
        const int32_t from = reversed ? points - 1 - i : i;
        const int32_t to = reversed ? (from + points - 1) % points : (from + 1) % points;
        count = ClipByLine(LineThrough(r[from], r[to]), buffers[current], count, buffers[1 - current]);
        current = 1 - current;
    }
    count = std::min(count, capacity);
    std::copy(buffers[current], buffers[current] + count, out);
    return count;
}

int32_t ReduceConvexPolygon(CVector2* polygon, int32_t count)
{
    // Areas are measured again after each removal, because dropping a point changes the corners of
    // both neighbours. On a tie the lowest index goes.
    while (count > CClipRegion::kMaxPoints) {
        int32_t cheapest = 0;
        float cheapestArea = 0;
        for (int32_t i = 0; i < count; ++i) {
            const CVector2& a = polygon[(i + count - 1) % count];
            const CVector2& b = polygon[i];
            const CVector2& c = polygon[(i + 1) % count];
            // Twice the area of the corner triangle that dropping b cuts off.
            const float area = std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
            if (i == 0 || area < cheapestArea) {
                cheapest = i;
                cheapestArea = area;
            }
        }
        std::copy(polygon + cheapest + 1, polygon + count, polygon + cheapest);
        --count;
    }
    return count;
}

} // namespace zj::graphics
