/*
 * Checks how a color is unpacked from and packed into one 32-bit value, alpha in the top byte, and
 * how out-of-range components are clamped.
 */
#include "engine/core/Color.h"

#include <gtest/gtest.h>

namespace {

using zj::graphics::CColor;

TEST(Color, PackedConstructorAndBack)
{
    const CColor color(0x80FF4020u);
    EXPECT_EQ(color.a, 0x80);
    EXPECT_EQ(color.r, 0xFF);
    EXPECT_EQ(color.g, 0x40);
    EXPECT_EQ(color.b, 0x20);
    EXPECT_EQ(color.ToArgb(), 0x80FF4020u);
}

TEST(Color, ComponentsOutOfRangeAreClampedWhenPacked)
{
    CColor color(0);
    // The component holds 300 as it is; ToArgb clamps it to 0xFF, where plain truncation would
    // give 0x2C.
    color.r = 300;
    color.g = -5;
    color.b = 7;
    color.a = 255;
    EXPECT_EQ(color.ToArgb(), 0xFFFF0007u);
}

TEST(Color, ClampHoldsEachComponentToAByte)
{
    CColor color(0);
    color.r = 300;
    color.g = -5;
    color.b = 128;
    color.a = 256;
    color.Clamp();
    EXPECT_EQ(color.r, 255);
    EXPECT_EQ(color.g, 0);
    EXPECT_EQ(color.b, 128);
    EXPECT_EQ(color.a, 255);
}

} // namespace
