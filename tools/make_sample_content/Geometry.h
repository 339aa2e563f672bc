#pragma once

// Shapes of the generated pictures as paths of lines and Bezier arcs in picture
// coordinates (x to the right, y down), and the affine transforms that place them.
#include <string>
#include <vector>

namespace zj::tools::sample {

struct CPoint {
    double x = 0;
    double y = 0;
};

// x' = a x + c y + e, y' = b x + d y + f.
struct CAffine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    CPoint Apply(CPoint p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // This transform applied after first.
    CAffine After(const CAffine& first) const;
    static CAffine Translate(double dx, double dy);
    static CAffine Scale(double sx, double sy);
    // Clockwise on screen by degrees about (cx, cy).
    static CAffine Rotate(double degrees, double cx, double cy);
};

enum class ESegment { kLine, kQuad, kCubic };

struct CSegment {
    ESegment kind = ESegment::kLine;
    CPoint c1; // quad and cubic control
    CPoint c2; // cubic second control
    CPoint to;
};

struct CContour {
    CPoint start;
    std::vector<CSegment> segments;
    bool closed = true;
};

struct CPath {
    std::vector<CContour> contours;

    void MoveTo(CPoint p, bool closed = true);
    void LineTo(CPoint p);
    void QuadTo(CPoint c, CPoint p);
    void CubicTo(CPoint c1, CPoint c2, CPoint p);
    void Append(const CPath& other);
    CPath Transformed(const CAffine& transform) const;
    bool Empty() const;
};

CPath RectanglePath(double x, double y, double width, double height, double radius);
CPath EllipsePath(double cx, double cy, double rx, double ry);
CPath PolygonPath(const std::vector<CPoint>& points, bool closed);
// The commands M, L, H, V, Q, C and Z of SVG path data, in absolute coordinates. False
// with the reason in *error for text it does not read.
bool ParsePathData(const std::string& text, CPath* path, std::string* error);

} // namespace zj::tools::sample
