/*
 * Pins how forgiving the layout number readers are: malformed or missing numbers become 0 instead
 * of an error, and integers out of range stop at the limits. The list reader applies the integer
 * rules to its pieces, while the pair reader works in floats.
 */
#include "game/ui/LayoutText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace game {
namespace {

// Leading white space and one sign are skipped, but a digit must follow the sign directly, so "-
// 3" and "--3" give 0.
TEST(LayoutTextTest, ParseLeadingIntReadsAsAtoiAndSaturates)
{
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"", 0},
        {"x12", 0},
        {"12", 12},
        {"  \t\n-7", -7},
        {"+42abc", 42},
        {"2x", 2},
        {"- 3", 0},
        {"--3", 0},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},
        {"-2147483649", INT_MIN},
        {"99999999999", INT_MAX},
        {"-99999999999999999999999999", INT_MIN},
        {"12 34", 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseLeadingInt(c.text), c.expected) << '"' << c.text << '"';
}

// An empty piece still counts as 0, so "" gives one number and ";;" three. Trimming ")" alone
// leaves "(1" as the first piece, which reads as 0.
TEST(LayoutTextTest, SplitNumberListTrimsThenSplitsAtSemicolons)
{
    const struct {
        const char* text;
        const char* trimEnd;
        const char* trimStart;
        std::vector<int32_t> expected;
    } cases[] = {
        {"{1;2;3;4}", "{}", "{}", {1, 2, 3, 4}},
        {"1;2;3;4", "{}", "{}", {1, 2, 3, 4}},
        {"{{ 5; -6 ;x;8}}", "{}", "{}", {5, -6, 0, 8}},
        {"{1;2}", "{}", "{}", {1, 2}},
        {"", "{}", "{}", {0}},
        {"{}", "{}", "{}", {0}},
        {";;", "", "", {0, 0, 0}},
        // Each end is trimmed of its own characters only.
        {"(1;2)", ")", "", {0, 2}},
        {"(1;2)", ")", "(", {1, 2}},
        {"1;99999999999", "", "", {1, INT_MAX}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitNumberList(c.text, c.trimEnd, c.trimStart), c.expected) << '"' << c.text << '"';
}

TEST(LayoutTextTest, ReadNumberPairTrimsBracesAndReadsLeadingNumbers)
{
    const struct {
        const char* text;
        float x;
        float y;
    } cases[] = {
        {"{0.25;0.75}", 0.25f, 0.75f}, {"0.25;0.75", 0.25f, 0.75f}, {"{1}", 1, 0}, {"", 0, 0},
        {"{}", 0, 0}, {"abc;2.5px", 0, 2.5f}, {"{-1;+3}", -1, 3}, {"1e99;1;2", 0, 1},
    };
    for (const auto& c : cases) {
        // Neither result can be -7, so a value left unwritten for a missing number would be
        // noticed.
        float x = -7;
        float y = -7;
        ReadNumberPair(c.text, x, y);
        EXPECT_FLOAT_EQ(x, c.x) << c.text;
        EXPECT_FLOAT_EQ(y, c.y) << c.text;
    }
}

} // namespace
} // namespace game
