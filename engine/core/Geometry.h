#pragma once

// Small 2D geometry shared by the clip paths, the widgets and the renderer.
namespace zj::misc {

struct CVector2 {
    float x;
    float y;
};

// A point or step in whole pixels.
struct IntVector {
    int x = 0;
    int y = 0;
    bool operator==(const IntVector& other) const { return x == other.x && y == other.y; }
    bool operator!=(const IntVector& other) const { return !(*this == other); }
};

// The value limited to the range between the two bounds, in either order.
float Clamp(float value, float bound1, float bound2);
float FloatAbs(float value);

// start (1-t)^3 + control1 3(1-t)^2 t + control2 3(1-t) t^2 + end t^3.
void CubicBezierPoint(CVector2& out, const CVector2& start, const CVector2& end, const CVector2& control1,
    const CVector2& control2, float t);

// The crossing of the infinite lines a0-a1 and b0-b1; false (out untouched) when they
// are nearly parallel (determinant below 0.001 in magnitude).
bool LineIntersection(const CVector2& a0, const CVector2& a1, const CVector2& b0, const CVector2& b1, CVector2& out);
// As LineIntersection, and true only when the crossing lies inside both segments.
bool SegmentIntersection(const CVector2& a0, const CVector2& a1, const CVector2& b0, const CVector2& b1, CVector2& out);

// The foot of the perpendicular from p to the line ab (a itself when a and b coincide).
void ProjectPointOnLine(CVector2& out, const CVector2& a, const CVector2& b, const CVector2& p);
// The foot of the perpendicular when it lies inside the segment ab, else the end nearer to p.
void ClosestPointOnSegment(CVector2& out, const CVector2& a, const CVector2& b, const CVector2& p);

} // namespace zj::misc
