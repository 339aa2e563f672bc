/*
 * Maps between the scene and an object drawn centred on its position: one function builds the
 * drawing transform, the other takes a scene point back to source pixels.
 */
#include "qe/ObjectPlacement.h"

#include "engine/misc/anim/ClipGeometry.h"
#include "qe/SceneObject.h"

#include <cmath>

namespace qe {

zj::misc::CMatrix3 CentredObjectTransform(bool flipH, bool flipV, float angle, const zj::misc::CVector2& position)
{
    zj::misc::CMatrix3 transform;
    zj::misc::CMatrix3 step;
    transform.MakeScale(flipH ? -1.0f : 1.0f, flipV ? -1.0f : 1.0f);
    zj::misc::CMatrix3::MakeRotation(step, angle);
    transform.MultiplyInPlace(step);
    step.MakeTranslation(position.x, position.y);
    transform.MultiplyInPlace(step);
    return transform;
}

std::optional<zj::misc::CVector2> ScenePointInSource(const platform::POINT& point, const zj::misc::CVector2& position,
    float angle, const zj::misc::CVector2& size, float width, float height)
{
    if (size.x == 0 || size.y == 0)
        return std::nullopt;
    // The drawing steps are undone in reverse. For position (300, 200), angle 0, size 200 x 100
    // and a 100 x 50 source, the point (350, 200) becomes (50, 0) from the centre, (150, 50) from
    // the corner and (75, 25) in the source.
    zj::misc::CVector2 local{static_cast<float>(point.x) - position.x, static_cast<float>(point.y) - position.y};
    if (std::fabs(angle) >= kMinDrawnAngle)
        local = zj::misc::anim::RotatePoint(local, -angle);
    local.x += size.x / 2;
    local.y += size.y / 2;
    // A fraction in the drawn size does not count as scaling: 100.4 drawn from 100 pixels is
    // mapped one to one.
    if (width != std::trunc(size.x) || height != std::trunc(size.y)) {
        local.x *= width / size.x;
        local.y *= height / size.y;
    }
    // The far edges are outside, so a result can index a pixel. Written as a negation, the test
    // also refuses NaN.
    if (!(local.x >= 0 && local.x < width && local.y >= 0 && local.y < height))
        return std::nullopt;
    return local;
}

} // namespace qe
