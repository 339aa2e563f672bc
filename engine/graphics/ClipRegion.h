#pragma once

#include "engine/core/Geometry.h"

#include <cstdint>

namespace zj::graphics {

// A convex clip polygon in window pixels: up to 12 points and the index of the last
// one. -1 is the empty region (nothing is visible); fewer than three points also clip
// everything away.
struct CClipRegion {
    static constexpr int32_t kMaxPoints = 12;

    int32_t PointCount() const { return last + 1; }

    zj::misc::CVector2 points[kMaxPoints];
    int32_t last = -1;
};

} // namespace zj::graphics
