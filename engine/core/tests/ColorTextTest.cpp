/*
 * Checks the two text forms a color is read from, a # list in the order alpha, red, green, blue
 * and a single packed decimal number, and the filling of a pointer range.
 */
#include "engine/core/ColorText.h"

#include <gtest/gtest.h>

namespace {

struct ColorCase {
    const char* text;
    int a;
    int r;
    int g;
    int b;
};

TEST(CreateColorFromString, ReadsEveryForm)
{
    // After #, missing components become 255 and C prefixes apply, so 0x10 is 16 and 010 is 8,
    // while 40000 wraps as a 16-bit value to -25536. Without #, 4278190335 is 0xFF0000FF.
    const ColorCase cases[] = {
        {"", 0, 0, 0, 0},
        {"#10 20 30 40", 10, 20, 30, 40},
        {"#10", 10, 255, 255, 255},
        {"#10 20", 10, 20, 255, 255},
        {"#0x10 010 -5 40000", 16, 8, -5, 40000 - 65536},
        {"#", 255, 255, 255, 255},
        {"#x 1", 255, 255, 255, 255},
        {"4278190335", 255, 0, 0, 255},
        {"-1", 255, 255, 255, 255},
        {"-16777216", 255, 0, 0, 0},
        {"99999999999", 255, 255, 255, 255},
        {" 255", 0, 0, 0, 255},
        {"abc", 0, 0, 0, 0},
        {"12abc", 0, 0, 0, 12},
    };
    for (const ColorCase& c : cases) {
        const zj::graphics::CColor color = zj::graphics::CreateColorFromString(c.text);
        EXPECT_EQ(color.a, c.a) << c.text;
        EXPECT_EQ(color.r, c.r) << c.text;
        EXPECT_EQ(color.g, c.g) << c.text;
        EXPECT_EQ(color.b, c.b) << c.text;
    }
}

TEST(ColorText, FillColorsSetsTheWholeRangeFromOnePackedValue)
{
    zj::graphics::CColor colors[3] = {zj::graphics::CColor(0), zj::graphics::CColor(0), zj::graphics::CColor(0)};
    // The end pointer is exclusive, so colors[2] must keep its 0.
    zj::graphics::FillColors(colors, colors + 2, 0x80FF4020u);
    EXPECT_EQ(colors[0].a, 0x80);
    EXPECT_EQ(colors[1].r, 0xFF);
    EXPECT_EQ(colors[1].g, 0x40);
    EXPECT_EQ(colors[1].b, 0x20);
    EXPECT_EQ(colors[2].ToArgb(), 0u);
}

} // namespace
