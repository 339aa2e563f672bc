// Font XML compiled into blocks: the fields and the bytes at their offsets.
#include "engine/fonts/FontXml.h"

#include "engine/fonts/tests/FontTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace zj::fonts::test {
namespace {

// Spelled out as numbers rather than taken from FontData.h, so a change of layout there fails
// these tests instead of moving along with them.
constexpr uint32_t kHeader = 48;
constexpr uint32_t kGlyph = 36;

// The glyph record of code in the block, or null.
const uint8_t* GlyphBytes(const uint8_t* block, uint16_t code)
{
    // A plain scan, so a record is found even if the compiler failed to sort them.
    const uint32_t count = At<uint32_t>(block, 44);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* glyph = block + kHeader + i * kGlyph;
        if (At<uint16_t>(glyph, 0) == code)
            return glyph;
    }
    return nullptr;
}

// The (previous code, kerning) pairs of code's glyph, read through its count and offset.
std::vector<std::pair<uint16_t, int16_t>> PairsOf(const uint8_t* block, uint16_t code)
{
    std::vector<std::pair<uint16_t, int16_t>> pairs;
    const uint8_t* glyph = GlyphBytes(block, code);
    // A missing glyph gives the same empty list as a glyph without pairs, so a check for emptiness
    // does not prove that the glyph exists.
    if (glyph == nullptr)
        return pairs;
    const uint32_t count = At<uint32_t>(glyph, 28);
    // The offset counts from the start of the block, not from the pair area. Each pair is 4 bytes:
    // the previous code, then a signed 16-bit kerning.
    const uint32_t offset = At<uint32_t>(glyph, 32);
    for (uint32_t i = 0; i < count; ++i)
        pairs.emplace_back(At<uint16_t>(block, offset + 4 * i), At<int16_t>(block, offset + 4 * i + 2));
    return pairs;
}

using Pairs = std::vector<std::pair<uint16_t, int16_t>>;

struct XmlCase {
    const char* name;
    const char* body;
    // Runs after the checks common to all documents, so a case needs to test only what is special
    // to it.
    std::function<void(const CFont&, const uint8_t*)> check;
};

void PrintTo(const XmlCase& c, std::ostream* out) { *out << c.name; }

class FontXmlCases : public FontTest, public ::testing::WithParamInterface<XmlCase> {};

TEST_P(FontXmlCases, CompilesToTheExpectedBlock)
{
    const std::shared_ptr<CFont> font = Compile(GetParam().body);
    const uint8_t* block = font->GetData();
    // Ends the test here, because the reads that follow go straight through the pointer.
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(font->OwnsData());
    EXPECT_EQ(At<uint32_t>(block, 0), 0x02544E46u);
    EXPECT_TRUE(CheckFontData(block, TotalSize(block)));
    // Codes ascend, and the header's metrics are the font's.
    const uint32_t count = At<uint32_t>(block, 44);
    // Strictly less, so this also rules out two records with the same code.
    for (uint32_t i = 1; i < count; ++i)
        EXPECT_LT(At<uint16_t>(block, kHeader + (i - 1) * kGlyph), At<uint16_t>(block, kHeader + i * kGlyph));
    // Listed in block order: nine 32-bit fields from offset 8 to 40, the pixel height first and
    // the bottom padding last.
    const int32_t header[] = {font->GetPixelHeight(), font->GetSpaceWidth(), font->GetLineGap(), font->GetSymbolGap(),
        font->GetDescent(), font->GetPaddingLeft(), font->GetPaddingRight(), font->GetPaddingTop(),
        font->GetPaddingBottom()};
    for (size_t i = 0; i < std::size(header); ++i)
        EXPECT_EQ(At<int32_t>(block, 8 + 4 * i), header[i]) << "offset " << 8 + 4 * i;
    // The ascent has no field in the header and follows from the two values that do.
    EXPECT_EQ(font->GetAscent(), font->GetPixelHeight() - font->GetDescent());
    GetParam().check(*font, block);
}

// Attributes take effect in document order, which is why the first cases differ only in that
// order. Glyph counts include the space and newline that the compiler adds, so one Char gives
// three records. A Pair without a Value stores nothing, but its text stays for a following Pair
// without Chars.
const XmlCase kXmlCases[] = {
    {"BaselineBeforePixHeightGivesMinusBaseline", "<Font Baseline='5' PixHeight='20'/>",
        [](const CFont& font, const uint8_t* block) {
            EXPECT_EQ(font.GetPixelHeight(), 20);
            // The height was still 0 when Baseline was read, so the descent became 0 - 5.
            // PixHeight does not work it out again, hence an ascent of 20 + 5.
            EXPECT_EQ(At<int32_t>(block, 24), -5);
            EXPECT_EQ(font.GetAscent(), 25);
        }},
    {"PixHeightBeforePaddingKeepsThePadding", "<Font PixHeight='20' Padding='1 2 3 4' Baseline='4'/>",
        [](const CFont& font, const uint8_t* block) {
            EXPECT_EQ(At<int32_t>(block, 8), 20);
            // The later padding does not shrink the height, so the descent is 20 - 4.
            EXPECT_EQ(font.GetDescent(), 16);
            // Read as left, top, right, bottom; stored as left, right, top, bottom.
            EXPECT_EQ(At<int32_t>(block, 28), 1);
            EXPECT_EQ(At<int32_t>(block, 32), 3);
            EXPECT_EQ(At<int32_t>(block, 36), 2);
            EXPECT_EQ(At<int32_t>(block, 40), 4);
        }},
    {"PaddingBeforePixHeightIsTakenOff", "<Font Padding='1 2 3 4' PixHeight='20' Baseline='4'/>",
        [](const CFont& font, const uint8_t*) {
            // The top and bottom padding already read are taken off: 20 - 2 - 4 = 14, and the
            // descent is 14 - 4 = 10.
            EXPECT_EQ(font.GetPixelHeight(), 14);
            EXPECT_EQ(font.GetDescent(), 10);
            EXPECT_EQ(font.GetAscent(), 4);
        }},
    {"MetricsAndIgnoredKernAttributes",
        "<Font KernPairs='3' Space='7' KernData='65 86 -2' SymbolGap='2' LineGap='5' PixHeight='0x10'/>",
        [](const CFont& font, const uint8_t* block) {
            EXPECT_EQ(font.GetSpaceWidth(), 7);
            EXPECT_EQ(font.GetSymbolGap(), 2);
            EXPECT_EQ(font.GetLineGap(), 5);
            EXPECT_EQ(font.GetPixelHeight(), 0); // a decimal integer: "0x10" reads as 0
            EXPECT_EQ(At<uint32_t>(block, 44), 2u); // the space and the newline only
            // 48 + 2 * 36 = 120 bytes: the kern attributes add neither pairs nor glyphs.
            EXPECT_EQ(TotalSize(block), kHeader + 2 * kGlyph);
        }},
    {"RectBelowVersionTwoAddsOneToTheHeight", "<Font><Char Code='A' Rect='0 0 9 19'/></Font>",
        [](const CFont&, const uint8_t* block) {
            const uint8_t* a = GlyphBytes(block, 'A');
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(At<int16_t>(a, 8), 9);
            // 19 - 0 + 1 = 20, while the width stays 9 - 0.
            EXPECT_EQ(At<int16_t>(a, 10), 20);
        }},
    {"RectOfVersionTwo", "<Font Version='2'><Char Code='A' Rect='16 8 26 27'/></Font>",
        [](const CFont&, const uint8_t* block) {
            const uint8_t* a = GlyphBytes(block, 'A');
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(At<int16_t>(a, 4), 16);
            EXPECT_EQ(At<int16_t>(a, 6), 8);
            // Rect gives left, top, right and bottom, but the record stores position and size: 26
            // - 16 = 10 wide and 27 - 8 = 19 high.
            EXPECT_EQ(At<int16_t>(a, 8), 10);
            EXPECT_EQ(At<int16_t>(a, 10), 19);
            // From the 128 x 64 surface.
            EXPECT_FLOAT_EQ(At<float>(a, 12), 16.0f / 128);
            EXPECT_FLOAT_EQ(At<float>(a, 16), 8.0f / 64);
            EXPECT_FLOAT_EQ(At<float>(a, 20), 26.0f / 128);
            EXPECT_FLOAT_EQ(At<float>(a, 24), 27.0f / 64);
        }},
    {"WidthIsTruncatedAndKeptInEightBits",
        "<Font><Char Code='A' Width='300'/><Char Code='B'/><Char Code='C' Width='12.9' TopOffset='260'/></Font>",
        [](const CFont&, const uint8_t* block) {
            // Only the low eight bits are kept: 300 - 256 = 44.
            EXPECT_EQ(At<uint8_t>(GlyphBytes(block, 'A'), 2), 44);
            EXPECT_EQ(At<uint8_t>(GlyphBytes(block, 'B'), 2), 44); // the previous advance
            EXPECT_EQ(At<uint8_t>(GlyphBytes(block, 'C'), 2), 12);
            // The top offset wraps in the same way: 260 - 256 = 4.
            EXPECT_EQ(At<uint8_t>(GlyphBytes(block, 'C'), 3), 4);
        }},
    {"CodesAreFirstUtf16Units", "<Font><Char Code='\xD0\x96' Width='3'/><Char Code='\xF0\x9F\x98\x80' Width='4'/></Font>",
        [](const CFont&, const uint8_t* block) {
            ASSERT_NE(GlyphBytes(block, 0x0416), nullptr);
            // The four bytes are U+1F600, in UTF-16 the pair D83D DE00, of which only the first
            // unit becomes the code. Characters that share a first unit therefore share one
            // record.
            ASSERT_NE(GlyphBytes(block, 0xD83D), nullptr);
            EXPECT_EQ(At<uint8_t>(GlyphBytes(block, 0xD83D), 2), 4);
        }},
    {"LaterCharWithTheSameCodeReplaces", "<Font><Char Code='A' Width='5'/><Char Code='A' Width='6'/></Font>",
        [](const CFont&, const uint8_t* block) {
            EXPECT_EQ(At<uint32_t>(block, 44), 3u);
            EXPECT_EQ(At<uint8_t>(GlyphBytes(block, 'A'), 2), 6);
        }},
    {"SpaceAndNewlineAreSynthesized",
        "<Font Space='7'><Char Code=' ' Width='3' Rect='1 1 5 5' TopOffset='2'/>"
        "<Char Code='&#10;' Width='3' Rect='1 1 5 5'/></Font>",
        [](const CFont&, const uint8_t* block) {
            uint8_t space[36] = {};
            space[0] = 32;
            // The advance is the font's Space of 7, not the Width of 3 in the Char element, and
            // its Rect and TopOffset are dropped too.
            space[2] = 7;
            uint8_t newline[36] = {};
            newline[0] = 10;
            // All 36 bytes are compared, so the pair count and pair offset must be zero as well.
            EXPECT_EQ(std::memcmp(GlyphBytes(block, 32), space, 36), 0);
            EXPECT_EQ(std::memcmp(GlyphBytes(block, 10), newline, 36), 0);
        }},
    {"NamesInOtherCaseAndContainers",
        "<FONT space='2'><Glyphs><cHaR code='A' WIDTH='5'/><Other><Char Code='B' Width='6'/></Other></Glyphs></FONT>",
        [](const CFont& font, const uint8_t* block) {
            EXPECT_EQ(font.GetSpaceWidth(), 2);
            EXPECT_EQ(At<uint8_t>(GlyphBytes(block, 'A'), 2), 5);
            // Found two elements deep, below names that mean nothing to the compiler.
            EXPECT_EQ(At<uint8_t>(GlyphBytes(block, 'B'), 2), 6);
        }},
    {"CutOffDocumentUsesWhatWasRead", "<Font Space='4'><Char Code='A' Width='5'/><Char Code='B' Wid",
        [](const CFont& font, const uint8_t* block) {
            EXPECT_EQ(font.GetSpaceWidth(), 4);
            EXPECT_NE(GlyphBytes(block, 'A'), nullptr);
            // Its tag never ends, so the glyph is left out, yet the compile as a whole still
            // succeeds.
            EXPECT_EQ(GlyphBytes(block, 'B'), nullptr);
        }},
    {"PairIsStoredAtTheNextGlyph",
        "<Font><Char Code='A' Width='5'/><Char Code='V' Width='5'/><Pair Chars='AV' Value='-2'/></Font>",
        [](const CFont&, const uint8_t* block) {
            // Kerning is looked up from the glyph being placed, so the record of 'V' holds the
            // pair and names 'A' as its previous code.
            EXPECT_EQ(PairsOf(block, 'V'), (Pairs{{'A', -2}}));
            EXPECT_TRUE(PairsOf(block, 'A').empty());
            EXPECT_EQ(TotalSize(block), kHeader + 4 * kGlyph + 4);
            // The pair area starts right after the four records, at 48 + 144 = 192.
            EXPECT_EQ(At<uint32_t>(GlyphBytes(block, 'V'), 32), kHeader + 4 * kGlyph);
        }},
    {"PairWithoutCharsReusesThePreviousText",
        "<Font><Char Code='A'/><Char Code='V'/><Pair Chars='AV'/><Pair Value='-3'/></Font>",
        [](const CFont&, const uint8_t* block) { EXPECT_EQ(PairsOf(block, 'V'), (Pairs{{'A', -3}})); }},
    {"FirstPairForATextWins",
        "<Font><Char Code='A'/><Char Code='V'/><Pair Chars='AV' Value='-2'/><Pair Chars='AV' Value='-7'/></Font>",
        [](const CFont&, const uint8_t* block) {
            EXPECT_EQ(PairsOf(block, 'V'), (Pairs{{'A', -2}}));
            // Room for one pair: the repeated text is dropped before the size is worked out.
            EXPECT_EQ(TotalSize(block), kHeader + 4 * kGlyph + 4);
        }},
    {"LaterTextInOrderOverwrites",
        "<Font><Char Code='A'/><Char Code='V'/><Pair Chars='AVx' Value='-4'/><Pair Chars='AV' Value='-2'/></Font>",
        [](const CFont&, const uint8_t* block) {
            // Only the first two characters name the pair, so both texts mean 'V' after 'A'. They
            // are stored in text order, "AV" and then "AVx", and the later one replaces the -2
            // although it comes first in the document.
            EXPECT_EQ(PairsOf(block, 'V'), (Pairs{{'A', -4}}));
            // Two different texts reserve two pairs, or 8 bytes.
            EXPECT_EQ(TotalSize(block), kHeader + 4 * kGlyph + 8);
            // The second reserved place is never filled and stays zero at the end of the block.
            EXPECT_EQ(At<uint32_t>(block, TotalSize(block) - 4), 0u);
        }},
    {"PairWithoutNextGlyphIsDropped",
        "<Font><Char Code='A'/><Pair Chars='AQ' Value='3'/><Pair Chars='A' Value='1'/><Pair Chars='A ' Value='1'/></Font>",
        [](const CFont&, const uint8_t* block) {
            // "A" is too short to count; "A " names the space, which has no pairs.
            EXPECT_EQ(TotalSize(block), kHeader + 3 * kGlyph + 8);
            // Neither of the two reserved pairs may reach a record, not even that of the space.
            for (uint16_t code : {uint16_t{'A'}, uint16_t{' '}, uint16_t{'\n'}})
                EXPECT_TRUE(PairsOf(block, code).empty());
            // One 8-byte read covers both unused pairs.
            EXPECT_EQ(At<uint64_t>(block, kHeader + 3 * kGlyph), 0u);
        }},
    {"GlyphsSortedAndPairSlicesInOrder",
        "<Font><Char Code='V'/><Char Code='A'/><Pair Chars='VA' Value='1'/><Pair Chars='TV' Value='-1'/>"
        "<Pair Chars='AV' Value='-2'/></Font>",
        [](const CFont&, const uint8_t* block) {
            const uint32_t pairs = kHeader + 4 * kGlyph;
            EXPECT_EQ(PairsOf(block, 'A'), (Pairs{{'V', 1}}));
            // Sorted by previous code, although the document gives 'T' before 'A'.
            EXPECT_EQ(PairsOf(block, 'V'), (Pairs{{'A', -2}, {'T', -1}}));
            EXPECT_EQ(At<uint32_t>(GlyphBytes(block, 'A'), 32), pairs);
            // Slices follow the sorted glyphs: the single pair of 'A' takes bytes 192 to 195 and
            // 'V' starts at 196.
            EXPECT_EQ(At<uint32_t>(GlyphBytes(block, 'V'), 32), pairs + 4);
            EXPECT_EQ(TotalSize(block), pairs + 12);
        }},
};

INSTANTIATE_TEST_SUITE_P(Documents, FontXmlCases, ::testing::ValuesIn(kXmlCases),
    [](const auto& info) { return std::string(info.param.name); });

using FontXmlTexture = FontTest;

TEST_F(FontXmlTexture, WithoutTextureTheCompileFailsAndLeavesTheFont)
{
    const std::string document = FontDocument("<Font Space='3'><Char Code='A'/></Font>");
    struct Case {
        const char* id;
        uint16_t width;
        uint16_t height;
        bool texture;
    };
    // Texture coordinates are fractions of the texture's size, so a side of zero is refused like a
    // missing texture and logs the same line.
    for (const Case& c : {Case{"no_texture", 0, 0, false}, Case{"zero_wide", 0, 16, true}, Case{"zero_high", 16, 0, true}}) {
        CFont font;
        font.SetId(zj::res::MakeKey(c.id));
        if (c.texture)
            font.SetTexture(MakeTexture(c.width, c.height));
        const std::string line = std::string("[font][3]: Font '") + c.id + "' has no texture";
        const size_t before = LogCount(line);
        EXPECT_FALSE(CompileFontXml(font, document.data(), document.size())) << c.id;
        EXPECT_EQ(LogCount(line), before + 1) << c.id;
        EXPECT_EQ(font.GetData(), nullptr);
        // The document asks for 3, so a 0 shows that a failed compile does not change the metrics
        // either.
        EXPECT_EQ(font.GetSpaceWidth(), 0);
    }
}

TEST_F(FontXmlTexture, LongAttributeValuesAreIgnoredWithAWarning)
{
    const std::string longValue(32768, '7');
    // Space gets 32768 digits and is ignored. LineGap gets 32762, which is still read, though the
    // number is far beyond 32 bits.
    const std::shared_ptr<CFont> font =
        Compile("<Font Space='" + longValue + "' LineGap='" + longValue.substr(0, 32767 - 5) + "'/>", "long_values");
    EXPECT_EQ(font->GetSpaceWidth(), 0);
    EXPECT_EQ(font->GetLineGap(), INT32_MAX); // shorter than the limit: read, saturated
    // No other test uses this id, so the count can be compared with 1 directly. LineGap must not
    // have warned under the same text for Space.
    EXPECT_EQ(LogCount("[font][2]: Font 'long_values': the value of attribute 'Space' is 32768 bytes long and is ignored"),
        1u);
}

TEST_F(FontXmlTexture, RecompilingReplacesTheOwnedBlock)
{
    const std::shared_ptr<CFont> font = Compile("<Font Space='3'/>");
    const std::string document = FontDocument("<Font Space='9'/>");
    // The font owns the first block, so taking the second one must also free the first.
    ASSERT_TRUE(CompileFontXml(*font, document.data(), document.size()));
    EXPECT_EQ(font->GetSpaceWidth(), 9);
    // Offset 12 is the space width in the header: the new block has to carry the value, not just
    // the font's own field.
    EXPECT_EQ(At<int32_t>(font->GetData(), 12), 9);
}

} // namespace
} // namespace zj::fonts::test
