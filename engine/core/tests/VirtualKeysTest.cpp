/*
 * Checks the translation of virtual key codes into engine key codes with a table of single pairs,
 * then sweeps the first 256 codes for a value that must not appear.
 */
#include "engine/core/VirtualKeys.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using zj::core::TranslateVirtualKey;

struct CKeyCase {
    uint32_t virtualKey;
    uint32_t engineKey;
};

class VirtualKeys : public testing::TestWithParam<CKeyCase> {};

TEST_P(VirtualKeys, MapToEngineKeys)
{
    EXPECT_EQ(TranslateVirtualKey(GetParam().virtualKey), GetParam().engineKey);
}

// Codes 112 to 123 are sampled at 112, 117 and 123, which fit one run: the code less 112 plus
// 10015, so 117 gives 10020. 124 lies just past it and gives 0.
INSTANTIATE_TEST_SUITE_P(Table, VirtualKeys,
    testing::Values(CKeyCase{'0', '0'}, CKeyCase{'9', '9'}, CKeyCase{'A', 'A'}, CKeyCase{'Z', 'Z'},
        CKeyCase{37, 10000}, CKeyCase{39, 10001}, CKeyCase{38, 10002}, CKeyCase{40, 10003}, CKeyCase{36, 10004},
        CKeyCase{35, 10005}, CKeyCase{33, 10006}, CKeyCase{34, 10007}, CKeyCase{45, 10008}, CKeyCase{46, 10009},
        CKeyCase{32, 10010}, CKeyCase{8, 10011}, CKeyCase{13, 10012}, CKeyCase{9, 10013}, CKeyCase{27, 10014},
        CKeyCase{112, 10015}, CKeyCase{117, 10020}, CKeyCase{123, 10026}, CKeyCase{191, 10027},
        CKeyCase{189, 10029}, CKeyCase{187, 10030},
        // Everything else gives 0: lower-case letters, the keypad, Shift, the other punctuation.
        CKeyCase{'a', 0}, CKeyCase{0x60, 0}, CKeyCase{0x10, 0}, CKeyCase{186, 0}, CKeyCase{188, 0}, CKeyCase{124, 0},
        CKeyCase{0, 0}, CKeyCase{0xFFFFFFFFu, 0}));

TEST(VirtualKeysRange, NoKeyGives10028)
{
    std::set<uint32_t> codes;
    for (uint32_t key = 0; key < 256; ++key)
        codes.insert(TranslateVirtualKey(key));
    // The engine codes have a gap here. Finding both neighbours shows that the sweep reached this
    // range.
    EXPECT_EQ(codes.count(10028), 0u);
    EXPECT_EQ(codes.count(10027), 1u);
    EXPECT_EQ(codes.count(10029), 1u);
}

} // namespace
