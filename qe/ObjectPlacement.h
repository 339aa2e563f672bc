#pragma once

// Where images and videos of a scene lie: drawn centred on their position at their size,
// possibly mirrored and turned about that centre.
#include "engine/core/Geometry.h"
#include "engine/core/Matrix3.h"
#include "platform/os/WinTypes.h"

#include <optional>

namespace qe {

// Mirrored about the centre, turned by the angle, then moved to the position.
zj::misc::CMatrix3 CentredObjectTransform(bool flipH, bool flipV, float angle, const zj::misc::CVector2& position);

// The scene point in the pixels of a source of width x height drawn at the size, turned by
// the angle, centred on the position (not mirrored); none outside the source. A drawn size
// of 0 has no pixels to map the point into.
std::optional<zj::misc::CVector2> ScenePointInSource(const platform::POINT& point, const zj::misc::CVector2& position,
    float angle, const zj::misc::CVector2& size, float width, float height);

} // namespace qe
