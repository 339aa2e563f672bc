/*
 * Checks GuidTextToBits against a table of short texts and the 64 bits expected of them. Each
 * character stands for a six-bit value, and the character at index i is placed 6 x i bits up, so
 * the first one fills the lowest bits.
 */
#include "qe/LevelDump.h"

#include <gtest/gtest.h>

#include <string>

namespace qe::test {
namespace {

struct CGuidTextCase {
    const char* name;
    std::string text;
    uint64_t bits;
};

void PrintTo(const CGuidTextCase& guid, std::ostream* out)
{
    *out << guid.name;
}

class GuidTextTest : public ::testing::TestWithParam<CGuidTextCase> {};

TEST_P(GuidTextTest, TextGivesItsBits)
{
    EXPECT_EQ(GuidTextToBits(GetParam().text), GetParam().bits);
}

// Eleven "+" fill every bit: the eleventh contributes its low four bits at shift 60.
const std::string kEleven(11, '+');
// 43 "/" (value 0), then "0" (1) at index 43 and "1" (2) at index 44.
const std::string kLong = std::string(43, '/') + "01";

// "Az" gives 11 + 62 x 64 = 3979. A twelfth character would be shifted by 66 and falls outside the
// 64 bits. Shifts wrap at 256, so index 43 (258) lands at bit 2 and index 44 (264) at bit 8.
const CGuidTextCase kGuidCases[] = {
    {"Zero", "0", 1},
    {"Plus", "+", 63},
    {"TwoCharacters", "10", 2 + (1 << 6)},
    {"Slash", "/", 0},
    {"Empty", "", 0},
    {"UpperAndLower", "Az", 11 + (62 << 6)},
    {"OtherCharacter", "-", 0},
    {"ElevenCharacters", kEleven, ~uint64_t{0}},
    {"EleventhFillsTheTopBits", std::string(10, '/') + "+", uint64_t{0xF} << 60},
    {"TwelfthChangesNothing", std::string(11, '/') + "+", 0},
    {"ShiftWrapsAt256", kLong, (uint64_t{1} << 2) | (uint64_t{2} << 8)},
};

INSTANTIATE_TEST_SUITE_P(Table, GuidTextTest, ::testing::ValuesIn(kGuidCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qe::test
