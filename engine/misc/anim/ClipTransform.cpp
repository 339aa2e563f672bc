/*
 * Carries a clip object's point, angle and corners from the clip's box into the world. FromClip
 * derives scale, origin and translation from the clip, and the three Transform methods apply them,
 * or return their input when identity is set.
 */
#include "engine/misc/anim/ClipTransform.h"

#include "engine/misc/anim/Clip.h"

namespace zj::misc::anim {

using zj::misc::CVector2;

ClipTransform::ClipTransform(float sx, float sy, float tx, float ty, float ox, float oy, float a)
    : scaleX(sx), scaleY(sy), translationX(tx), translationY(ty), originX(ox), originY(oy), angle(a), identity(0)
{
}

ClipTransform ClipTransform::Identity()
{
    ClipTransform transform(1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // The constructor clears the flag, so it has to be set afterwards.
    transform.identity = 1;
    return transform;
}

ClipTransform ClipTransform::FromClip(const CClip& clip, float x, float y, float w, float h)
{
    const CVector2& size = clip.GetSize();
    const float sx = w != 0 ? size.x / w : 1.0f;
    const float sy = h != 0 ? size.y / h : 1.0f;
    const CVector2& position = clip.GetPosition();
    // The origin is the negated box centre, which therefore lands on the clip's position. A box
    // (0, 0, 100, 100) shown at size (200, 100) gives scale (2, 1) and origin (-50, -50);
    // unturned, the point (100, 50) lands 100 right of the position, or 100 left with flip bit 1.
    return ClipTransform((clip.GetFlip() & 1) != 0 ? -sx : sx, (clip.GetFlip() & 2) != 0 ? -sy : sy, position.x,
        position.y, -(x + w / 2), -(y + h / 2), clip.GetAngle());
}

CVector2 ClipTransform::TransformPoint(const CVector2& point) const
{
    if (identity)
        return point;
    const CVector2 turned = RotatePoint({scaleX * (originX + point.x), scaleY * (originY + point.y)}, angle);
    return {translationX + turned.x, translationY + turned.y};
}

float ClipTransform::TransformAngle(float objectAngle) const { return identity ? objectAngle : objectAngle + angle; }

ClipCorners ClipTransform::TransformCorners(const ClipCorners& corners, float objectAngle) const
{
    if (identity)
        return corners;
    ClipCorners out{};
    for (int i = 0; i < 4; ++i) {
        const CVector2 inClip = RotatePoint(corners.points[i], objectAngle);
        // Turning back leaves the corners free of the object's angle, which is still to be applied
        // to them. At 90 degrees with scale (2, 1), the corner (10, 5) turns to (-5, 10), scales
        // to (-10, 10) and returns as (10, 10).
        out.points[i] = RotatePoint({scaleX * inClip.x, scaleY * inClip.y}, -objectAngle);
    }
    return out;
}

} // namespace zj::misc::anim
