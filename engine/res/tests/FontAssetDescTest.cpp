// The font description: attributes and defaults, equality, and its 888-byte record.
#include "engine/fs/tests/FsTestSupport.h"
#include "engine/res/FontAssetDesc.h"
#include "engine/res/XmlAssetLoader.h"
#include "engine/res/tests/ResTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace zj::res::test {
namespace {

using zj::fs::test::CLogWatch;
using zj::fs::test::LogLine;

// Puts the attributes after the profile id, and the text goes in unescaped, so callers must not
// pass quotes or markup inside values. The load check is non-fatal because GoogleTest allows fatal
// assertions only in functions returning void.
std::unique_ptr<CFontAssetDescV3> FontDesc(const std::string& attributes, const std::string& id = "font")
{
    const CAssetKey profile = Key("xj");
    auto desc = std::make_unique<CFontAssetDescV3>(Key("Font.3"), Key(id), &profile);
    const std::string document =
        Xml("<Font id=\"" + id + "\"><profile id=\"xj\" " + attributes + "/></Font>");
    EXPECT_EQ(CXmlAssetLoader::Load(BlockOf(document), desc.get()), zj::core::kResultOk);
    return desc;
}

// Reads the low byte first, whatever the host's byte order. None of these readers checks bounds,
// so the offset must lie well inside the record.
uint16_t U16(const std::vector<uint8_t>& bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at)
{
    // Copied with memcpy because the offset into a byte vector gives no right to read it through a
    // wider pointer type. The result follows the host's byte order.
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

float F32(const std::vector<uint8_t>& bytes, size_t at)
{
    float value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// A stored key starts with an 8-byte header: length at 0, capacity at 2 and hash at 4, then the
// characters. With a capacity of 88 it takes 96 bytes, which is the step between offsets 8, 104
// and 200.
std::string KeyAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return std::string(reinterpret_cast<const char*>(bytes.data() + at + 8), U16(bytes, at));
}

TEST(FontAssetDesc, DefaultsBeforeAnyAttribute)
{
    const std::unique_ptr<CFontAssetDescV3> desc = FontDesc("");
    EXPECT_EQ(desc->GetColor().ToArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(desc->GetScaleX(), 1.0f);
    EXPECT_EQ(desc->GetScaleY(), 1.0f);
    // Optional parts that were not declared come back as null pointers, unlike the image id and
    // extra fonts, which are empty strings.
    EXPECT_EQ(desc->GetReferenceFontId(), nullptr);
    EXPECT_EQ(desc->GetTexSize(), nullptr);
    EXPECT_EQ(desc->GetImageAssetId().GetLength(), 0);
    EXPECT_EQ(desc->GetExtraFonts().GetLength(), 0);
    EXPECT_EQ(desc->GetDescSize(), 888u);
}

TEST(FontAssetDesc, ReadsEveryAttribute)
{
    const std::unique_ptr<CFontAssetDescV3> desc =
        FontDesc("file=\"f.xml\" image_asset_id=\"glyphs\" marking_asset_id=\"old\" marking_asset_id=\"base\" "
                 "color=\"#128 1 2 3\" scale=\"0.5 3\" tex_width=\"256\" tex_height=\"64\" extra_fonts=\"a b\" "
                 "other=\"x\"");
    EXPECT_EQ(Text(desc->GetFile(0)), "f.xml");
    EXPECT_EQ(Text(desc->GetImageAssetId()), "glyphs");
    ASSERT_NE(desc->GetReferenceFontId(), nullptr);
    // The attribute occurs twice and the later value wins. The unknown attribute "other" is passed
    // over, as FontDesc has already checked that the load succeeded.
    EXPECT_EQ(Text(*desc->GetReferenceFontId()), "base");
    // The components are alpha, red, green, blue in decimal, so 128 becomes 0x80 in the top byte.
    EXPECT_EQ(desc->GetColor().ToArgb(), 0x80010203u);
    EXPECT_EQ(desc->GetScaleX(), 0.5f);
    EXPECT_EQ(desc->GetScaleY(), 3.0f);
    ASSERT_NE(desc->GetTexSize(), nullptr);
    EXPECT_EQ(desc->GetTexSize()->width, 256);
    EXPECT_EQ(desc->GetTexSize()->height, 64);
    EXPECT_EQ(Text(desc->GetExtraFonts()), "a b");
}

struct ColorCase {
    const char* name;
    const char* text;
    uint32_t argb;
};

class FontColorTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(FontColorTest, ReadsEachForm)
{
    EXPECT_EQ(FontDesc(std::string("color=\"") + GetParam().text + "\"")->GetColor().ToArgb(), GetParam().argb);
}

// After '#' come decimal components and after '$' hexadecimal ones, both with alpha first;
// components left out stay 255, so "#64" gives 0x40FFFFFF. Without a prefix the number is the
// whole packed value: 2147483903 is 0x80000000 + 255. Such values exceed a signed 32-bit integer,
// so they must be parsed as unsigned.
INSTANTIATE_TEST_SUITE_P(Forms, FontColorTest,
                         ::testing::Values(ColorCase{"HashDecimal", "#255 255 0 0", 0xFFFF0000u},
                                           ColorCase{"DollarHex", "$ff ff 0 0", 0xFFFF0000u},
                                           ColorCase{"DecimalAboveTwoToThe31", "4294901760", 0xFFFF0000u},
                                           ColorCase{"DecimalHalfAlpha", "2147483903", 0x800000FFu},
                                           ColorCase{"HashPartial", "#64", 0x40FFFFFFu}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FontAssetDesc, ScaleComponentsOfZeroOrLessBecomeOne)
{
    const std::unique_ptr<CFontAssetDescV3> desc = FontDesc("scale=\"0 2\"");
    // Each component is judged alone: the zero turns into 1 while the valid 2 beside it is kept.
    EXPECT_EQ(desc->GetScaleX(), 1.0f);
    EXPECT_EQ(desc->GetScaleY(), 2.0f);
    const std::unique_ptr<CFontAssetDescV3> negative = FontDesc("scale=\"1.5 -3\"");
    EXPECT_EQ(negative->GetScaleX(), 1.5f);
    EXPECT_EQ(negative->GetScaleY(), 1.0f);
}

TEST(FontAssetDesc, LongExtraFontsAreReportedAndKeepWholeIds)
{
    // Ids of 9 characters and a space: 25 of them make 249 characters.
    std::string ids;
    // Four-digit numbers keep each id at 9 characters, so the total is 25 * 9 + 24 spaces = 249.
    for (int i = 0; i < 25; ++i)
        ids += (i == 0 ? "" : " ") + std::string("font_") + std::to_string(1000 + i);
    ASSERT_EQ(ids.size(), 249u);
    CLogWatch log;
    const std::unique_ptr<CFontAssetDescV3> desc = FontDesc("extra_fonts=\"" + ids + "\"");
    // The message quotes the complete text as it was given, not the shortened one that is stored.
    EXPECT_EQ(log.Count(LogLine("xml", 3, "String length '" + ids + "' is too long, must be 248 chars")), 1);
    const std::string kept = Text(desc->GetExtraFonts());
    // 24 ids and 23 spaces make 24 * 9 + 23 = 239. A cut at 247 would have left a fragment of the
    // 25th id, which would name a font that was never asked for.
    EXPECT_EQ(kept, ids.substr(0, 239)) << "24 whole ids";
    // 247 characters fit without a message.
    CLogWatch quiet;
    // 239 characters, a space and 7 more give 247, the longest text that fits a capacity of 248.
    const std::string fits = ids.substr(0, 239) + " abcdefg";
    ASSERT_EQ(fits.size(), 247u);
    EXPECT_EQ(Text(FontDesc("extra_fonts=\"" + fits + "\"")->GetExtraFonts()), fits);
    EXPECT_EQ(quiet.Count("too long"), 0);
    // Exactly 248 is too long too.
    EXPECT_EQ(Text(FontDesc("extra_fonts=\"" + fits + "h\"")->GetExtraFonts()), ids.substr(0, 239));
}

TEST(FontAssetDesc, RecordFieldsAtTheirOffsetsAndReadBack)
{
    std::unique_ptr<CFontAssetDescV3> desc =
        FontDesc("file=\"_b_f.xml\" image_asset_id=\"glyphs\" marking_asset_id=\"base\" color=\"#200 10 20 30\" "
                 "scale=\"1.5 2.5\" tex_width=\"9\" tex_height=\"9\" extra_fonts=\"one two\"");
    const std::vector<uint8_t> record = desc->EncodeRecord();
    ASSERT_EQ(record.size(), 888u);
    EXPECT_EQ(KeyAt(record, 8), "font");
    EXPECT_EQ(KeyAt(record, 104), "Font.3");
    EXPECT_EQ(KeyAt(record, 200), "_b_f.xml");
    EXPECT_EQ(KeyAt(record, 504), "glyphs");
    EXPECT_EQ(U16(record, 506), 88);
    CAssetKey glyphs = Key("glyphs");
    // The stored hash has to match one computed afresh from the same text.
    EXPECT_EQ(U16(record, 508), glyphs.ComputeHash(kNarrow));
    // The font was loaded with a reference to "base", yet its eight bytes are zero: the reference
    // is dropped from the record.
    for (size_t at = 600; at < 608; ++at)
        EXPECT_EQ(record[at], 0) << "no reference stored, offset " << at;
    // Stored as four 16-bit values in the order red, green, blue, alpha, while the attribute "#200
    // 10 20 30" puts alpha first.
    EXPECT_EQ(U16(record, 608), 10);
    EXPECT_EQ(U16(record, 610), 20);
    EXPECT_EQ(U16(record, 612), 30);
    EXPECT_EQ(U16(record, 614), 200);
    EXPECT_EQ(F32(record, 616), 1.5f);
    EXPECT_EQ(F32(record, 620), 2.5f);
    EXPECT_EQ(U32(record, 624), 0u) << "no texture size stored";
    EXPECT_EQ(U32(record, 628), 0u);
    EXPECT_EQ(KeyAt(record, 632), "one two");
    // The capacity of the longer string: 8 header bytes and 248 characters from offset 632 end
    // exactly at 888.
    EXPECT_EQ(U16(record, 634), 248);
    CFontAssetDescV3::CExtraFonts extra;
    extra.Assign(kNarrow, "one two");
    EXPECT_EQ(U16(record, 636), extra.ComputeHash(kNarrow));
    // Starts right after the 7 characters of "one two". The unused tail must be zero, or equal
    // descriptions could give different records.
    for (size_t at = 632 + 8 + 7; at < 888; ++at)
        ASSERT_EQ(record[at], 0) << at;

    // Made with the id "x" so that reading "font" afterwards proves the id came from the record.
    auto* decoded = new CFontAssetDescV3(Key("Font.3"), Key("x"), nullptr);
    std::string fault;
    ASSERT_TRUE(decoded->DecodeRecord(record.data(), record.size(), &fault)) << fault;
    EXPECT_EQ(Text(decoded->GetId()), "font");
    EXPECT_EQ(Text(decoded->GetImageAssetId()), "glyphs");
    EXPECT_EQ(decoded->GetReferenceFontId(), nullptr);
    EXPECT_EQ(decoded->GetTexSize(), nullptr);
    // 200, 10, 20 and 30 are 0xC8, 0x0A, 0x14 and 0x1E.
    EXPECT_EQ(decoded->GetColor().ToArgb(), 0xC80A141Eu);
    EXPECT_EQ(Text(decoded->GetExtraFonts()), "one two");
    // The decoded font has lost its reference and texture size but is still equal, because neither
    // takes part in the comparison.
    EXPECT_TRUE(decoded->IsEqual(*desc));
    EXPECT_EQ(decoded->EncodeRecord(), record);
    DisposeDecodedDesc(decoded);

    // A damaged extra-fonts record is refused.
    std::vector<uint8_t> damaged = record;
    // Changes the low byte of the extra-fonts hash, so it no longer agrees with the untouched
    // text.
    damaged[636] ^= 0x11;
    auto* refused = new CFontAssetDescV3(Key("Font.3"), Key("x"), nullptr);
    EXPECT_FALSE(refused->DecodeRecord(damaged.data(), damaged.size(), &fault));
    // A refused decode still leaves the object to the caller, who has to dispose of it.
    DisposeDecodedDesc(refused);
}

struct EqualCase {
    const char* name;
    // Applied to a copy of the base font, so each case isolates the effect of a single setter.
    std::function<void(CFontAssetDescV3&)> change;
    bool equal;
};

class FontEqualTest : public ::testing::TestWithParam<EqualCase> {};

TEST_P(FontEqualTest, ComparesWhatTheFontUses)
{
    const std::unique_ptr<CFontAssetDescV3> base =
        FontDesc("file=\"f.xml\" image_asset_id=\"glyphs\" color=\"#255 1 2 3\" scale=\"2 3\" extra_fonts=\"a\"");
    CFontAssetDescV3 other(*base);
    GetParam().change(other);
    EXPECT_EQ(base->IsEqual(other), GetParam().equal);
    // Compared in both directions, since equality must not depend on which side was changed.
    EXPECT_EQ(other.IsEqual(*base), GetParam().equal);
}

// Colour, image id, scale and extra fonts decide equality; the file and the reference do not.
// Floats near 3 are about 2.4e-7 apart, so adding 1.0e-6 moves the scale by about four steps,
// which must already count as a difference.
INSTANTIATE_TEST_SUITE_P(
    Fields, FontEqualTest,
    ::testing::Values(
        EqualCase{"Copy", [](CFontAssetDescV3&) {}, true},
        EqualCase{"Colour", [](CFontAssetDescV3& d) { d.SetColor(zj::graphics::CColor(0xFF010204u)); }, false},
        EqualCase{"ImageId", [](CFontAssetDescV3& d) { d.SetImageAssetId(Key("other")); }, false},
        EqualCase{"ScaleWithinTolerance", [](CFontAssetDescV3& d) { d.SetScale(2.0f + 1.0e-7f, 3.0f); }, true},
        EqualCase{"ScaleBeyondTolerance", [](CFontAssetDescV3& d) { d.SetScale(2.0f, 3.0f + 1.0e-6f); }, false},
        EqualCase{"ExtraFonts", [](CFontAssetDescV3& d) { d.SetExtraFonts("a b"); }, false},
        EqualCase{"FileIgnored", [](CFontAssetDescV3& d) { d.SetFile(0, Key("g.xml")); }, true},
        EqualCase{"ReferenceIgnored", [](CFontAssetDescV3& d) { const CAssetKey r = Key("r"); d.SetReferenceFontId(&r); }, true},
        EqualCase{"TexSizeIgnored", [](CFontAssetDescV3& d) { d.DropTexSize(); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zj::res::test
