/*
 * Pins the CRC-32 variant in use by known values, and a zero length gives 0 even with a null
 * pointer.
 */
#include "engine/core/Crc32.h"

#include <gtest/gtest.h>

namespace {

using zj::core::Crc32;

TEST(Crc32, StartsAtZeroWithoutFinalComplement)
{
    EXPECT_EQ(Crc32("abc", 3), 0xCA6598D0u);
    EXPECT_EQ(Crc32("123456789", 9), 0x2DFD2D88u);
}

TEST(Crc32, ZeroBytesGiveZero)
{
    EXPECT_EQ(Crc32("abc", 0), 0u);
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
}

} // namespace
