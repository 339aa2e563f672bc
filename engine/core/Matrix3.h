#pragma once

#include "engine/core/Geometry.h"

namespace zj::misc {

// The 3x3 matrix of every 2D transform: nine floats in row order. Points are row
// vectors, so (x, y) maps to (x m0 + y m3 + m6, x m1 + y m4 + m7) and the translation
// lives in the third row.
class CMatrix3 {
public:
    void Set(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8);
    void MakeScale(float sx, float sy);
    void MakeTranslation(float tx, float ty);
    // out = this x rhs: applying out is applying this first, then rhs. out may be either operand.
    void Multiply(CMatrix3& out, const CMatrix3& rhs) const;
    void MultiplyInPlace(const CMatrix3& rhs);
    void DivideScalar(float x);

    static void MakeIdentity(CMatrix3& out);
    static float Determinant(const CMatrix3& matrix);
    // The adjugate divided by the determinant; a singular matrix gives the identity.
    // out may be matrix itself.
    static void Invert(CMatrix3& out, const CMatrix3& matrix);
    // (cos, sin, 0 / -sin, cos, 0 / 0, 0, 1), angle in radians.
    static void MakeRotation(CMatrix3& out, float angle);
    // T(-point) x op x T(point): the rotation (radians) or the scale with point kept fixed.
    static void MakeRotationAboutPoint(CMatrix3& out, float angle, const CVector2& point);
    static void MakeScaleAboutPoint(CMatrix3& out, float sx, float sy, const CVector2& point);

    float m[9];
};

} // namespace zj::misc
