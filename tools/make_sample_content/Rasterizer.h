#pragma once

// Coverage masks of paths, rasterised by FreeType's anti-aliasing renderer: every path
// becomes a FreeType outline (lines and Bezier arcs), filled with the non-zero rule or
// first widened by FreeType's stroker.
#include "tools/make_sample_content/Geometry.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <string>
#include <vector>

namespace zj::tools::sample {

// One FreeType library for the run, and the faces it opened by file.
class CFreeType {
public:
    CFreeType();
    ~CFreeType();
    CFreeType(const CFreeType&) = delete;
    CFreeType& operator=(const CFreeType&) = delete;

    FT_Library Library() const { return m_library; }
    // The face of a font file, opened on first use; throws when FreeType refuses it.
    FT_Face Face(const std::string& file);

private:
    FT_Library m_library = nullptr;
    std::map<std::string, FT_Face> m_faces;
};

// Coverage 0..1 per pixel of a picture, with the box of the pixels that have any.
struct CMask {
    int width = 0;
    int height = 0;
    std::vector<float> coverage;
    int minX = 0, minY = 0, maxX = -1, maxY = -1; // inclusive; empty when maxX < minX

    CMask(int w, int h) : width(w), height(h), coverage(static_cast<size_t>(w) * static_cast<size_t>(h), 0.0f) {}
    float At(int x, int y) const { return coverage[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    bool Empty() const { return maxX < minX; }
    void Include(int x, int y);
    void ScaleBy(float factor);
};

enum class ECap { kButt, kRound, kSquare };
enum class EJoin { kRound, kMiter, kBevel };

struct CStrokeStyle {
    double width = 1;
    ECap cap = ECap::kRound;
    EJoin join = EJoin::kRound;
};

CMask FillPath(CFreeType& freetype, const CPath& path, int width, int height);
// The band of style.width around the path; contours that are not closed get caps.
CMask StrokePath(CFreeType& freetype, const CPath& path, const CStrokeStyle& style, int width, int height);
// A soft edge: three box blurs of the given radius in each direction, near a Gaussian.
void BlurMask(CMask& mask, int radius);

} // namespace zj::tools::sample
