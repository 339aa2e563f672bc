#pragma once

#include "engine/misc/anim/ClipGeometry.h"

#include <cstdint>

namespace zj::misc::anim {

class CClip;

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
    // The placement of an absolute clip whose box is (x, y, w, h): scaled by its size over
    // the box (mirrored by its flips), turned and moved to its position about the box
    // centre. A box side of 0 scales that axis by 1.
    static ClipTransform FromClip(const CClip& clip, float x, float y, float w, float h);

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
