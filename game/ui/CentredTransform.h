#pragma once

// The turn and mirror of a game widget's picture about the widget's centre.
#include "engine/core/Matrix3.h"

namespace game::ui {

// T(-w/2, -h/2) x R(angle) x M x T(w/2, h/2): the angle in degrees, clockwise on screen;
// M mirrors left to right for flipH and top to bottom for flipV.
void MakeCentredTransform(zj::misc::CMatrix3& out, float width, float height, float angleDegrees, bool flipH,
    bool flipV);
// The same with the mirror's factors given: M scales by (scaleX, scaleY).
void MakeCentredTransformScaled(zj::misc::CMatrix3& out, float width, float height, float angleDegrees, float scaleX,
    float scaleY);

} // namespace game::ui
