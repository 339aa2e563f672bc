// The checker of blocks that come from outside, against damaged copies of a good block.
#include "engine/fonts/FontData.h"

#include "engine/fonts/tests/FontTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace zj::fonts::test {
namespace {

template <class T>
void Put(std::vector<uint8_t>& bytes, size_t offset, T value)
{
    // Copied bytewise because an offset need not suit T's alignment. There is no bounds check:
    // offset + sizeof(T) must lie within the vector.
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

struct DamageCase {
    // Also the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Damages the bytes of the good block (glyphs ' ' 32, 'A', 'V', newline 10 sorted as
    // 10, 32, 65, 86; V has pairs after 'A' and 'T'); answers the size handed to the checker.
    std::function<size_t(std::vector<uint8_t>&)> damage;
};

// gtest finds this by argument lookup; without it a failing case would be printed as the raw bytes
// of the struct.
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

// A 48-byte header and 36-byte records: 'A' is the third record at 120, 'V' the fourth at 156, and
// the pairs start at 192. Two pairs of 4 bytes make the whole block 200 bytes.
constexpr size_t kGlyphA = 48 + 2 * 36;
constexpr size_t kGlyphV = 48 + 3 * 36;
constexpr size_t kPairs = 48 + 4 * 36;

// Header fields hit here: total size at 4, glyph count at 44. In a record, the pair count is at 28
// and the pair offset at 32. Five glyphs would need 228 bytes of the 200, and three pairs from 192
// would end at 204. The huge values catch sums done in 32 bits: 48 + 36 * 0xFFFFFFFF wraps to 12,
// and 0xFFFFFFFC + 8 wraps to 4, both looking small enough.
const DamageCase kDamaged[] = {
    {"BadMagic", [](std::vector<uint8_t>& b) { b[3] = 3; return b.size(); }},
    {"TotalBelowHeader", [](std::vector<uint8_t>& b) { Put<uint32_t>(b, 4, 47); return b.size(); }},
    {"TotalAboveGivenSize", [](std::vector<uint8_t>& b) { return b.size() - 1; }},
    {"GivenSizeBelowHeader", [](std::vector<uint8_t>&) { return size_t{47}; }},
    {"GlyphCountTooLarge", [](std::vector<uint8_t>& b) { Put<uint32_t>(b, 44, 5); return b.size(); }},
    {"GlyphCountOverflowing", [](std::vector<uint8_t>& b) { Put<uint32_t>(b, 44, 0xFFFFFFFFu); return b.size(); }},
    {"PairAreaNotWholePairs",
        [](std::vector<uint8_t>& b) { b.resize(b.size() + 2); Put<uint32_t>(b, 4, static_cast<uint32_t>(b.size())); return b.size(); }},
    {"PairSliceBeforeThePairArea", [](std::vector<uint8_t>& b) { Put<uint32_t>(b, kGlyphV + 32, kPairs - 4); return b.size(); }},
    {"PairSlicePastTheEnd", [](std::vector<uint8_t>& b) { Put<uint32_t>(b, kGlyphV + 28, 3); return b.size(); }},
    {"PairSliceOffsetHuge", [](std::vector<uint8_t>& b) { Put<uint32_t>(b, kGlyphV + 32, 0xFFFFFFFCu); return b.size(); }},
    {"CodesNotAscending", [](std::vector<uint8_t>& b) { Put<uint16_t>(b, kGlyphV, 'A'); return b.size(); }},
    {"PairsNotAscending", [](std::vector<uint8_t>& b) { Put<uint16_t>(b, kPairs, 'U'); return b.size(); }},
    {"PairSlicesOverlap",
        [](std::vector<uint8_t>& b) {
            // Each slice is in range and in order by itself, A's over bytes 196 to 199 and V's
            // over 192 to 199, so the sharing is the only thing wrong.
            Put<uint32_t>(b, kGlyphA + 28, 1); // A takes V's second pair, which V's slice covers too
            Put<uint32_t>(b, kGlyphA + 32, kPairs + 4);
            return b.size();
        }},
};

class DamagedBlocks : public FontTest, public ::testing::WithParamInterface<DamageCase> {
protected:
    std::vector<uint8_t> GoodBlock()
    {
        // Two Char elements give four glyphs because the compiler adds the space and the newline.
        // 'T' needs no glyph of its own: a pair is kept with its second character.
        const auto font = Compile("<Font Space='3'><Char Code='V' Width='5'/><Char Code='A' Width='5'/>"
                                  "<Pair Chars='AV' Value='-2'/><Pair Chars='TV' Value='-1'/></Font>");
        const uint8_t* block = font->GetData();
        // Copied out because the font owns the block and goes away on return.
        return std::vector<uint8_t>(block, block + TotalSize(block));
    }
};

TEST_P(DamagedBlocks, AreRefused)
{
    std::vector<uint8_t> bytes = GoodBlock();
    // The cases write at fixed offsets, so a changed layout has to stop the test here rather than
    // let them damage some other field.
    ASSERT_EQ(bytes.size(), kPairs + 8);
    // Without this, a block that was already refused would make every case pass.
    ASSERT_TRUE(CheckFontData(bytes.data(), bytes.size()));
    // Must not exceed bytes.size(), since it bounds the iterator range copied next.
    const size_t size = GetParam().damage(bytes);
    // The checker reads through a copy of exactly the given size, so an overrun shows.
    std::vector<uint8_t> exact(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(CheckFontData(exact.data(), exact.size()));
}

INSTANTIATE_TEST_SUITE_P(Blocks, DamagedBlocks, ::testing::ValuesIn(kDamaged),
    [](const auto& info) { return std::string(info.param.name); });

using FontBlocks = FontTest;

// 60,000 glyphs whose pair slices all name the same 700,000 pairs: each pair would be
// checked once per glyph. The block is refused; with the slice on one glyph it passes.
TEST_F(FontBlocks, SharedPairSlicesAreRefused)
{
    constexpr uint32_t kGlyphs = 60000;
    constexpr uint32_t kShared = 700000;
    const size_t pairStart = kFontDataHeaderSize + size_t{kGlyphs} * sizeof(FontGlyph);
    // The pairs stay all zero, so their previous codes are equal. The checker accepts that;
    // descending codes are what the PairsNotAscending case has refused.
    std::vector<uint8_t> block(pairStart + size_t{kShared} * sizeof(FontKernPair), 0);
    Put<uint32_t>(block, 0, kFontDataMagic);
    Put<uint32_t>(block, 4, static_cast<uint32_t>(block.size()));
    Put<uint32_t>(block, 44, kGlyphs);
    const auto slice = [&](uint32_t glyph, uint32_t pairs) {
        const size_t at = kFontDataHeaderSize + size_t{glyph} * sizeof(FontGlyph);
        // Codes run from 1 to 60,000, which ascends strictly and still fits 16 bits.
        Put<uint16_t>(block, at, static_cast<uint16_t>(glyph + 1));
        Put<uint32_t>(block, at + 28, pairs);
        Put<uint32_t>(block, at + 32, static_cast<uint32_t>(pairStart));
    };
    for (uint32_t i = 0; i < kGlyphs; ++i)
        slice(i, i == 0 ? kShared : 0);
    // Shows that neither the size of the block nor the long slice is the reason for the refusal
    // below.
    EXPECT_TRUE(CheckFontData(block.data(), block.size()));
    for (uint32_t i = 0; i < kGlyphs; ++i)
        slice(i, kShared);
    // Checking each slice separately would mean 60,000 * 700,000, or 42 billion, pair visits.
    EXPECT_FALSE(CheckFontData(block.data(), block.size()));
}

TEST_F(FontBlocks, GoodBlocksPassAtAnyAlignmentAndInLargerBuffers)
{
    const auto font = Compile("<Font><Char Code='A' Width='5'/><Pair Chars='AA' Value='1'/></Font>");
    const uint8_t* block = font->GetData();
    std::vector<uint8_t> shifted(TotalSize(block) + 8, 0);
    // Starting one byte in puts the 16-bit and 32-bit fields at odd addresses, so the checker
    // cannot rely on alignment.
    std::memcpy(shifted.data() + 1, block, TotalSize(block));
    EXPECT_TRUE(CheckFontData(shifted.data() + 1, TotalSize(block)));
    // The given size is 7 bytes above the total in the header; spare bytes after the block are
    // allowed.
    EXPECT_TRUE(CheckFontData(shifted.data() + 1, shifted.size() - 1));
    EXPECT_FALSE(CheckFontData(nullptr, 100));
}

TEST_F(FontBlocks, MetricsAreReadFromTheHeader)
{
    // Padding is read as left, top, right, bottom and comes first, so the pixel height is 26 - 2 -
    // 4 = 20. The descent is then 20 - 5 = 15, which leaves an ascent of 5.
    const auto font = Compile("<Font Padding='1 2 3 4' PixHeight='26' Baseline='5' Space='6' LineGap='7' SymbolGap='8'/>");
    const CFontMetrics metrics = ReadFontDataMetrics(font->GetData());
    EXPECT_EQ(metrics.pixelHeight, 20);
    EXPECT_EQ(metrics.descent, 15);
    EXPECT_EQ(metrics.ascent, 5);
    EXPECT_EQ(metrics.spaceWidth, 6);
    EXPECT_EQ(metrics.lineGap, 7);
    EXPECT_EQ(metrics.symbolGap, 8);
    EXPECT_EQ(metrics.paddingLeft, 1);
    EXPECT_EQ(metrics.paddingTop, 2);
    EXPECT_EQ(metrics.paddingRight, 3);
    EXPECT_EQ(metrics.paddingBottom, 4);
}

} // namespace
} // namespace zj::fonts::test
