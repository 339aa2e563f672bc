#pragma once

#include "engine/core/Color.h"
#include "engine/core/Geometry.h"
#include "engine/graphics/RenderTypes.h"
#include "engine/misc/anim/ClipGeometry.h"

#include <memory>
#include <vector>

namespace zj::graphics {
class CRenderer;
}

namespace zj::misc::anim {

// One point of a path in unit coordinates of the path's frame: the handle leaving the
// anchor, the handle arriving at it, and the anchor. The layout of ClipPathPointRecord.
struct CPathPoint {
    zj::misc::CVector2 p1;
    zj::misc::CVector2 p2;
    zj::misc::CVector2 anchor;
};

// A cubic Bézier between two points, sampled at 16 steps so positions can be found by
// arc length: samples at 1/16 .. 15/16 (unit coordinates) and the lengths from the start
// to each step (clip units; lengths[16] is the segment's length).
struct CPathSegment {
    static constexpr int kSteps = 16;

    const CPathPoint* start;
    const CPathPoint* end;
    zj::misc::CVector2 samples[kSteps - 1];
    float lengths[kSteps + 1];
};

// A chain of cubic Bézier segments through points, open or closed, placed in the clip by
// its frame: unit coordinates (0, 0) and (1, 1) are the frame's first and third corners.
// Points keep their addresses while the path lives.
class CPath {
public:
    // Closed, no points, the unit frame.
    CPath();
    // The closed flag and the frame, then the points as AddPoint takes them.
    CPath(const CPath& other);
    CPath& operator=(const CPath& other);
    ~CPath();

    // Appends point unless its anchor lies outside 0..1; the frame stays.
    void AddPoint(const CPathPoint& point);
    // Appends a point given in clip coordinates and normalises the path.
    CPathPoint* AddTransformedPoint(
        const zj::misc::CVector2& anchor, const zj::misc::CVector2& p1, const zj::misc::CVector2& p2);
    // Removes the point with that address (nothing for another one), then normalises.
    void RemovePoint(const CPathPoint* point);
    // Null when n is outside the points.
    CPathPoint* GetPoint(int n);
    const CPathPoint* GetPoint(int n) const;
    int GetPointCount() const { return static_cast<int>(m_points.size()); }
    int GetSegmentCount() const { return static_cast<int>(m_segments.size()); }
    const CPathSegment& GetSegment(int n) const { return m_segments[static_cast<size_t>(n)]; }

    void SetClosed(bool closed);
    bool IsClosed() const { return m_closed; }
    float GetLength() const { return m_length; }

    // The point at a share (clamped to 0..1) of the length along the curve, in clip
    // coordinates; (-1, -1) without segments.
    zj::misc::CVector2 GetPointAt(float parameter) const;
    // The parameter of the curve's point nearest to point; offset becomes that point
    // minus point (left alone without segments).
    float GetNearestParameter(const zj::misc::CVector2& point, zj::misc::CVector2& offset) const;
    // The axis-aligned bounds of the anchors and samples, in clip coordinates.
    zj::graphics::CRectF GetBounds() const;
    // Re-bases the points on their bounds, which become the frame, without rotation.
    void Normalize();

    ClipGeometry GetFrame() const { return m_frame; }
    // Replaces the frame only: the samples and lengths stay as they are.
    void SetFrame(const ClipGeometry& frame) { m_frame = frame; }

    // 16 lines along each segment and a 4 x 4 outline around each anchor.
    void DrawDebug(zj::graphics::CRenderer& renderer, const zj::graphics::CColor& color) const;

private:
    // Unit coordinates to clip coordinates through the frame.
    zj::misc::CVector2 Map(const zj::misc::CVector2& unit) const;
    // The curve of segment at curve parameter t, in clip coordinates.
    zj::misc::CVector2 CurvePoint(const CPathSegment& segment, float t) const;
    // Step k (0..16) of segment in clip coordinates.
    zj::misc::CVector2 StepPoint(const CPathSegment& segment, int k) const;
    void ComputeSegment(CPathSegment& segment) const;
    void AddSegment(const CPathPoint* start, const CPathPoint* end);
    // Extends the segments after a point was appended.
    void AppendSegment();
    void RecomputeLength();
    void RemoveFromOpenPath(size_t index);

    std::vector<std::unique_ptr<CPathPoint>> m_points;
    std::vector<CPathSegment> m_segments;
    bool m_closed = true;
    float m_length = 0.0f;
    ClipGeometry m_frame;
};

} // namespace zj::misc::anim
