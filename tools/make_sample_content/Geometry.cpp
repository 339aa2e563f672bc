#include "tools/make_sample_content/Geometry.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace zj::tools::sample {

namespace {

// Control distance of a cubic arc that approximates a quarter circle of radius 1.
constexpr double kKappa = 0.5522847498307936;

void AddQuarterArc(CPath& path, CPoint centre, double rx, double ry, int quarter)
{
    // Quarters run clockwise on screen from the right-hand point: 0 to the bottom, 1 to
    // the left, 2 to the top, 3 back to the right.
    static const double kDirections[5][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    const double* from = kDirections[quarter];
    const double* to = kDirections[quarter + 1];
    const CPoint start{centre.x + from[0] * rx, centre.y + from[1] * ry};
    const CPoint end{centre.x + to[0] * rx, centre.y + to[1] * ry};
    path.CubicTo({start.x + to[0] * rx * kKappa, start.y + to[1] * ry * kKappa},
                 {end.x + from[0] * rx * kKappa, end.y + from[1] * ry * kKappa}, end);
}

class CPathDataReader {
public:
    explicit CPathDataReader(const std::string& text) : m_text(text) {}

    bool Read(CPath* path, std::string* error)
    {
        char command = 0;
        CPoint current;
        while (SkipSpace()) {
            if (std::isalpha(static_cast<unsigned char>(m_text[m_at])))
                command = m_text[m_at++];
            else if (command == 0 || command == 'Z')
                return Fail(error, "a number where a command was expected");
            if (!ReadCommand(command, path, &current))
                return Fail(error, std::string("bad arguments of command '") + command + "'");
            if (command == 'M')
                command = 'L'; // further pairs after M are lines, as SVG has it
        }
        // A path step that draws nothing is a mistake in the recipe.
        return !path->Empty() || Fail(error, "no drawing commands");
    }

private:
    bool ReadCommand(char command, CPath* path, CPoint* current)
    {
        CPoint a, b, c;
        switch (command) {
        case 'M':
            if (!ReadPoint(&a))
                return false;
            path->MoveTo(a, false);
            break;
        case 'L':
            if (!ReadPoint(&a) || path->Empty())
                return false;
            path->LineTo(a);
            break;
        case 'H':
            if (!ReadNumber(&a.x) || path->Empty())
                return false;
            a.y = current->y;
            path->LineTo(a);
            break;
        case 'V':
            if (!ReadNumber(&a.y) || path->Empty())
                return false;
            a.x = current->x;
            path->LineTo(a);
            break;
        case 'Q':
            if (!ReadPoint(&b) || !ReadPoint(&a) || path->Empty())
                return false;
            path->QuadTo(b, a);
            break;
        case 'C':
            if (!ReadPoint(&b) || !ReadPoint(&c) || !ReadPoint(&a) || path->Empty())
                return false;
            path->CubicTo(b, c, a);
            break;
        case 'Z':
            // A fill closes every contour; Z matters to strokes, which leave the others open.
            if (!path->Empty()) {
                CContour& last = path->contours.back();
                last.closed = true;
                *current = last.start;
            }
            return true;
        default:
            return false;
        }
        *current = a;
        return true;
    }

    bool SkipSpace()
    {
        while (m_at < m_text.size() && (std::isspace(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == ','))
            ++m_at;
        return m_at < m_text.size();
    }

    bool ReadNumber(double* value)
    {
        if (!SkipSpace())
            return false;
        const char* begin = m_text.c_str() + m_at;
        char* end = nullptr;
        *value = std::strtod(begin, &end);
        if (end == begin || !std::isfinite(*value))
            return false;
        m_at += static_cast<size_t>(end - begin);
        return true;
    }

    bool ReadPoint(CPoint* point) { return ReadNumber(&point->x) && ReadNumber(&point->y); }

    bool Fail(std::string* error, const std::string& what) const
    {
        *error = what + " at character " + std::to_string(m_at + 1);
        return false;
    }

    const std::string& m_text;
    size_t m_at = 0;
};

} // namespace

CAffine CAffine::After(const CAffine& first) const
{
    // Points go through first, then through this.
    CAffine r;
    r.a = a * first.a + c * first.b;
    r.b = b * first.a + d * first.b;
    r.c = a * first.c + c * first.d;
    r.d = b * first.c + d * first.d;
    r.e = a * first.e + c * first.f + e;
    r.f = b * first.e + d * first.f + f;
    return r;
}

CAffine CAffine::Translate(double dx, double dy)
{
    CAffine t;
    t.e = dx;
    t.f = dy;
    return t;
}

CAffine CAffine::Scale(double sx, double sy)
{
    CAffine t;
    t.a = sx;
    t.d = sy;
    return t;
}

CAffine CAffine::Rotate(double degrees, double cx, double cy)
{
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    CAffine r;
    r.a = std::cos(radians);
    r.b = std::sin(radians);
    r.c = -r.b;
    r.d = r.a;
    return Translate(cx, cy).After(r.After(Translate(-cx, -cy)));
}

void CPath::MoveTo(CPoint p, bool closed)
{
    CContour contour;
    contour.start = p;
    contour.closed = closed;
    contours.push_back(contour);
}

void CPath::LineTo(CPoint p) { contours.back().segments.push_back({ESegment::kLine, {}, {}, p}); }

void CPath::QuadTo(CPoint c, CPoint p) { contours.back().segments.push_back({ESegment::kQuad, c, {}, p}); }

void CPath::CubicTo(CPoint c1, CPoint c2, CPoint p)
{
    contours.back().segments.push_back({ESegment::kCubic, c1, c2, p});
}

void CPath::Append(const CPath& other) { contours.insert(contours.end(), other.contours.begin(), other.contours.end()); }

CPath CPath::Transformed(const CAffine& transform) const
{
    CPath out = *this;
    for (CContour& contour : out.contours) {
        contour.start = transform.Apply(contour.start);
        for (CSegment& segment : contour.segments) {
            segment.c1 = transform.Apply(segment.c1);
            segment.c2 = transform.Apply(segment.c2);
            segment.to = transform.Apply(segment.to);
        }
    }
    return out;
}

bool CPath::Empty() const { return contours.empty(); }

CPath RectanglePath(double x, double y, double width, double height, double radius)
{
    CPath path;
    radius = std::fmax(0.0, std::fmin(radius, std::fmin(width, height) / 2));
    if (radius <= 0) {
        path.MoveTo({x, y});
        path.LineTo({x + width, y});
        path.LineTo({x + width, y + height});
        path.LineTo({x, y + height});
        return path;
    }
    const double right = x + width;
    const double bottom = y + height;
    path.MoveTo({right, y + radius});
    path.LineTo({right, bottom - radius});
    AddQuarterArc(path, {right - radius, bottom - radius}, radius, radius, 0);
    path.LineTo({x + radius, bottom});
    AddQuarterArc(path, {x + radius, bottom - radius}, radius, radius, 1);
    path.LineTo({x, y + radius});
    AddQuarterArc(path, {x + radius, y + radius}, radius, radius, 2);
    path.LineTo({right - radius, y});
    AddQuarterArc(path, {right - radius, y + radius}, radius, radius, 3);
    return path;
}

CPath EllipsePath(double cx, double cy, double rx, double ry)
{
    CPath path;
    path.MoveTo({cx + rx, cy});
    for (int quarter = 0; quarter < 4; ++quarter)
        AddQuarterArc(path, {cx, cy}, rx, ry, quarter);
    return path;
}

CPath PolygonPath(const std::vector<CPoint>& points, bool closed)
{
    CPath path;
    if (points.empty())
        return path;
    path.MoveTo(points.front(), closed);
    for (size_t i = 1; i < points.size(); ++i)
        path.LineTo(points[i]);
    return path;
}

bool ParsePathData(const std::string& text, CPath* path, std::string* error)
{
    return CPathDataReader(text).Read(path, error);
}

} // namespace zj::tools::sample
