/*
 * Turns paths into masks of per-pixel coverage with FreeType. Filling copies the contours into a
 * COutline and renders it; stroking first passes that outline through FreeType's stroker and
 * renders the resulting band. Rendering reaches the mask through CollectSpans, which also grows
 * the mask's box of touched pixels. Heights are flipped on the way into FreeType and flipped back
 * on the way out, so both places must agree on the mask height. Blurring works afterwards on the
 * finished mask alone.
 */
#include "tools/make_sample_content/Rasterizer.h"

#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace zj::tools::sample {

namespace {

// FreeType keeps point counts in 16 bits.
constexpr size_t kMaxOutlinePoints = 32000;

// FreeType's 26.6 fixed point, 64 units to the pixel: 1.5 becomes 96.
FT_Pos ToFixed(double value)
{
    const double scaled = std::round(value * 64.0);
    // Far outside any picture; the renderer clips to the picture anyway.
    const double limit = 1 << 24;
    return static_cast<FT_Pos>(std::clamp(scaled, -limit, limit));
}

// The tolerance lets a computed end point that is off by rounding still count as the start.
bool SamePoint(CPoint a, CPoint b) { return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9; }

// A FreeType outline of the contours, y turned up as FreeType has it.
class COutline {
public:
    COutline(FT_Library library, const std::vector<const CContour*>& contours, int height) : m_library(library)
    {
        // An upper bound for the allocation: a square of four lines counts 5 points, though only 4
        // are stored when the last line returns to the start.
        size_t points = 0;
        for (const CContour* contour : contours) {
            points += 1;
            for (const CSegment& segment : contour->segments)
                points += segment.kind == ESegment::kLine ? 1 : segment.kind == ESegment::kQuad ? 2 : 3;
        }
        if (points > kMaxOutlinePoints)
            throw std::runtime_error("a shape has more than " + std::to_string(kMaxOutlinePoints) + " points");
        if (FT_Outline_New(library, static_cast<FT_UInt>(points), static_cast<FT_Int>(contours.size()), &m_outline) != 0)
            throw std::runtime_error("FreeType cannot make an outline");
        m_made = true;
        // FT_Outline_New sets both counts to the allocated sizes; from zero they serve as write
        // positions for AddPoint and AddContour.
        m_outline.n_points = 0;
        m_outline.n_contours = 0;
        for (const CContour* contour : contours)
            AddContour(*contour, height);
    }
    ~COutline()
    {
        if (m_made)
            FT_Outline_Done(m_library, &m_outline);
    }
    // A copy would share the outline's arrays, and both destructors would free them.
    COutline(const COutline&) = delete;
    COutline& operator=(const COutline&) = delete;

    FT_Outline* Get() { return &m_outline; }

private:
    void AddPoint(CPoint p, char tag, int height)
    {
        const auto index = static_cast<size_t>(m_outline.n_points);
        m_outline.points[index].x = ToFixed(p.x);
        m_outline.points[index].y = ToFixed(height - p.y);
        m_outline.tags[index] = tag;
        ++m_outline.n_points;
    }

    void AddContour(const CContour& contour, int height)
    {
        const auto first = m_outline.n_points;
        AddPoint(contour.start, FT_CURVE_TAG_ON, height);
        for (size_t i = 0; i < contour.segments.size(); ++i) {
            const CSegment& segment = contour.segments[i];
            // A contour that comes back to its start ends on its last control points, which
            // FreeType joins to the first point; a repeated point would be a zero-length edge.
            const bool last = i + 1 == contour.segments.size();
            const bool returns = last && SamePoint(segment.to, contour.start);
            if (segment.kind == ESegment::kQuad) {
                AddPoint(segment.c1, FT_CURVE_TAG_CONIC, height);
            } else if (segment.kind == ESegment::kCubic) {
                AddPoint(segment.c1, FT_CURVE_TAG_CUBIC, height);
                AddPoint(segment.c2, FT_CURVE_TAG_CUBIC, height);
            }
            if (!returns)
                AddPoint(segment.to, FT_CURVE_TAG_ON, height);
        }
        // Taking the point back keeps the next contour from starting with a stray one.
        if (m_outline.n_points == first + 1 && contour.segments.empty()) {
            m_outline.n_points = first; // a lone point draws nothing
            return;
        }
        // FreeType stores the index of each contour's last point, not its length. The cast follows
        // whatever integer type the header gives the array.
        m_outline.contours[m_outline.n_contours++] = static_cast<std::remove_reference_t<decltype(m_outline.contours[0])>>(m_outline.n_points - 1);
    }

    FT_Library m_library;
    FT_Outline m_outline{};
    bool m_made = false;
};

struct CSpanTarget {
    CMask* mask;
};

// FreeType calls this with runs of equal coverage on one scanline, counted from the bottom: in a
// mask 100 high, y 0 is row 99.
void CollectSpans(int y, int count, const FT_Span* spans, void* user)
{
    CMask& mask = *static_cast<CSpanTarget*>(user)->mask;
    const int row = mask.height - 1 - y;
    if (row < 0 || row >= mask.height)
        return;
    for (int i = 0; i < count; ++i) {
        const int begin = std::max(0, static_cast<int>(spans[i].x));
        const int end = std::min(mask.width, static_cast<int>(spans[i].x) + static_cast<int>(spans[i].len));
        const float value = static_cast<float>(spans[i].coverage) / 255.0f;
        for (int x = begin; x < end; ++x) {
            float& cell = mask.coverage[static_cast<size_t>(row) * static_cast<size_t>(mask.width) + static_cast<size_t>(x)];
            // Separately rendered outlines of one shape overlap as their union.
            cell = std::max(cell, value);
        }
        // The two end cells are enough, since the box stretches over everything between them.
        if (end > begin) {
            mask.Include(begin, row);
            mask.Include(end - 1, row);
        }
    }
}

// Direct mode hands spans to the callback instead of filling a bitmap, and the clip box, in whole
// pixels, keeps them inside the mask. The outline may be empty when its contours were all lone
// points.
void Render(FT_Library library, FT_Outline* outline, CMask& mask)
{
    if (outline->n_points == 0)
        return;
    CSpanTarget target{&mask};
    FT_Raster_Params params{};
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = CollectSpans;
    params.user = &target;
    params.clip_box.xMin = 0;
    params.clip_box.yMin = 0;
    params.clip_box.xMax = mask.width;
    params.clip_box.yMax = mask.height;
    if (FT_Outline_Render(library, outline, &params) != 0)
        throw std::runtime_error("FreeType cannot render a shape");
}

// The pointers lead into path.contours, so the path must outlive them unchanged.
std::vector<const CContour*> ContoursWhere(const CPath& path, bool closed)
{
    std::vector<const CContour*> found;
    for (const CContour& contour : path.contours) {
        if (contour.closed == closed)
            found.push_back(&contour);
    }
    return found;
}

// The opened flag holds for the whole outline given to the stroker, so closed and open contours
// cannot share a call.
void StrokeContours(FT_Library library, const std::vector<const CContour*>& contours, bool opened,
                    const CStrokeStyle& style, CMask& mask)
{
    if (contours.empty())
        return;
    COutline source(library, contours, mask.height);
    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(library, &stroker) != 0)
        throw std::runtime_error("FreeType cannot make a stroker");
    // Frees the stroker on every way out, including the throws below.
    std::unique_ptr<FT_StrokerRec_, void (*)(FT_Stroker)> owner(stroker, FT_Stroker_Done);
    // Both tables are indexed by the enum values, so their order must follow ECap and EJoin.
    static const FT_Stroker_LineCap kCaps[] = {FT_STROKER_LINECAP_BUTT, FT_STROKER_LINECAP_ROUND,
                                                FT_STROKER_LINECAP_SQUARE};
    static const FT_Stroker_LineJoin kJoins[] = {FT_STROKER_LINEJOIN_ROUND, FT_STROKER_LINEJOIN_MITER,
                                                  FT_STROKER_LINEJOIN_BEVEL};
    // The stroker takes a radius, hence half the width: 3 pixels give 1.5, or 96 units. The last
    // argument is the miter limit, 4 in 16.16 fixed point, and matters only to miter joins.
    FT_Stroker_Set(stroker, ToFixed(style.width / 2), kCaps[static_cast<int>(style.cap)],
                   kJoins[static_cast<int>(style.join)], 4 << 16);
    if (FT_Stroker_ParseOutline(stroker, source.Get(), opened ? 1 : 0) != 0)
        throw std::runtime_error("FreeType cannot stroke a shape");
    FT_UInt points = 0;
    FT_UInt count = 0;
    if (FT_Stroker_GetCounts(stroker, &points, &count) != 0)
        throw std::runtime_error("FreeType cannot stroke a shape");
    if (points > kMaxOutlinePoints)
        throw std::runtime_error("a stroked shape has more than " + std::to_string(kMaxOutlinePoints) + " points");
    FT_Outline stroked{};
    if (FT_Outline_New(library, points, static_cast<FT_Int>(count), &stroked) != 0)
        throw std::runtime_error("FreeType cannot make an outline");
    // FT_Stroker_Export appends after the current counts, so they must be zero or it would write
    // past the arrays.
    stroked.n_points = 0;
    stroked.n_contours = 0;
    FT_Stroker_Export(stroker, &stroked);
    // The outline is a plain C struct without a destructor, so it has to be freed by hand when
    // Render throws.
    try {
        Render(library, &stroked, mask);
    } catch (...) {
        FT_Outline_Done(library, &stroked);
        throw;
    }
    FT_Outline_Done(library, &stroked);
}

// One box blur pass of radius r along rows (step 1) or columns (step width).
void BoxPass(std::vector<float>& values, int length, int lines, size_t along, size_t across, int radius)
{
    // The window needs the old values after their cells have been overwritten, so each line is
    // copied first.
    std::vector<float> line(static_cast<size_t>(length));
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        const size_t base = static_cast<size_t>(l) * across;
        for (int i = 0; i < length; ++i)
            line[static_cast<size_t>(i)] = values[base + static_cast<size_t>(i) * along];
        // Cells beyond the ends count as zero while the divisor stays 2 * radius + 1, so coverage
        // fades towards the picture's border.
        double sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            if (i >= 0 && i < length)
                sum += line[static_cast<size_t>(i)];
        }
        for (int i = 0; i < length; ++i) {
            values[base + static_cast<size_t>(i) * along] = static_cast<float>(sum) * scale;
            // Slides the window instead of summing it anew, so the cost does not grow with the
            // radius. With radius 2, after cell 5 the value of cell 3 leaves and that of cell 8
            // enters.
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0)
                sum -= line[static_cast<size_t>(leaving)];
            if (entering < length)
                sum += line[static_cast<size_t>(entering)];
        }
    }
}

} // namespace

CFreeType::CFreeType()
{
    if (FT_Init_FreeType(&m_library) != 0)
        throw std::runtime_error("FreeType does not start");
}

CFreeType::~CFreeType()
{
    // Faces go first: FT_Done_FreeType destroys those still open, and their handles would then
    // dangle.
    for (auto& entry : m_faces)
        FT_Done_Face(entry.second);
    FT_Done_FreeType(m_library);
}

// The face stays owned by this object and is shared by all who ask for the same file, so callers
// must not free it, and a size set on it stays set for the next user. Index 0 picks the first face
// of a font collection.
FT_Face CFreeType::Face(const std::string& file)
{
    const auto found = m_faces.find(file);
    if (found != m_faces.end())
        return found->second;
    FT_Face face = nullptr;
    if (FT_New_Face(m_library, file.c_str(), 0, &face) != 0)
        throw std::runtime_error("cannot open the font \"" + file + "\"");
    m_faces[file] = face;
    return face;
}

void CMask::Include(int x, int y)
{
    // The first pixel replaces the empty box; taking minima against its zeros would stretch the
    // box to the top left corner.
    if (Empty()) {
        minX = maxX = x;
        minY = maxY = y;
        return;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
}

// The box stays as it is, even for a factor of 0. Nothing is clamped, so coverage stays within
// 0..1 only for factors in that range.
void CMask::ScaleBy(float factor)
{
    for (float& value : coverage)
        value *= factor;
}

// All contours go into one outline so that the non-zero rule sees them together: an inner contour
// running the opposite way cuts a hole. Open contours are filled as if closed.
CMask FillPath(CFreeType& freetype, const CPath& path, int width, int height)
{
    CMask mask(width, height);
    std::vector<const CContour*> contours;
    for (const CContour& contour : path.contours)
        contours.push_back(&contour);
    if (contours.empty())
        return mask;
    COutline outline(freetype.Library(), contours, height);
    Render(freetype.Library(), outline.Get(), mask);
    return mask;
}

// Both calls draw into the same mask, where CollectSpans keeps the larger coverage, so crossing
// bands do not add up.
CMask StrokePath(CFreeType& freetype, const CPath& path, const CStrokeStyle& style, int width, int height)
{
    CMask mask(width, height);
    StrokeContours(freetype.Library(), ContoursWhere(path, true), false, style, mask);
    StrokeContours(freetype.Library(), ContoursWhere(path, false), true, style, mask);
    return mask;
}

void BlurMask(CMask& mask, int radius)
{
    if (radius <= 0 || mask.Empty())
        return;
    // Each pass blurs the rows, whose cells lie 1 apart, then the columns, whose cells lie one
    // width apart.
    for (int pass = 0; pass < 3; ++pass) {
        BoxPass(mask.coverage, mask.width, mask.height, 1, static_cast<size_t>(mask.width), radius);
        BoxPass(mask.coverage, mask.height, mask.width, static_cast<size_t>(mask.width), 1, radius);
    }
    // The blur spreads the box by three radii each way.
    const int spread = 3 * radius;
    // Without this the box would miss the softened rim. With radius 4 it grows by 12, so a minX of
    // 10 stops at 0.
    mask.minX = std::max(0, mask.minX - spread);
    mask.minY = std::max(0, mask.minY - spread);
    mask.maxX = std::min(mask.width - 1, mask.maxX + spread);
    mask.maxY = std::min(mask.height - 1, mask.maxY + spread);
}

} // namespace zj::tools::sample
