/*
 * Builds an editable chain of cubic Bézier curves and converts between positions and shares of its
 * arc length. Points are stored in unit coordinates of a frame, so moving the frame moves the
 * path, while lengths are kept in clip units. Each segment caches samples and running lengths,
 * refers to its two points by raw pointer, and must be recomputed when its points change. In a
 * closed path the last segment leads back to the first point and has to be taken off before the
 * chain is changed.
 */
#include "engine/misc/anim/Path.h"

#include "engine/graphics/QuadCoordinates.h"
#include "engine/graphics/Renderer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zj::misc::anim {

using zj::misc::CVector2;

namespace {

// Bounds thinner than this cannot carry unit coordinates.
constexpr float kThinBounds = 0.001f;
// Slack when finding the sample step of a length.
constexpr float kLengthSlack = 0.001f;
constexpr float kDebugMarkSize = 4.0f;

float Distance(const CVector2& a, const CVector2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool InUnitRange(float value) { return value >= 0.0f && value <= 1.0f; } // NaN is outside

ClipGeometry UnitFrame()
{
    return {{0.0f, 0.0f}, {{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}}, 0.0f};
}

} // namespace

CPath::CPath() : m_frame(UnitFrame()) {}

CPath::CPath(const CPath& other) : m_closed(other.m_closed), m_frame(other.m_frame)
{
    // Segments are rebuilt by AddPoint, not copied, because they hold pointers to the other path's
    // points. The flag and frame are set first, as the rebuilt segments depend on them.
    for (const auto& point : other.m_points)
        AddPoint(*point);
}

CPath& CPath::operator=(const CPath& other)
{
    if (this != &other) {
        // The copy is complete before anything here changes, so an exception leaves this path
        // whole. Swapping moves only the owners of the points, so the swapped segments still refer
        // to the right ones; the old points die with the copy.
        CPath copy(other);
        std::swap(m_points, copy.m_points);
        std::swap(m_segments, copy.m_segments);
        m_closed = copy.m_closed;
        m_length = copy.m_length;
        m_frame = copy.m_frame;
    }
    return *this;
}

CPath::~CPath() = default;

CVector2 CPath::Map(const CVector2& unit) const
{
    CVector2 quad[4];
    m_frame.ToWorldQuad(quad);
    return zj::graphics::ProjectQuadPoint(quad, unit.x, unit.y);
}

CVector2 CPath::CurvePoint(const CPathSegment& segment, float t) const
{
    CVector2 out{};
    zj::misc::CubicBezierPoint(out, Map(segment.start->anchor), Map(segment.end->anchor), Map(segment.start->p1),
        Map(segment.end->p2), t);
    return out;
}

CVector2 CPath::StepPoint(const CPathSegment& segment, int k) const
{
    if (k == 0)
        return Map(segment.start->anchor);
    if (k == CPathSegment::kSteps)
        return Map(segment.end->anchor);
    // Samples hold steps 1 to 15 only, at index k - 1; the ends are read from the anchors.
    return Map(segment.samples[k - 1]);
}

void CPath::ComputeSegment(CPathSegment& segment) const
{
    // Lengths are measured in clip units, so the control points are mapped before sampling. Each
    // entry sums the chords so far, which makes a length slightly shorter than the true curve
    // where it bends.
    const CVector2 p0 = Map(segment.start->anchor);
    const CVector2 p1 = Map(segment.start->p1);
    const CVector2 p2 = Map(segment.end->p2);
    const CVector2 p3 = Map(segment.end->anchor);
    CVector2 previous = p0;
    float running = 0.0f;
    segment.lengths[0] = 0.0f;
    for (int k = 1; k < CPathSegment::kSteps; ++k) {
        CVector2 sample{};
        zj::misc::CubicBezierPoint(sample, p0, p3, p1, p2, static_cast<float>(k) / CPathSegment::kSteps);
        running += Distance(sample, previous);
        segment.lengths[k] = running;
        // Kept in unit coordinates, so the samples follow the frame when SetFrame replaces it.
        segment.samples[k - 1] = m_frame.ToQuadCoordinates(sample);
        previous = Map(segment.samples[k - 1]); // lengths follow the stored samples
    }
    segment.lengths[CPathSegment::kSteps] = segment.lengths[CPathSegment::kSteps - 1] + Distance(p3, previous);
}

void CPath::AddSegment(const CPathPoint* start, const CPathPoint* end)
{
    CPathSegment segment{};
    segment.start = start;
    segment.end = end;
    ComputeSegment(segment);
    m_segments.push_back(segment);
}

void CPath::RecomputeLength()
{
    m_length = 0.0f;
    for (const CPathSegment& segment : m_segments)
        m_length += segment.lengths[CPathSegment::kSteps];
}

void CPath::AppendSegment()
{
    // Needs at least two points. Adding C to a closed A, B takes off B-A, then adds B-C and C-A.
    const size_t n = m_points.size();
    if (m_closed && !m_segments.empty())
        m_segments.pop_back(); // the closing segment
    AddSegment(m_points[n - 2].get(), m_points[n - 1].get());
    if (m_closed)
        AddSegment(m_points[n - 1].get(), m_points[0].get());
    RecomputeLength();
}

void CPath::AddPoint(const CPathPoint& point)
{
    if (!InUnitRange(point.anchor.x) || !InUnitRange(point.anchor.y))
        return;
    // The point lives on the heap, so segment pointers survive when the vector grows.
    m_points.push_back(std::make_unique<CPathPoint>(point));
    if (m_points.size() >= 2)
        AppendSegment();
}

CPathPoint* CPath::AddTransformedPoint(const CVector2& anchor, const CVector2& p1, const CVector2& p2)
{
    // The stored order is handles, then anchor, unlike the parameters. The anchor may fall outside
    // 0..1 here, which AddPoint would refuse; Normalize then fits the frame around it unless the
    // bounds are too thin.
    const CPathPoint point{m_frame.ToQuadCoordinates(p1), m_frame.ToQuadCoordinates(p2), m_frame.ToQuadCoordinates(anchor)};
    m_points.push_back(std::make_unique<CPathPoint>(point));
    CPathPoint* stored = m_points.back().get();
    if (m_points.size() >= 2) {
        AppendSegment();
        Normalize();
    }
    return stored;
}

void CPath::RemoveFromOpenPath(size_t index)
{
    if (index + 1 == m_points.size()) {
        if (!m_segments.empty())
            m_segments.pop_back();
    } else {
        // The segment that starts at the point is index; the one before it takes its end.
        if (index > 0) {
            // With points A, B, C, D, removing B makes A-B end at C and drops B-C, leaving A-C and
            // C-D.
            m_segments[index - 1].end = m_segments[index].end;
            ComputeSegment(m_segments[index - 1]);
        }
        m_segments.erase(m_segments.begin() + static_cast<std::ptrdiff_t>(index));
    }
    m_points.erase(m_points.begin() + static_cast<std::ptrdiff_t>(index));
}

void CPath::RemovePoint(const CPathPoint* point)
{
    const auto found = std::find_if(
        m_points.begin(), m_points.end(), [point](const std::unique_ptr<CPathPoint>& p) { return p.get() == point; });
    if (found == m_points.end())
        return;
    const size_t index = static_cast<size_t>(found - m_points.begin());
    // A closed path is opened around the removal, so the closing segment never refers
    // to a removed point, and closed again.
    const bool closed = m_closed;
    if (closed && !m_segments.empty())
        m_segments.pop_back();
    m_closed = false;
    RemoveFromOpenPath(index);
    m_closed = closed;
    // A single remaining point gets no closing segment, though the path stays marked closed.
    if (closed && m_points.size() >= 2)
        AddSegment(m_points.back().get(), m_points.front().get());
    RecomputeLength();
    Normalize();
}

CPathPoint* CPath::GetPoint(int n)
{
    return n >= 0 && n < GetPointCount() ? m_points[static_cast<size_t>(n)].get() : nullptr;
}

const CPathPoint* CPath::GetPoint(int n) const
{
    return n >= 0 && n < GetPointCount() ? m_points[static_cast<size_t>(n)].get() : nullptr;
}

void CPath::SetClosed(bool closed)
{
    if (m_closed) {
        if (!closed && !m_segments.empty()) {
            m_segments.pop_back();
            RecomputeLength();
            m_closed = false;
            Normalize();
        }
    } else if (closed && m_points.size() >= 2) {
        AddSegment(m_points.back().get(), m_points.front().get());
        RecomputeLength();
        m_closed = true;
        Normalize();
    }
    // With fewer than two points only the flag changes; AppendSegment adds the closing segment
    // once a second point arrives.
    m_closed = closed;
}

CVector2 CPath::GetPointAt(float parameter) const
{
    if (m_segments.empty())
        return {-1.0f, -1.0f};
    if (!(m_length > 0.0f))
        return Map(m_points.front()->anchor); // every point is the same point
    const float share = parameter > 0.0f ? std::min(parameter, 1.0f) : 0.0f; // NaN counts as 0
    const float target = share * m_length;
    // The first segment that reaches the target; the last one when rounding leaves none.
    const CPathSegment* segment = &m_segments.back();
    float before = m_length - segment->lengths[CPathSegment::kSteps];
    float accumulated = 0.0f;
    for (const CPathSegment& s : m_segments) {
        // With segment lengths 30 and 70, parameter 0.5 gives a target of 50, which lies 20 into
        // the second segment.
        if (accumulated + s.lengths[CPathSegment::kSteps] >= target) {
            segment = &s;
            before = accumulated;
            break;
        }
        accumulated += s.lengths[CPathSegment::kSteps];
    }
    const float along = target - before;
    int k = CPathSegment::kSteps - 1;
    for (int i = 0; i < CPathSegment::kSteps; ++i) {
        // The slack keeps a length that rounding pushed just past a step from moving on to the
        // next one.
        if (along <= segment->lengths[i + 1] + kLengthSlack) {
            k = i;
            break;
        }
    }
    const float chord = segment->lengths[k + 1] - segment->lengths[k];
    // A chord between equal points has no inside: it stands at its start.
    const float within = chord > 0.0f ? (along - segment->lengths[k]) / chord : 0.0f;
    // The slack can carry the value slightly past the end, so it is clamped. Length only picks the
    // curve parameter; the point returned lies on the curve itself, not on the chord.
    const float u = std::clamp((static_cast<float>(k) + within) / CPathSegment::kSteps, 0.0f, 1.0f);
    return CurvePoint(*segment, u);
}

float CPath::GetNearestParameter(const CVector2& point, CVector2& offset) const
{
    if (m_segments.empty())
        return 0.0f;
    const CVector2 first = Map(m_segments.front().start->anchor);
    float best = Distance(first, point);
    offset = {first.x - point.x, first.y - point.y};
    if (!(m_length > 0.0f))
        return 0.0f;
    float result = 0.0f;
    float before = 0.0f;
    for (const CPathSegment& segment : m_segments) {
        CVector2 from = StepPoint(segment, 0);
        for (int k = 0; k < CPathSegment::kSteps; ++k) {
            const CVector2 to = StepPoint(segment, k + 1);
            CVector2 closest{};
            zj::misc::ClosestPointOnSegment(closest, from, to, point);
            const float distance = Distance(closest, point);
            // Strictly less, so among equal distances the earliest parameter wins; on a closed
            // path a tie at the start gives 0 rather than 1.
            if (distance < best) {
                best = distance;
                offset = {closest.x - point.x, closest.y - point.y};
                // A closest point 2 past a step at 17.5, in a segment that begins at 30 of a total
                // 100, gives 0.495.
                result = (Distance(closest, from) + segment.lengths[k] + before) / m_length;
            }
            from = to;
        }
        before += segment.lengths[CPathSegment::kSteps];
    }
    return result;
}

zj::graphics::CRectF CPath::GetBounds() const
{
    if (m_points.empty())
        return {0.0f, 0.0f, 0.0f, 0.0f};
    CVector2 low = Map(m_points.front()->anchor);
    CVector2 high = low;
    auto take = [&](const CVector2& p) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    };
    // Handles do not count, only the sampled points, with the anchors included as steps 0 and 16.
    for (const CPathSegment& segment : m_segments) {
        for (int k = 0; k <= CPathSegment::kSteps; ++k)
            take(StepPoint(segment, k));
    }
    return {low.x, low.y, high.x - low.x, high.y - low.y};
}

void CPath::Normalize()
{
    const zj::graphics::CRectF bounds = GetBounds();
    // Dividing by such a small side would blow up, so a straight horizontal or vertical path keeps
    // its old frame and coordinates.
    if (std::fabs(bounds.width) < kThinBounds || std::fabs(bounds.height) < kThinBounds)
        return;
    auto rebase = [&](const CVector2& unit) {
        const CVector2 p = Map(unit);
        return CVector2{(p.x - bounds.x) / bounds.width, (p.y - bounds.y) / bounds.height};
    };
    // Map still uses the old frame here, so every point must be rebased before the frame changes.
    // With bounds at (10, 20) and size 100 x 50, the clip point (60, 45) becomes (0.5, 0.5).
    for (auto& point : m_points)
        *point = {rebase(point->p1), rebase(point->p2), rebase(point->anchor)};
    const float halfWidth = bounds.width / 2.0f;
    const float halfHeight = bounds.height / 2.0f;
    m_frame.position = {bounds.x + halfWidth, bounds.y + halfHeight};
    m_frame.corners = {{{-halfWidth, -halfHeight}, {halfWidth, -halfHeight}, {halfWidth, halfHeight}, {-halfWidth, halfHeight}}};
    // The old rotation is already in the mapped points.
    m_frame.angle = 0.0f;
    // Until this runs, the samples are still in the old frame's coordinates.
    for (CPathSegment& segment : m_segments)
        ComputeSegment(segment);
    RecomputeLength();
}

void CPath::DrawDebug(zj::graphics::CRenderer& renderer, const zj::graphics::CColor& color) const
{
    // Draws the chords that lengths and nearest points are measured on, not the exact curve.
    for (const CPathSegment& segment : m_segments) {
        CVector2 from = StepPoint(segment, 0);
        for (int k = 1; k <= CPathSegment::kSteps; ++k) {
            const CVector2 to = StepPoint(segment, k);
            renderer.DrawLine(from, to, color);
            from = to;
        }
    }
    const float half = kDebugMarkSize / 2.0f;
    for (const auto& point : m_points) {
        const CVector2 anchor = Map(point->anchor);
        renderer.DrawRect({anchor.x - half, anchor.y - half, kDebugMarkSize, kDebugMarkSize}, color);
    }
}

} // namespace zj::misc::anim
