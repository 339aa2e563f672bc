/*
 * Holds a polygon as a list of points and derives its position, bounds and hit area from them on
 * request, so nothing has to be refreshed after the points change. LoadFromRecord fills the list
 * from the record's payload; SetPosition then shifts it in place. Drawing is a debugging aid
 * behind a setting that is read on first use and kept in g_debugRender for the whole process.
 */
#include "qe/AreaObject.h"

#include "engine/core/AppSettings.h"
#include "engine/graphics/Renderer.h"
#include "qe/LevelDump.h"

#include <algorithm>

namespace qe {

namespace {

// Whether "debug_render" of "settings" is exactly "true": -1 until first read.
int g_debugRender = -1;

bool DebugRenderOn()
{
    // A missing settings object or node is stored as 0 as well, so settings that appear after the
    // first call are not noticed.
    if (g_debugRender < 0) {
        const zj::core::CAppSettings* settings = zj::core::GetAppSettings();
        const zj::core::CSettingsGroup* node = settings != nullptr
            ? settings->GetRoot().GetChild(zj::core::CKeyStringStorage<16>("settings"), false)
            : nullptr;
        g_debugRender =
            node != nullptr && node->GetAttribute(zj::core::CKeyStringStorage<16>("debug_render")) == "true" ? 1 : 0;
    }
    return g_debugRender == 1;
}

} // namespace

CAreaObject::CAreaObject(CScene& scene) : CSceneObject(scene) {}

CAreaObject::CAreaObject(const CAreaObject& other) = default;

CAreaObject::~CAreaObject() = default;

void CAreaObject::ForgetDebugRenderSettingForTests() { g_debugRender = -1; }

void CAreaObject::LoadFromRecord(const uint8_t* record)
{
    CSceneObject::LoadFromRecord(record);
    m_payload = dump::CObjectRecordView(record).Payload();
    const dump::CAreaPayloadView payload(m_payload);
    m_points.resize(payload.PointCount());
    for (size_t i = 0; i < m_points.size(); ++i)
        m_points[i] = {payload.PointX(i), payload.PointY(i)};
}

// The copy constructor is protected, so std::make_unique could not call it; the new object is
// wrapped by hand.
std::unique_ptr<CSceneObject> CAreaObject::Clone() const { return std::unique_ptr<CSceneObject>(new CAreaObject(*this)); }

// An area adds no asset ids, so the list stays as it came.
zj::core::Result CAreaObject::GetDependencies(zj::res::CAssetIdList*, const zj::core::CKeyString&)
{
    return zj::core::kResultOk;
}

zj::misc::CVector2 CAreaObject::GetPosition() const
{
    // Without this check an empty polygon would divide 0 by 0 below.
    if (m_points.empty())
        return {0, 0};
    zj::misc::CVector2 sum{0, 0};
    for (const zj::misc::CVector2& point : m_points) {
        sum.x += point.x;
        sum.y += point.y;
    }
    // This averages the corners, not the surface: (0,0), (10,0), (10,10), (0,10) give (5,5), while
    // extra points along one edge would pull the result towards it.
    const auto count = static_cast<float>(m_points.size());
    return {sum.x / count, sum.y / count};
}

void CAreaObject::SetPosition(float x, float y)
{
    // Taken before the loop, because moving the first point already changes the mean. With a mean
    // of (5,5), SetPosition(20,5) adds 15 to every x and 0 to every y.
    const zj::misc::CVector2 mean = GetPosition();
    for (zj::misc::CVector2& point : m_points) {
        point.x += x - mean.x;
        point.y += y - mean.y;
    }
}

CAreaObject::CBounds CAreaObject::GetBounds() const
{
    if (m_points.empty())
        return {0, 0, 0, 0};
    // Starts from a real point; starting from zeros would stretch the bounds of a distant polygon
    // to the origin.
    CBounds bounds{m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y};
    for (const zj::misc::CVector2& point : m_points) {
        bounds.minX = std::min(bounds.minX, point.x);
        bounds.minY = std::min(bounds.minY, point.y);
        bounds.maxX = std::max(bounds.maxX, point.x);
        bounds.maxY = std::max(bounds.maxY, point.y);
    }
    return bounds;
}

zj::misc::CVector2 CAreaObject::GetSize() const
{
    const CBounds bounds = GetBounds();
    return {bounds.maxX - bounds.minX, bounds.maxY - bounds.minY};
}

zj::graphics::CRectF CAreaObject::GetRect() const
{
    const CBounds bounds = GetBounds();
    return {bounds.minX, bounds.minY, bounds.maxX - bounds.minX, bounds.maxY - bounds.minY};
}

// A horizontal test segment through the point, crossed with every edge: the point is
// inside when an odd number of counted crossings lies on either side of it, and on the
// outline when a counted crossing is the point itself.
bool CAreaObject::HitTest(const platform::POINT& point)
{
    if (m_points.size() < 3)
        return false;
    const auto px = static_cast<float>(point.x);
    const auto py = static_cast<float>(point.y);
    // The segment reaches 10000 to each side, so an edge farther away than that along the line is
    // not crossed.
    const zj::misc::CVector2 from{px - 10000.0f, py};
    const zj::misc::CVector2 to{px + 10000.0f, py};
    uint32_t left = 0;
    uint32_t right = 0;
    // The y of the corner before the current edge, which decides whether the outline passes
    // through the line at a corner or only touches it.
    float previous = m_points.back().y;
    for (size_t i = 0; i < m_points.size(); ++i) {
        const zj::misc::CVector2& a = m_points[i];
        const zj::misc::CVector2& b = m_points[(i + 1) % m_points.size()];
        // An edge lying on the test line is skipped without updating previous, so the corner after
        // it is still compared with the last one before the flat stretch.
        if (a.y == py && b.y == py)
            continue;
        zj::misc::CVector2 crossing{0, 0};
        const bool intersects = zj::misc::SegmentIntersection(from, to, a, b, crossing);
        bool counted = intersects && b.y != crossing.y && a.y != crossing.y;
        // A corner on the line is counted only by the edge that starts there, and only if its
        // neighbours lie on opposite sides. With py 5, previous 0 and b.y 9 the product is -5 * 4
        // = -20, so it counts; a tip that touches the line gives a positive product.
        if (!counted && a.y == crossing.y)
            counted = (previous - crossing.y) * (b.y - crossing.y) < 0;
        if (counted) {
            if (crossing.x == px)
                return true;
            if (crossing.x < px)
                ++left;
            else
                ++right;
        }
        previous = a.y;
    }
    // For a square from 0 to 10, the point (4,5) has one crossing on each side and is inside;
    // (12,5) has two on the left and none on the right.
    return left % 2 == 1 && right % 2 == 1;
}

void CAreaObject::Draw(zj::graphics::CRenderer& renderer)
{
    if (!DebugRenderOn())
        return;
    const zj::graphics::CColor white(0xFFFFFFFFu);
    for (size_t i = 0; i < m_points.size(); ++i)
        renderer.DrawLine(m_points[i], m_points[(i + 1) % m_points.size()], white);
    // With no points no line is drawn, but the square still appears around (0,0).
    const zj::misc::CVector2 centre = GetPosition();
    const zj::misc::CVector2 square[4] = {{centre.x - 3, centre.y - 3}, {centre.x + 3, centre.y - 3},
        {centre.x + 3, centre.y + 3}, {centre.x - 3, centre.y + 3}};
    renderer.FillQuad(square, white);
}

} // namespace qe
