/*
 * Builds a matrix that turns and scales a box around its own centre; a flip is a scale of -1.
 */
#include "game/ui/CentredTransform.h"

#include <cmath>

namespace game::ui {

void MakeCentredTransform(zj::misc::CMatrix3& out, float width, float height, float angleDegrees, bool flipH,
    bool flipV)
{
    MakeCentredTransformScaled(out, width, height, angleDegrees, flipH ? -1.0f : 1.0f, flipV ? -1.0f : 1.0f);
}

void MakeCentredTransformScaled(zj::misc::CMatrix3& out, float width, float height, float angleDegrees, float scaleX,
    float scaleY)
{
    zj::misc::CMatrix3 rotation;
    zj::misc::CMatrix3::MakeRotation(rotation, angleDegrees * static_cast<float>(M_PI) / 180.0f);
    zj::misc::CMatrix3 mirror;
    mirror.MakeScale(scaleX, scaleY);
    // Rotation and scale are combined first, since both need the centre at the origin.
    rotation.MultiplyInPlace(mirror);
    zj::misc::CMatrix3 there;
    there.MakeTranslation(-width / 2, -height / 2);
    zj::misc::CMatrix3 back;
    back.MakeTranslation(width / 2, height / 2);
    // The order matters: centre to origin, turn and scale, then back. For 100 by 40, (50, 20)
    // stays put.
    there.Multiply(out, rotation);
    out.MultiplyInPlace(back);
}

} // namespace game::ui
