/*
 * Checks the 3x3 matrix in two ways: points are pushed through it with Apply, or its nine elements
 * are compared with expected ones. Points are row vectors, so translation sits in elements 6 and
 * 7, and a product A x B applies A first. The later tests rely on that order when they build
 * compound transforms by hand. Exact results are compared with EXPECT_FLOAT_EQ, while results that
 * pass through sines, cosines or an inverse get an explicit tolerance.
 */
#include "engine/core/Matrix3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using zj::misc::CMatrix3;

struct CPoint {
    float x;
    float y;
};

// Row vector times matrix.
CPoint Apply(const CMatrix3& matrix, CPoint p)
{
    // Elements 2, 5 and 8 are left out and there is no division by a third coordinate, so the
    // result is right for affine matrices, whose last column is 0, 0, 1.
    const float* m = matrix.m;
    return {p.x * m[0] + p.y * m[3] + m[6], p.x * m[1] + p.y * m[4] + m[7]};
}

void ExpectIdentity(const CMatrix3& matrix, float tolerance)
{
    // Indices 0, 4 and 8 are the diagonal, which is where i % 4 is 0.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(matrix.m[i], (i % 4 == 0) ? 1.0f : 0.0f, tolerance) << "element " << i;
}

TEST(Matrix3, TranslationMovesThePoint)
{
    CMatrix3 translation;
    translation.MakeTranslation(5, 7);
    const CPoint p = Apply(translation, {1, 1});
    EXPECT_FLOAT_EQ(p.x, 6);
    EXPECT_FLOAT_EQ(p.y, 8);
}

TEST(Matrix3, MultiplyAppliesThisFirstThenTheOther)
{
    CMatrix3 scale;
    scale.MakeScale(2, 2);
    CMatrix3 translation;
    translation.MakeTranslation(5, 7);
    CMatrix3 product;
    scale.Multiply(product, translation);
    // The scale takes (1, 1) to (2, 2) and the translation then gives (7, 9). The opposite order
    // would give (12, 16), so the numbers tell the two apart.
    const CPoint p = Apply(product, {1, 1});
    EXPECT_FLOAT_EQ(p.x, 7);
    EXPECT_FLOAT_EQ(p.y, 9);

    scale.MultiplyInPlace(translation);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(scale.m[i], product.m[i]);
}

TEST(Matrix3, MultiplyIntoItsOwnOperand)
{
    CMatrix3 a;
    a.Set(1, 2, 0, 3, 4, 0, 5, 6, 1);
    CMatrix3 expected;
    a.Multiply(expected, a);
    // Source, argument and result are one object here. Writing elements straight into the result
    // would spoil inputs still needed, so the product must equal the one made into a separate
    // matrix.
    a.Multiply(a, a);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(a.m[i], expected.m[i]);
    EXPECT_FLOAT_EQ(a.m[0], 7); // 1*1 + 2*3
}

TEST(Matrix3, InverseTimesMatrixIsTheIdentity)
{
    CMatrix3 rotation;
    CMatrix3::MakeRotation(rotation, 0.7f);
    CMatrix3 scale;
    scale.MakeScale(3, 0.5f);
    CMatrix3 translation;
    translation.MakeTranslation(-40, 12.5f);
    CMatrix3 transform;
    rotation.Multiply(transform, scale);
    transform.MultiplyInPlace(translation);

    CMatrix3 inverse;
    CMatrix3::Invert(inverse, transform);
    CMatrix3 product;
    inverse.Multiply(product, transform);
    ExpectIdentity(product, 1e-5f);
    transform.Multiply(product, inverse);
    ExpectIdentity(product, 1e-5f);

    CMatrix3::Invert(transform, transform); // in place
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(transform.m[i], inverse.m[i]);
}

TEST(Matrix3, SingularMatrixInvertsToTheIdentity)
{
    CMatrix3 flat;
    // A zero y scale makes the determinant 0, so no inverse exists.
    flat.MakeScale(2, 0);
    CMatrix3 inverse;
    // Filled with nines so that an Invert that returned without writing its output would be
    // noticed.
    inverse.Set(9, 9, 9, 9, 9, 9, 9, 9, 9);
    CMatrix3::Invert(inverse, flat);
    ExpectIdentity(inverse, 0);
}

TEST(Matrix3, RotationByAQuarterTurnMapsXOntoY)
{
    CMatrix3 rotation;
    CMatrix3::MakeRotation(rotation, static_cast<float>(M_PI / 2));
    const CPoint p = Apply(rotation, {1, 0});
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
}

TEST(Matrix3, IdentityAndDivision)
{
    CMatrix3 matrix;
    CMatrix3::MakeIdentity(matrix);
    ExpectIdentity(matrix, 0);
    // The elements are 2, 4 up to 18, so halving must give i + 1 at each index, the last element
    // included.
    matrix.Set(2, 4, 6, 8, 10, 12, 14, 16, 18);
    matrix.DivideScalar(2);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(matrix.m[i], static_cast<float>(i + 1));
}

// The makers about a point keep it fixed; each equals T(-p) x op x T(p) built by hand.
TEST(Matrix3, MakersAboutAPointKeepThePointFixed)
{
    const zj::misc::CVector2 p{30, -12};
    CMatrix3 rotation;
    CMatrix3::MakeRotationAboutPoint(rotation, static_cast<float>(M_PI / 2), p);
    CMatrix3 scale;
    CMatrix3::MakeScaleAboutPoint(scale, 0.5f, 3, p);
    for (const CMatrix3* matrix : {&rotation, &scale}) {
        const CPoint fixed = Apply(*matrix, {p.x, p.y});
        // The tolerance is wider than at the origin because rounding errors grow with coordinates
        // such as 30 and -12.
        EXPECT_NEAR(fixed.x, p.x, 1e-4f);
        EXPECT_NEAR(fixed.y, p.y, 1e-4f);
    }
    // A quarter turn takes p + (1, 0) to p + (0, 1): clockwise on a screen whose y points down.
    const CPoint turned = Apply(rotation, {p.x + 1, p.y});
    EXPECT_NEAR(turned.x, p.x, 1e-4f);
    EXPECT_NEAR(turned.y, p.y + 1, 1e-4f);
    // The offset (2, 1) from p is scaled by 0.5 and 3 to (1, 3).
    const CPoint scaled = Apply(scale, {p.x + 2, p.y + 1});
    EXPECT_NEAR(scaled.x, p.x + 1, 1e-4f);
    EXPECT_NEAR(scaled.y, p.y + 3, 1e-4f);

    CMatrix3 there;
    there.MakeTranslation(-p.x, -p.y);
    CMatrix3 back;
    back.MakeTranslation(p.x, p.y);
    CMatrix3 op;
    CMatrix3::MakeRotation(op, 0.7f);
    CMatrix3 expected;
    there.Multiply(expected, op);
    expected.MultiplyInPlace(back);
    CMatrix3 made;
    CMatrix3::MakeRotationAboutPoint(made, 0.7f, p);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(made.m[i], expected.m[i], 1e-4f) << "element " << i;
}

} // namespace
