/*
 * Checks how a source picture is fitted into a window, and how the resulting mode is hashed. A
 * table of sizes goes through ComputeAspect, which gives a scale and an offset for each axis. The
 * hash tests then put such values into a mode record and compare its hash with a CRC over bytes
 * laid out by hand.
 */
#include "engine/graphics/Aspect.h"

#include "engine/core/Crc32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using zj::graphics::CAspect;
using zj::graphics::CModeRecord;
using zj::graphics::ComputeAspect;
using zj::graphics::HashModeRecord;

struct AspectCase {
    const char* name;
    uint32_t sourceWidth;
    uint32_t sourceHeight;
    uint32_t windowWidth;
    uint32_t windowHeight;
    bool keepAspect;
    float kx;
    float ky;
    float ox;
    float oy;
};

class AspectTable : public ::testing::TestWithParam<AspectCase> {};

TEST_P(AspectTable, GivesScaleAndOffset)
{
    const AspectCase& c = GetParam();
    const CAspect aspect = ComputeAspect(c.sourceWidth, c.sourceHeight, c.windowWidth, c.windowHeight, c.keepAspect);
    EXPECT_FLOAT_EQ(aspect.scale.x, c.kx);
    EXPECT_FLOAT_EQ(aspect.scale.y, c.ky);
    EXPECT_FLOAT_EQ(aspect.offset.x, c.ox);
    EXPECT_FLOAT_EQ(aspect.offset.y, c.oy);
}

// With the aspect kept, the smaller ratio scales both axes and the rest is split into two bars:
// 1280 - 1024 = 256 gives an offset of 128. Without it each axis has its own ratio, 1280 / 1024 =
// 1.25. A zero size in these cases gives scale 1 and offset 0 instead of a division by zero.
INSTANTIATE_TEST_SUITE_P(Cases, AspectTable,
    ::testing::Values(AspectCase{"WiderWindowBarsOnTheSides", 1024, 768, 1280, 768, true, 1, 1, 128, 0},
        AspectCase{"TallerWindowBarsAboveAndBelow", 1024, 768, 1024, 1024, true, 1, 1, 0, 128},
        AspectCase{"StretchedWithoutKeepAspect", 1024, 768, 1280, 768, false, 1.25f, 1, 0, 0},
        AspectCase{"WindowEqualToSource", 1024, 768, 1024, 768, true, 1, 1, 0, 0},
        AspectCase{"SourceOfZeroByZero", 0, 0, 1280, 768, true, 1, 1, 0, 0},
        AspectCase{"SourceWithZeroWidth", 0, 768, 1280, 768, true, 1, 1, 0, 0},
        AspectCase{"SourceWithZeroHeight", 1024, 0, 1280, 768, true, 1, 1, 0, 0},
        AspectCase{"WindowWithZeroHeight", 1024, 768, 1280, 0, true, 1, 1, 0, 0},
        // 0.9995 against 1.0 is within the 0.001 that counts as equal: no bars, and the
        // scale comes from the whole window.
        AspectCase{"NearlyEqualRatiosGiveNoBars", 1000, 1000, 1999, 2000, true, 1.999f, 2, 0, 0},
        AspectCase{"HalfSizeWindow", 1024, 768, 512, 384, true, 0.5f, 0.5f, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

uint32_t Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

TEST(ModeHash, IsTheCrcOfTenLittleEndianWords)
{
    const CModeRecord record{true, false, 1280, 768, 1024, 768, {{1.0f, 1.0f}, {128.0f, 0.0f}}};
    const uint32_t words[10] = {1, 0, 1280, 768, 1024, 768, Bits(1.0f), Bits(1.0f), Bits(128.0f), Bits(0.0f)};
    uint8_t bytes[40];
    // Shifting fixes the byte order whatever the host uses: word 2, 1280 or 0x500, becomes 00 05
    // 00 00. Each bool takes a full word.
    for (int i = 0; i < 40; ++i)
        bytes[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
    EXPECT_EQ(HashModeRecord(record), zj::core::Crc32(bytes, sizeof bytes));
}

TEST(ModeHash, ChangesWithTheScale)
{
    CModeRecord record{true, false, 1280, 768, 1024, 768, {{1.0f, 1.0f}, {128.0f, 0.0f}}};
    const uint32_t before = HashModeRecord(record);
    // Only this field differs, so the hash must cover the aspect and not just the sizes.
    record.aspect.scale.y = 1.25f;
    EXPECT_NE(HashModeRecord(record), before);
}

} // namespace
