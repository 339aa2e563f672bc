/*
 * Checks how attribute text becomes numbers. A strict decimal parser puts signed and unsigned
 * 32-bit values into one uint32_t, scanners fill a fixed array from a list, and a float parser
 * reads a single value. The single-value parsers reject trailing text, while the scanners stop at
 * what they can't read and leave zeros in the remaining slots.
 */
#include "qe/AttributeNumbers.h"

#include <gtest/gtest.h>

#include <string>

namespace qe::dump {
namespace {

TEST(AttributeNumbersTest, DecimalsFitThirtyTwoBits)
{
    const struct {
        const char* text;
        bool ok;
        uint32_t value;
    } cases[] = {
        {"", true, 0},          {"0", true, 0},           {"+12", true, 12},       {"-1", true, 0xFFFFFFFFu},
        {"4294967295", true, 0xFFFFFFFFu}, {"-2147483648", true, 0x80000000u}, {"4294967296", false, 0},
        {"-2147483649", false, 0}, {"12a", false, 0},     {" 1", false, 0},        {"-", false, 0},
        {"0x10", false, 0},
    };
    for (const auto& c : cases) {
        // Starting from a nonzero value shows that the empty text really writes 0. After a
        // rejected text the value is not looked at.
        uint32_t value = 77;
        EXPECT_EQ(ParseDecimal32(c.text, &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(AttributeNumbersTest, ScansKeepTheirCMeaning)
{
    int32_t numbers[4];
    ScanIntegers("0x10 010 -7 +0", numbers, 4);
    EXPECT_EQ(numbers[0], 16);
    EXPECT_EQ(numbers[1], 8);
    EXPECT_EQ(numbers[2], -7);
    EXPECT_EQ(numbers[3], 0);
    // The array still holds 16, 8, -7 and 0 from the scan before, so a 0 in slot 1 shows that
    // slots after the stop at z are cleared, not left as they were.
    ScanIntegers("  5 z 9", numbers, 4);
    EXPECT_EQ(numbers[0], 5);
    EXPECT_EQ(numbers[1], 0);
    EXPECT_EQ(numbers[3], 0);
    ScanIntegers("0x", numbers, 2); // "0" is read, "x" stops the scan
    EXPECT_EQ(numbers[0], 0);
    EXPECT_EQ(numbers[1], 0);

    float floats[2];
    ScanFloats("-1.5e1 +2", floats, 2);
    EXPECT_EQ(floats[0], -15.0f);
    EXPECT_EQ(floats[1], 2.0f);
    ScanFloats("3", floats, 2);
    EXPECT_EQ(floats[0], 3.0f);
    EXPECT_EQ(floats[1], 0.0f);

    float angle = 9;
    EXPECT_TRUE(ParseFloat(" 0.5 ", &angle));
    EXPECT_EQ(angle, 0.5f);
    EXPECT_TRUE(ParseFloat("", &angle));
    EXPECT_EQ(angle, 0.0f);
    EXPECT_FALSE(ParseFloat("0.5 rad", &angle));
    EXPECT_FALSE(ParseFloat("--1", &angle));
}

} // namespace
} // namespace qe::dump
