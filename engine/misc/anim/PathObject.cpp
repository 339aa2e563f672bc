/*
 * Makes a path usable as a clip object: placing it rewrites only the path's frame, and drawing
 * shows its debug lines. Each placement setter takes a copy of the frame, changes one part and
 * stores it back, so the points follow without being touched.
 */
#include "engine/misc/anim/PathObject.h"

namespace zj::misc::anim {

using zj::misc::CVector2;

namespace {

// Squared clip units within which a point hits the curve.
constexpr float kHitDistanceSquared = 9.0f;

} // namespace

const char* const CPathObject::kTypeName = "path";

CPathObject::CPathObject(zj::core::CClock* clock) : CClipObject(clock) {}

CPathObject::~CPathObject() = default;

void CPathObject::Draw(zj::graphics::CRenderer& renderer)
{
    if (IsVisible())
        m_path.DrawDebug(renderer, zj::graphics::CColor(0xFFFFFF00u));
}

void CPathObject::SetCorners(const ClipCorners& corners)
{
    ClipGeometry frame = m_path.GetFrame();
    frame.corners = corners;
    m_path.SetFrame(frame);
}

void CPathObject::SetAngle(float radians)
{
    ClipGeometry frame = m_path.GetFrame();
    frame.angle = radians;
    m_path.SetFrame(frame);
}

void CPathObject::SetPositionRaw(const CVector2& position)
{
    ClipGeometry frame = m_path.GetFrame();
    frame.position = position;
    m_path.SetFrame(frame);
}

bool CPathObject::HitTest(const CVector2& point)
{
    CVector2 offset{0.0f, 0.0f};
    m_path.GetNearestParameter(point, offset);
    // Both sides are squared, so the reach is 3 units: an offset of (2, 2) gives 8 and hits, (3,
    // 1) gives 10 and misses.
    return offset.x * offset.x + offset.y * offset.y <= kHitDistanceSquared;
}

void CPathObject::LoadFromRecord(const ClipObjectRecord* record, LoadPathHelper* paths)
{
    // Comes before the base call because it also puts back the unit frame, which would wipe any
    // placement set during that call.
    m_path = CPath(); // a second load starts over
    CClipObject::LoadFromRecord(record, paths);
    if (record == nullptr || record->kind != kClipKindPath)
        return;
    const auto* pathRecord = reinterpret_cast<const ClipPathRecord*>(record);
    // The path is still empty, so this only stores the flag; AddPoint then builds the segments,
    // the closing one included.
    m_path.SetClosed(pathRecord->closed != 0);
    const ClipPathPointRecord* points = GetClipRecordPathPoints(pathRecord);
    for (uint32_t i = 0; i < pathRecord->pointCount; ++i) {
        const ClipPathPointRecord& p = points[i];
        m_path.AddPoint({{p.p1[0], p.p1[1]}, {p.p2[0], p.p2[1]}, {p.anchor[0], p.anchor[1]}});
    }
}

std::unique_ptr<CClipObject> CPathObject::Clone() { return std::make_unique<CPathObject>(*this); }

} // namespace zj::misc::anim
