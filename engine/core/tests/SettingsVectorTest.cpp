// The two-number readers of settings attributes.
#include "engine/core/SettingsGroup.h"

#include <gtest/gtest.h>

namespace {

using zj::core::CKeyStringStorage;
using zj::core::CSettingsGroup;

struct CVectorCase {
    const char* text; // null: the attribute is missing
    float x;
    float y;
};

class SettingsVector : public testing::TestWithParam<CVectorCase> {};

// Runs each row through three readers: ParseVector on the text, GetAttributeVector, which returns
// zeros for a missing attribute, and ReadAttributeVector, which leaves its output alone then.
TEST_P(SettingsVector, ReadsTwoNumbersWithZeroForTheMissingOnes)
{
    CSettingsGroup node;
    const CKeyStringStorage<16> key("size");
    if (GetParam().text != nullptr) {
        node.SetAttribute(key, GetParam().text);
        const zj::misc::CVector2 parsed = zj::core::ParseVector(GetParam().text);
        EXPECT_EQ(parsed.x, GetParam().x);
        EXPECT_EQ(parsed.y, GetParam().y);
    }
    const zj::misc::CVector2 read = node.GetAttributeVector(key);
    EXPECT_EQ(read.x, GetParam().x);
    EXPECT_EQ(read.y, GetParam().y);

    // Starting from 7 and 8 tells an untouched output from one set to zero: a missing attribute
    // keeps them, an empty text overwrites them with 0, 0.
    zj::misc::CVector2 out{7, 8};
    CSettingsGroup::ReadAttributeVector(node, key, out);
    EXPECT_EQ(out.x, GetParam().text ? GetParam().x : 7);
    EXPECT_EQ(out.y, GetParam().text ? GetParam().y : 8);
}

// A third number is ignored, and an unreadable first one ends the reading, so "x 5" gives 0, 0 and
// not 0, 5.
INSTANTIATE_TEST_SUITE_P(Table, SettingsVector,
    testing::Values(CVectorCase{"1.5 2", 1.5f, 2}, CVectorCase{"3", 3, 0}, CVectorCase{"", 0, 0},
        CVectorCase{nullptr, 0, 0}, CVectorCase{"  -4 +0.25 9", -4, 0.25f}, CVectorCase{"x 5", 0, 0}));

TEST(SettingsVector, FourNumbersStopAtTheFirstUnreadableOne)
{
    // The nines show that the zeros after the unreadable "x" are really written.
    float values[4] = {9, 9, 9, 9};
    zj::core::ParseFloats("1 2 x 4", values, 4);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(values[2], 0);
    EXPECT_EQ(values[3], 0);
}

} // namespace
