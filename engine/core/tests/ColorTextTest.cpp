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

} // namespace
