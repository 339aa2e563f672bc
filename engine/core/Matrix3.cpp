/*
 * Builds, multiplies and inverts 3x3 matrices for 2D transforms. Elements are stored row by row
 * and points are row vectors, so the translation sits in m[6] and m[7], and in a product the left
 * matrix applies first. The rotation and scale about a point build the plain operation, then share
 * AboutPoint.
 */
#include "engine/core/Matrix3.h"

#include <cmath>

namespace zj::misc {

void CMatrix3::Set(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8)
{
    m[0] = m0;
    m[1] = m1;
    m[2] = m2;
    m[3] = m3;
    m[4] = m4;
    m[5] = m5;
    m[6] = m6;
    m[7] = m7;
    m[8] = m8;
}

void CMatrix3::MakeScale(float sx, float sy) { Set(sx, 0, 0, 0, sy, 0, 0, 0, 1); }

void CMatrix3::MakeTranslation(float tx, float ty) { Set(1, 0, 0, 0, 1, 0, tx, ty, 1); }

void CMatrix3::Multiply(CMatrix3& out, const CMatrix3& rhs) const
{
    // Collected in a local because out may be either operand, as in MultiplyInPlace.
    CMatrix3 product;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            float sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += m[row * 3 + k] * rhs.m[k * 3 + column];
            product.m[row * 3 + column] = sum;
        }
    }
    out = product;
}

void CMatrix3::MultiplyInPlace(const CMatrix3& rhs) { Multiply(*this, rhs); }

void CMatrix3::DivideScalar(float x)
{
    // Does not check for zero; Invert tests the determinant before calling.
    for (float& element : m)
        element /= x;
}

void CMatrix3::MakeIdentity(CMatrix3& out) { out.Set(1, 0, 0, 0, 1, 0, 0, 0, 1); }

float CMatrix3::Determinant(const CMatrix3& matrix)
{
    const float* a = matrix.m;
    // Cofactor expansion along the first row.
    return a[0] * (a[4] * a[8] - a[5] * a[7]) + a[1] * (a[5] * a[6] - a[3] * a[8]) + a[2] * (a[3] * a[7] - a[4] * a[6]);
}

void CMatrix3::Invert(CMatrix3& out, const CMatrix3& matrix)
{
    const float* a = matrix.m;
    CMatrix3 adjugate;
    // The cofactors are already transposed here. For a scale of 2 and 4 the diagonal is 4, 2, 8
    // and the determinant 8, which gives 0.5, 0.25, 1.
    adjugate.Set(a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
        a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
        a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3]);
    const float determinant = Determinant(matrix);
    // A scale factor of 0 ends up here, as do NaN elements. Callers get no failure signal, only
    // the identity.
    if (determinant == 0.0f || !std::isfinite(determinant)) {
        MakeIdentity(out); // rather than infinities that would poison every later transform
        return;
    }
    adjugate.DivideScalar(determinant);
    out = adjugate;
}

void CMatrix3::MakeRotation(CMatrix3& out, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The angle is in radians; a quarter turn takes (1, 0) to (0, 1), up to rounding.
    out.Set(c, s, 0, -s, c, 0, 0, 0, 1);
}

namespace {

// T(-point) x op x T(point), written out: the translation row is point - point x op.
void AboutPoint(CMatrix3& out, const CMatrix3& op, const CVector2& point)
{
    const float* m = op.m;
    // Scaling by 2 about (10, 5) gives the translation (-10, -5), so the point maps to 20 - 10 and
    // 10 - 5, itself. Any translation in op is ignored.
    out.Set(m[0], m[1], 0, m[3], m[4], 0, point.x - (point.x * m[0] + point.y * m[3]),
        point.y - (point.x * m[1] + point.y * m[4]), 1);
}

} // namespace

void CMatrix3::MakeRotationAboutPoint(CMatrix3& out, float angle, const CVector2& point)
{
    CMatrix3 rotation;
    MakeRotation(rotation, angle);
    AboutPoint(out, rotation, point);
}

void CMatrix3::MakeScaleAboutPoint(CMatrix3& out, float sx, float sy, const CVector2& point)
{
    CMatrix3 scale;
    scale.MakeScale(sx, sy);
    AboutPoint(out, scale, point);
}

} // namespace zj::misc
