#pragma once

// The nine-slice layout of a picture: corners at their source size, edges and centre
// stretched (centre mode 0) or repeated at their source size (centre mode 1), given as
// the quads to draw. Slice sizes come from layouts and "scale9.config", so any values
// are taken: not finite counts as 0, too large is cut to the source, and a centre below
// one source pixel is stretched even in tiling mode.
#include "engine/graphics/RenderTypes.h"
#include "engine/res/ImageAssetDesc.h"

#include <vector>

namespace game::ui {

inline constexpr int kCentreScaling = 0;
inline constexpr int kCentreTiling = 1;

struct SNineSliceQuad {
    zj::graphics::CRectF rect;
    zj::res::CTexRect uv;
};

// Left border, centre width, top border and centre height in source pixels; the right
// and bottom borders are what the source leaves.
struct SNineSlices {
    float left;
    float centreWidth;
    float top;
    float centreHeight;
};

// The quads in drawing order (rows top to bottom, each left to right) for a destination,
// a source region in texture coordinates of sourceWidth x sourceHeight pixels, the
// slices and the centre mode. A source no larger than the destination in either
// direction, or of its size, is one quad, and so is a source below one pixel; a source of
// no size or another centre mode gives none.
std::vector<SNineSliceQuad> BuildNineSlice(const zj::graphics::CRectF& destination, const zj::res::CTexRect& source,
    float sourceWidth, float sourceHeight, SNineSlices slices, int centreMode);

} // namespace game::ui
