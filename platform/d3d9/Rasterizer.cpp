/*
 * Turns triangles, lines and points into runs of pixels handed to a sink callback. Triangles are
 * snapped to fixed point and walked row by row, with integer steppers giving the first and last
 * column; those beyond the guard band are clipped to a polygon and drawn as a fan. Lines step
 * along their longer axis and emit single pixels, and points round to one pixel. Clipping to the
 * target rectangle happens before the sink is called, so it receives non-empty runs inside the
 * clip.
 */
#include "platform/d3d9/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::d3d9 {
namespace {

// With 256 subpixels a coordinate stays within 2^24 and a difference within 2^25, so the edge
// products, around 2^50, fit 64 bits. A wider band or finer subpixels use up that room.
constexpr double kGuardBand = 65536.0;
constexpr std::int64_t kSubpixels = 256;

struct SFixedPoint {
    std::int64_t x;
    std::int64_t y;
};

struct SPoint {
    double x;
    double y;
};

// floor(n / d) for d > 0.
std::int64_t FloorDiv(std::int64_t n, std::int64_t d)
{
    // Integer division truncates toward zero, so negative inexact results need one less: -7 / 2
    // gives -3, the floor is -4.
    std::int64_t q = n / d;
    if (n % d != 0 && n < 0)
        --q;
    return q;
}

// floor((n0 + dn x row) / d), stepped row by row without dividing.
class CEdgeStepper {
public:
    CEdgeStepper() = default;
    CEdgeStepper(std::int64_t n0, std::int64_t dn, std::int64_t d, std::int64_t row) : m_d(d)
    {
        // Splits n and dn into floor quotient and remainder, with 0 <= m_r < m_d kept from here
        // on. With n = 5, dn = -7, d = 4 the value is 1 remainder 1 and the step -2 remainder 1,
        // so the next value is -1 remainder 2, which is floor(-2 / 4).
        const std::int64_t n = n0 + dn * row;
        m_q = FloorDiv(n, d);
        m_r = n - m_q * d;
        m_dq = FloorDiv(dn, d);
        m_dr = dn - m_dq * d;
    }

    std::int64_t Value() const { return m_q; }

    void Step()
    {
        m_q += m_dq;
        m_r += m_dr;
        // Both remainders are below m_d, so their sum is below 2 * m_d and one carry is enough.
        if (m_r >= m_d) {
            m_r -= m_d;
            ++m_q;
        }
    }

private:
    std::int64_t m_q = 0, m_r = 0, m_dq = 0, m_dr = 0, m_d = 1;
};

// With dy = 0 the edge function depends on the row alone, so no column bound can be derived from
// it.
struct SHorizontalEdge {
    std::int64_t dx;
    std::int64_t y;
    std::int64_t bias;
};

// Edge i -> j of a clockwise triangle has E(p) = dx (py - yi) - dy (px - xi) > 0 inside;
// a centre on the edge (E = 0) counts for top and left edges. Each edge bounds the
// covered columns of a row from one side, or (horizontal) decides whole rows.
struct STriangleEdges {
    CEdgeStepper left[3];
    CEdgeStepper right[3];
    SHorizontalEdge horizontal[3];
    int leftCount = 0, rightCount = 0, horizontalCount = 0;

    void Add(const SFixedPoint& a, const SFixedPoint& b, std::int64_t firstRow)
    {
        const std::int64_t dx = b.x - a.x;
        const std::int64_t dy = b.y - a.y;
        // With y pointing down and clockwise order, an edge going up is a left edge and a level
        // edge going right is a top edge.
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        // E is an integer, so E > 0 is the same as E >= 1.
        const std::int64_t bias = topLeft ? 0 : 1;
        // E at centre (px, py) = -dy * 256 px + dx * 256 py - dx * yi + dy * xi, covered when E >= bias.
        const std::int64_t c0 = dy * a.x - dx * a.y;
        // Solving E >= bias for px gives a lower bound, rounded up by adding d - 1 before the
        // floor division; the other branch gives an upper bound, rounded down. A vertical edge at
        // x = 1 yields first column 1 as a left edge and last column 0 as a right edge, so
        // triangles sharing it neither overlap nor leave a gap.
        if (dy < 0) {
            const std::int64_t d = -dy * kSubpixels;
            left[leftCount++] = CEdgeStepper(bias - c0 + d - 1, -dx * kSubpixels, d, firstRow);
        } else if (dy > 0) {
            const std::int64_t d = dy * kSubpixels;
            right[rightCount++] = CEdgeStepper(c0 - bias, dx * kSubpixels, d, firstRow);
        } else {
            horizontal[horizontalCount++] = {dx, a.y, bias};
        }
    }

    bool RowCovered(std::int64_t row) const
    {
        for (int i = 0; i < horizontalCount; ++i) {
            // On a row exactly at the edge the product is 0: a top edge with bias 0 keeps the row,
            // a bottom edge with bias 1 drops it.
            if (horizontal[i].dx * (row * kSubpixels - horizontal[i].y) < horizontal[i].bias)
                return false;
        }
        return true;
    }

    void Step()
    {
        for (int i = 0; i < leftCount; ++i)
            left[i].Step();
        for (int i = 0; i < rightCount; ++i)
            right[i].Step();
    }
};

void RasterizeFixed(SFixedPoint v0, SFixedPoint v1, SFixedPoint v2, const SClipRect& clip, SpanSink sink, void* context)
{
    // Twice the signed area, taken after snapping, so slivers that collapse onto a line are
    // dropped here.
    const std::int64_t area = (v1.x - v0.x) * (v2.y - v0.y) - (v1.y - v0.y) * (v2.x - v0.x);
    if (area == 0)
        return;
    // The edge rules assume clockwise order; swapping two corners means both windings are drawn.
    if (area < 0)
        std::swap(v1, v2);
    const std::int64_t minY = std::min({v0.y, v1.y, v2.y});
    const std::int64_t maxY = std::max({v0.y, v1.y, v2.y});
    // The double negation makes a ceiling: minY = 257 gives -FloorDiv(-257, 256) = 2, the first
    // row centre not above the triangle.
    const std::int64_t firstRow = std::max<std::int64_t>(-FloorDiv(-minY, kSubpixels), clip.top);
    const std::int64_t lastRow = std::min<std::int64_t>(FloorDiv(maxY, kSubpixels), clip.bottom - 1);
    if (firstRow > lastRow)
        return;
    STriangleEdges edges;
    edges.Add(v0, v1, firstRow);
    edges.Add(v1, v2, firstRow);
    edges.Add(v2, v0, firstRow);
    // Stepping sits in the loop header so that it also runs after continue; otherwise the edges
    // would lag behind row.
    for (std::int64_t row = firstRow; row <= lastRow; ++row, edges.Step()) {
        if (!edges.RowCovered(row))
            continue;
        std::int64_t x0 = clip.left;
        std::int64_t x1 = clip.right - 1;
        for (int i = 0; i < edges.leftCount; ++i)
            x0 = std::max(x0, edges.left[i].Value());
        for (int i = 0; i < edges.rightCount; ++i)
            x1 = std::min(x1, edges.right[i].Value());
        // Thin triangles can pass between two centres and leave a row empty. x1 is inclusive here,
        // while the sink takes an exclusive end.
        if (x0 <= x1)
            sink(context, static_cast<std::int32_t>(row), static_cast<std::int32_t>(x0), static_cast<std::int32_t>(x1 + 1));
    }
}

SFixedPoint Snap(const SPoint& p)
{
    // Floor after adding a half rounds ties upward on both sides of zero, so the snapping grid is
    // uniform across it.
    return {static_cast<std::int64_t>(std::floor(p.x * kSubpixels + 0.5)),
        static_cast<std::int64_t>(std::floor(p.y * kSubpixels + 0.5))};
}

bool InsideGuardBand(const SPoint& p)
{
    return std::fabs(p.x) <= kGuardBand && std::fabs(p.y) <= kGuardBand;
}

// Where the segment crosses the line of one guard band side. The end points are taken
// in a fixed order, so that two triangles sharing the edge get the same point.
SPoint Intersect(SPoint a, SPoint b, int axis, double bound)
{
    if (b.x < a.x || (b.x == a.x && b.y < a.y))
        std::swap(a, b);
    const double av = axis == 0 ? a.x : a.y;
    const double bv = axis == 0 ? b.x : b.y;
    // Callers pass ends on opposite sides of the bound, so the divisor is not zero. The clipped
    // coordinate is afterwards set to the bound itself, removing the rounding error of t.
    const double t = (bound - av) / (bv - av);
    SPoint p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    (axis == 0 ? p.x : p.y) = bound;
    return p;
}

// One Sutherland-Hodgman pass against the side value * sign <= bound of an axis.
int ClipPolygon(const SPoint* in, int count, SPoint* out, int axis, double sign)
{
    const auto inside = [&](const SPoint& p) { return (axis == 0 ? p.x : p.y) * sign <= kGuardBand; };
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const SPoint& a = in[i];
        const SPoint& b = in[(i + 1) % count];
        if (inside(a))
            out[written++] = a;
        // An edge that changes sides adds its crossing point, whichever way it goes. A polygon
        // wholly outside yields 0 points.
        if (inside(a) != inside(b))
            out[written++] = Intersect(a, b, axis, kGuardBand * sign);
    }
    return written;
}

bool MissesClip(const SPoint* p, const SClipRect& clip)
{
    const double minX = std::min({p[0].x, p[1].x, p[2].x});
    const double maxX = std::max({p[0].x, p[1].x, p[2].x});
    const double minY = std::min({p[0].y, p[1].y, p[2].y});
    const double maxY = std::max({p[0].y, p[1].y, p[2].y});
    // The spare pixel leaves room for snapping and makes the test conservative: with clip.left =
    // 0, maxX = -0.5 is kept although it may cover nothing.
    return maxX < clip.left - 1.0 || minX > clip.right || maxY < clip.top - 1.0 || minY > clip.bottom;
}

// Lights the pixels of a line along its major axis a (b is the minor one).
struct SLineWalk {
    double a0, b0, a1, b1;
    std::int32_t aMin, aMax, bMin, bMax; // clip range, inclusive
    bool swapped;                        // a is y

    // Whole-numbered a and b, compared before any integer conversion.
    void Emit(double a, double b, SpanSink sink, void* context) const
    {
        // Converting an out-of-range double to an integer is undefined, hence the test on doubles.
        // Written as a negated conjunction, it also rejects NaN.
        if (!(b >= bMin && b <= bMax && a >= aMin && a <= aMax))
            return;
        const auto x = static_cast<std::int32_t>(swapped ? b : a);
        const auto y = static_cast<std::int32_t>(swapped ? a : b);
        sink(context, y, x, x + 1);
    }

    void Run(bool lastPixel, SpanSink sink, void* context) const
    {
        // RasterizeLine drops zero-length lines and passes the longer axis as a, so the divisor is
        // not zero and the slope is within -1 to 1.
        const double slope = (b1 - b0) / (a1 - a0);
        const bool forward = a1 > a0;
        // Centre lines crossed, the start included and the end excluded.
        const double first = forward ? std::ceil(a0) : std::floor(a1) + 1.0;
        // From 0.5 to 3 the centres are 1 and 2; from 3 back to 0.5 they are 1, 2 and 3, as the
        // start now is 3.
        const double last = forward ? std::ceil(a1) - 1.0 : std::floor(a0);
        // Cutting the range before the loop keeps lines far outside the clip from costing
        // iterations.
        const double from = std::max(first, static_cast<double>(aMin));
        const double to = std::min(last, static_cast<double>(aMax));
        for (double a = from; a <= to; a += 1.0)
            Emit(a, std::floor(b0 + (a - a0) * slope + 0.5), sink, context);
        if (!lastPixel)
            return;
        const double endA = std::floor(a1 + 0.5);
        const double endB = std::floor(b1 + 0.5);
        // The end pixel is emitted only if the walk did not reach its column, so it is not lit
        // twice: ending at 2.3 it is column 2, already walked, but ending at 3 it is new.
        if (!(endA >= first && endA <= last))
            Emit(endA, endB, sink, context);
    }
};

} // namespace

bool TriangleMissesClip(const double x[3], const double y[3], const SClipRect& clip)
{
    const SPoint corners[3] = {{x[0], y[0]}, {x[1], y[1]}, {x[2], y[2]}};
    return clip.left >= clip.right || clip.top >= clip.bottom || MissesClip(corners, clip);
}

void RasterizeTriangle(const double x[3], const double y[3], const SClipRect& clip, SpanSink sink, void* context)
{
    const SPoint corners[3] = {{x[0], y[0]}, {x[1], y[1]}, {x[2], y[2]}};
    if (TriangleMissesClip(x, y, clip))
        return;
    if (InsideGuardBand(corners[0]) && InsideGuardBand(corners[1]) && InsideGuardBand(corners[2])) {
        RasterizeFixed(Snap(corners[0]), Snap(corners[1]), Snap(corners[2]), clip, sink, context);
        return;
    }
    // Each of the four passes adds at most one corner to a convex polygon, so a triangle ends with
    // at most 7. The passes alternate between the buffers and the result is in b.
    SPoint a[8];
    SPoint b[8];
    int count = ClipPolygon(corners, 3, a, 0, 1.0);
    count = ClipPolygon(a, count, b, 0, -1.0);
    count = ClipPolygon(b, count, a, 1, 1.0);
    count = ClipPolygon(a, count, b, 1, -1.0);
    // Neighbouring fan triangles share identically snapped corners, so the edge rule covers their
    // common edge once. Fewer than three points draw nothing.
    for (int i = 1; i + 1 < count; ++i)
        RasterizeFixed(Snap(b[0]), Snap(b[i]), Snap(b[i + 1]), clip, sink, context);
}

void RasterizeLine(double x0, double y0, double x1, double y1, bool lastPixel, const SClipRect& clip, SpanSink sink,
    void* context)
{
    if ((x0 == x1 && y0 == y1) || clip.left >= clip.right || clip.top >= clip.bottom)
        return;
    // Exact diagonals count as x-major.
    if (std::fabs(x1 - x0) >= std::fabs(y1 - y0))
        SLineWalk{x0, y0, x1, y1, clip.left, clip.right - 1, clip.top, clip.bottom - 1, false}.Run(lastPixel, sink, context);
    else
        SLineWalk{y0, x0, y1, x1, clip.top, clip.bottom - 1, clip.left, clip.right - 1, true}.Run(lastPixel, sink, context);
}

void RasterizePoint(double x, double y, const SClipRect& clip, SpanSink sink, void* context)
{
    // Centres are at integers, so this picks the nearest one, with 2.5 going to 3.
    const double px = std::floor(x + 0.5);
    const double py = std::floor(y + 0.5);
    if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom)
        return;
    const auto ix = static_cast<std::int32_t>(px);
    sink(context, static_cast<std::int32_t>(py), ix, ix + 1);
}

} // namespace platform::d3d9
