#include "game/ui/NineSlice.h"

#include <algorithm>
#include <cmath>

namespace game::ui {

namespace {

// One axis of the layout: the spans in destination units and texture coordinates, start
// to end.
struct SSpan {
    float start;
    float size;
    float uvStart;
    float uvEnd;
};

// Tiles per axis beyond which the centre is stretched instead.
constexpr float kMaxTiles = 16384;

float Finite(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// The spans of one axis: border, centre pieces, border. The texture cuts sit half a
// source pixel inside each cut, so that filtering never reaches the neighbouring slice.
std::vector<SSpan> AxisSpans(float start, float size, float uv0, float uv1, float source, float border, float centre,
    bool tiled)
{
    border = std::clamp(Finite(border), 0.0f, source);
    centre = std::clamp(Finite(centre), 0.0f, source - border);
    const float far = source - border - centre;
    const float du = (uv1 - uv0) / source;
    const float e1 = uv0 + (border - 0.5f) * du;
    const float e2 = uv0 + (border + 0.5f) * du;
    const float e3 = uv0 + (border + centre - 0.5f) * du;
    const float e4 = uv0 + (border + centre + 0.5f) * du;

    std::vector<SSpan> spans;
    spans.push_back({start, border, uv0, e1});
    const float inside = size - border - far;
    float at = start + border;
    // Below one source pixel a tile would repeat endlessly or millions of times; so would
    // any centre over a destination far larger than a screen.
    const float whole = tiled && centre >= 1.0f ? std::floor(inside / centre) : 0.0f;
    if (!tiled || centre < 1.0f || !(whole <= kMaxTiles)) {
        spans.push_back({at, inside, e2, e3});
        at += inside;
    } else {
        for (int i = 0; i < static_cast<int>(whole); ++i) {
            spans.push_back({at, centre, e2, e3});
            at += centre;
        }
        const float rest = inside - whole * centre;
        if (rest >= 1.0f) {
            spans.push_back({at, rest, e2, e2 + (e3 - e2) * rest / centre});
            at += rest;
        }
    }
    spans.push_back({at, far, e4, uv1});
    return spans;
}

} // namespace

std::vector<SNineSliceQuad> BuildNineSlice(const zj::graphics::CRectF& destination, const zj::res::CTexRect& source,
    float sourceWidth, float sourceHeight, SNineSlices slices, int centreMode)
{
    const float sw = Finite(sourceWidth);
    const float sh = Finite(sourceHeight);
    const float w = destination.width;
    const float h = destination.height;
    if (sw <= 0 || sh <= 0)
        return {};
    // A source below one pixel has no half pixel to keep inside its cuts: it is drawn whole.
    if (sw > w || sh > h || (sw == w && sh == h) || sw < 1 || sh < 1)
        return {{destination, source}};
    if (centreMode != kCentreScaling && centreMode != kCentreTiling)
        return {};
    const bool tiled = centreMode == kCentreTiling;
    const std::vector<SSpan> columns =
        AxisSpans(destination.x, w, source.left, source.right, sw, slices.left, slices.centreWidth, tiled);
    const std::vector<SSpan> rows =
        AxisSpans(destination.y, h, source.top, source.bottom, sh, slices.top, slices.centreHeight, tiled);
    std::vector<SNineSliceQuad> quads;
    quads.reserve(columns.size() * rows.size());
    for (const SSpan& row : rows) {
        for (const SSpan& column : columns)
            quads.push_back({{column.start, row.start, column.size, row.size},
                {column.uvStart, row.uvStart, column.uvEnd, row.uvEnd}});
    }
    return quads;
}

} // namespace game::ui
