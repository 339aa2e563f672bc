#pragma once

#include "engine/misc/anim/ClipGeometry.h"

#include <cstdint>

namespace zj::misc::anim {

// The placement of a clip's objects in the world: scale, then rotation and translation,
// about an origin. The identity leaves everything as it is (relative clips).
struct ClipTransform {
    float scaleX;
    float scaleY;
    float translationX;
    float translationY;
    float originX;
    float originY;
    float angle;
    uint8_t identity;

    ClipTransform(float scaleX, float scaleY, float translationX, float translationY, float originX, float originY,
        float angle);

    static ClipTransform Identity();

    // translation + R(angle)(scaleX (originX + x), scaleY (originY + y)).
    zj::misc::CVector2 TransformPoint(const zj::misc::CVector2& point) const;
    float TransformAngle(float objectAngle) const;
    // Each corner turned into the clip's axes by the object's angle, scaled there and
    // turned back, so a non-uniform scale skews the quad.
    ClipCorners TransformCorners(const ClipCorners& corners, float objectAngle) const;

private:
    ClipTransform() = default;
};

} // namespace zj::misc::anim
