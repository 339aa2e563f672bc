// The text layout over a synthetic font, seen through character rectangles, measuring
// and hit tests.
#include "engine/graphics/TextRender.h"

#include "engine/fonts/tests/FontTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zj::graphics {
namespace {

using Cell = std::array<int32_t, 4>;

// Padding left 1, top 2, right 3, bottom 4; pixel height 10, descent 3, ascent 7; line
// gap 2 (line advance 12), symbol gap 1, line height 16. Units: a 5 + 1, b 7 + 1, A and V
// 6 + 1, space 4 + 1; V after A moves 2 left, a after V 4 right.
constexpr const char* kSyntheticFont =
    "<Font Padding='1 2 3 4' PixHeight='16' Baseline='7' LineGap='2' SymbolGap='1' Space='4'>"
    "<Char Code='a' Width='5' Rect='0 0 5 10'/><Char Code='b' Width='7' Rect='8 0 15 10'/>"
    "<Char Code='A' Width='6' Rect='16 0 22 10'/><Char Code='V' Width='6' Rect='24 0 30 10'/>"
    "<Pair Chars='AV' Value='-2'/><Pair Chars='Va' Value='4'/></Font>";

// GoogleTest builds a new fixture for each test, so a font rescaled with SetScale in one test
// starts out unscaled in the next.
class TextLayoutTest : public zj::fonts::test::FontTest {
protected:
    TextLayoutTest() : m_font(Compile(kSyntheticFont, "synthetic")) {}

    std::shared_ptr<zj::fonts::CFont> m_font;
    // The calls made here take the font, the text and the box but no renderer, so the layout is
    // checked through plain numbers, without a frame or a device.
    CTextRender m_render;
};

// A cell is x, y, width, height in the coordinates of the box. In "ab" laid out at (10, 20), b is
// {16, 20, 7, 10}: a takes 5 plus the symbol gap 1, and the gap is not part of either cell's
// width. A newline has a cell of width 0 at the end of its line.
struct LayoutCase {
    const char* name;
    std::u16string text;
    CTextBox box;
    uint32_t flags;
    // The cell GetCharRect gives for every index (a unit the walk does not visit gives the
    // next visited one's).
    std::vector<Cell> cells;
};

// GoogleTest finds this overload by argument type and prints the name in a failure, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class Layout : public TextLayoutTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layout, PlacesEveryCharacter)
{
    const LayoutCase& c = GetParam();
    // A fatal check, because the loop indexes cells by text position and a row with too few cells
    // would be read past its end.
    ASSERT_EQ(c.cells.size(), c.text.size());
    for (size_t i = 0; i < c.text.size(); ++i) {
        Cell rect{};
        // The 0 after the flags is the length and means up to the terminator, so texts in the
        // table must not contain a zero unit.
        EXPECT_TRUE(m_render.GetCharRect(m_font.get(), c.text.c_str(), c.box, c.flags, 0, static_cast<int32_t>(i),
            rect.data()))
            << i;
        EXPECT_EQ(rect, c.cells[i]) << "index " << i;
    }
    // The index just past the last unit is refused for a text that is not empty, even when the
    // text ends in a newline.
    Cell past{};
    EXPECT_FALSE(m_render.GetCharRect(m_font.get(), c.text.c_str(), c.box, c.flags, 0,
        static_cast<int32_t>(c.text.size()), past.data()));
}

// Left, top, width, height. It is wide enough for the short texts that use it, so a right-aligned
// "ab" of width 14 starts at 10 + 100 - 14 = 96 and a centred one at 10 + 43 = 53.
const CTextBox kBox{10, 20, 100, 50};

const LayoutCase kLayouts[] = {
    {"Plain", u"ab", kBox, 0, {{10, 20, 5, 10}, {16, 20, 7, 10}}},
    {"KerningInsideALine", u"AVA", kBox, 0, {{10, 20, 6, 10}, {15, 20, 6, 10}, {22, 20, 6, 10}}},
    {"KerningOnlyForItsOrder", u"VAV", kBox, 0, {{10, 20, 6, 10}, {17, 20, 6, 10}, {22, 20, 6, 10}}},
    {"KerningNeverAcrossALineStart", u"A\nV", kBox, 0, {{10, 20, 6, 10}, {17, 20, 0, 10}, {10, 32, 6, 10}}},
    {"UnitsWithoutGlyphAddNothing", u"a\x01\x01" "a", {10, 20, 12, 50}, CTextRender::kWordWrap,
        {{10, 20, 5, 10}, {16, 20, 5, 10}, {16, 20, 5, 10}, {16, 20, 5, 10}}},
    {"UnitsWithoutGlyphNeverWrap", u"\x01\x01" "a", {10, 20, 0, 50}, CTextRender::kWordWrap,
        {{10, 20, 5, 10}, {10, 20, 5, 10}, {10, 20, 5, 10}}},
    {"BottomAlignedTwoLines", u"a\nb", {10, 20, 100, 100}, CTextRender::kAlignBottom,
        {{10, 96, 5, 10}, {16, 96, 0, 10}, {10, 108, 7, 10}}},
    {"TrailingNewlineCountsForAlignment", u"a\n", {10, 20, 100, 100}, CTextRender::kAlignBottom,
        {{10, 96, 5, 10}, {16, 96, 0, 10}}},
    {"LongWordCutWhereTheWidthIsReached", u"aaaa", {10, 20, 15, 50}, CTextRender::kWordWrap,
        {{10, 20, 5, 10}, {16, 20, 5, 10}, {22, 20, 5, 10}, {10, 32, 5, 10}}},
    {"OneSpaceSwallowedTheNextStartsTheLine", u"aa  bb", {10, 20, 14, 50}, CTextRender::kWordWrap,
        {{10, 20, 5, 10}, {16, 20, 5, 10}, {10, 32, 4, 10}, {10, 32, 4, 10}, {15, 32, 7, 10}, {23, 32, 7, 10}}},
    {"BreakAtTheLastSpaceBeforeTheWidth", u"a a aa", {10, 20, 25, 50}, CTextRender::kWordWrap,
        {{10, 20, 5, 10}, {16, 20, 4, 10}, {21, 20, 5, 10}, {10, 32, 5, 10}, {10, 32, 5, 10}, {16, 32, 5, 10}}},
    {"MiddleRaisesTheFirstLineToItsBaseline", u"a\nb", {10, 20, 100, 100}, CTextRender::kAlignMiddle,
        {{10, 61, 5, 3}, {16, 61, 0, 3}, {10, 66, 7, 10}}},
    {"JustifiedSpreadsTwoSpaces", u"a a a", {10, 20, 40, 50}, CTextRender::kAlignJustify,
        {{10, 20, 5, 10}, {16, 20, 4, 10}, {27, 20, 5, 10}, {33, 20, 4, 10}, {44, 20, 5, 10}}},
    {"JustifiedNeedsTwoSpaces", u"a a", {10, 20, 40, 50}, CTextRender::kAlignJustify,
        {{10, 20, 5, 10}, {16, 20, 4, 10}, {21, 20, 5, 10}}},
    {"JustifiedNeverNarrower", u"a a a", {10, 20, 20, 50}, CTextRender::kAlignJustify,
        {{10, 20, 5, 10}, {16, 20, 4, 10}, {21, 20, 5, 10}, {27, 20, 4, 10}, {32, 20, 5, 10}}},
    {"Centred", u"ab", kBox, CTextRender::kAlignCentre, {{53, 20, 5, 10}, {59, 20, 7, 10}}},
    {"Right", u"ab", kBox, CTextRender::kAlignRight, {{96, 20, 5, 10}, {102, 20, 7, 10}}},
    {"RightNeverNegative", u"ab", {10, 20, 10, 50}, CTextRender::kAlignRight, {{10, 20, 5, 10}, {16, 20, 7, 10}}},
    {"CentredNeverNegative", u"ab", {10, 20, 4, 50}, CTextRender::kAlignCentre, {{10, 20, 5, 10}, {16, 20, 7, 10}}},
    {"BaselineModeOnItsOwn", u"a\na", kBox, CTextRender::kBaseline, {{10, 20, 5, 3}, {16, 20, 0, 3}, {10, 25, 5, 10}}},
};

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Layout, ::testing::ValuesIn(kLayouts),
    [](const auto& info) { return std::string(info.param.name); });

// The flags are written as raw bits because these combinations contradict themselves: two wrap
// modes, or two alignments on the same axis.
struct RefusedCase {
    const char* name;
    uint32_t flags;
    const char* message;
    // Measuring drops the alignment before it is checked, never the wrap flags.
    bool measures;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedFlags : public TextLayoutTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFlags, FailWithTheirMessage)
{
    const RefusedCase& c = GetParam();
    const std::string line = std::string("[graphics][2]: ") + c.message;
    // The log may already hold this line from an earlier case with the same message, so the test
    // compares the growth and not the total.
    const size_t before = LogCount(line);
    int32_t size[2] = {7, 7};
    EXPECT_EQ(m_render.MeasureText(m_font.get(), u"ab", kBox, c.flags, 0, size), c.measures);
    Cell rect{};
    EXPECT_FALSE(m_render.GetCharRect(m_font.get(), u"ab", kBox, c.flags, 0, 0, rect.data()));
    // Neither 0 nor -1, so the check after the call shows that a refused hit test leaves the
    // caller's index untouched.
    int32_t index = 5;
    bool left = false;
    bool upper = false;
    const int32_t point[2] = {1, 1};
    EXPECT_FALSE(m_render.HitTest(m_font.get(), u"ab", kBox, c.flags, 0, point, true, index, left, upper));
    EXPECT_EQ(index, 5);
    // Character rectangles and hit tests log the refusal in every case. Measuring adds a third
    // line only for bad wrap flags, since it has dropped the alignment bits before the check.
    EXPECT_EQ(LogCount(line), before + (c.measures ? 2 : 3));
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedFlags,
    ::testing::Values(RefusedCase{"WordWrapWithTwo", 0x8 | 0x2, "Invalid text wrapping flags", false},
        RefusedCase{"WordWrapWithFour", 0x8 | 0x4, "Invalid text wrapping flags", false},
        RefusedCase{"LeftAndRight", 0x20 | 0x80, "Invalid horizontal text alignment", true},
        RefusedCase{"CentreAndJustified", 0x40 | 0x800, "Invalid horizontal text alignment", true},
        RefusedCase{"TopAndBottom", 0x100 | 0x400, "Invalid vertical text alignment", true},
        RefusedCase{"MiddleAndBottom", 0x200 | 0x400, "Invalid vertical text alignment", true}),
    [](const auto& info) { return std::string(info.param.name); });

using LayoutOperations = TextLayoutTest;

TEST_F(LayoutOperations, MeasuringIgnoresAlignmentAndWrap)
{
    // Starts at -1 so that the zeros expected for an empty text must have been written by the
    // call.
    int32_t size[2] = {-1, -1};
    ASSERT_TRUE(m_render.MeasureText(m_font.get(), u"", kBox, 0, 0, size));
    EXPECT_EQ(size[0], 0);
    EXPECT_EQ(size[1], 0);
    // The widest line and the bottom of the last: line 1 starts at 12 and is 16 high.
    ASSERT_TRUE(m_render.MeasureText(m_font.get(), u"a\nbb", kBox, 0, 0, size));
    // The second line is the wider one: two b of 7 + 1 make 16, against 6 for the a. The gap after
    // the last unit counts.
    EXPECT_EQ(size[0], 16);
    EXPECT_EQ(size[1], 28);
    // Wrap and alignment, even refused combinations of alignments, are dropped.
    for (uint32_t flags : {0x8u | 0x40u, 0x80u | 0x400u, 0x20u | 0x80u, 0x100u | 0x400u}) {
        ASSERT_TRUE(m_render.MeasureText(m_font.get(), u"aaaa aaaa", {0, 0, 10, 10}, flags, 0, size)) << flags;
        // One unwrapped line, 4 x 6 + 5 + 4 x 6 = 53, although the box is only 10 wide.
        EXPECT_EQ(size[0], 53) << flags;
        EXPECT_EQ(size[1], 16) << flags;
    }
    // The baseline mode that the middle flag brings survives: the first line is raised.
    ASSERT_TRUE(m_render.MeasureText(m_font.get(), u"aaaa aaaa", {0, 0, 10, 10}, 0x200, 0, size));
    EXPECT_EQ(size[1], 16 - 7);
    // No empty line is walked after a trailing newline.
    ASSERT_TRUE(m_render.MeasureText(m_font.get(), u"a\n", kBox, 0, 0, size));
    // One line height, not 28. Bottom alignment differs: there the same trailing newline does
    // count as a second line, as TrailingNewlineCountsForAlignment shows.
    EXPECT_EQ(size[1], 16);
    // The length counts units; 0 runs to the terminator.
    ASSERT_TRUE(m_render.MeasureText(m_font.get(), u"abab", kBox, 0, 2, size));
    // The first two units only, 6 + 8; all four would measure 28.
    EXPECT_EQ(size[0], 14);
}

TEST_F(LayoutOperations, EmptyStringsAndIndicesPastTheEnd)
{
    Cell rect{1, 1, 1, 1};
    // Index 0 equals the length here and is still accepted: an empty text answers with a cell of
    // no size at the box origin, while index 2 of "ab" fails.
    EXPECT_TRUE(m_render.GetCharRect(m_font.get(), u"", kBox, 0, 0, 0, rect.data()));
    EXPECT_EQ(rect, (Cell{10, 20, 0, 0}));
    EXPECT_FALSE(m_render.GetCharRect(m_font.get(), u"ab", kBox, 0, 0, 2, rect.data()));
    EXPECT_FALSE(m_render.GetCharRect(m_font.get(), u"ab", kBox, 0, 0, 7, rect.data()));
    int32_t index = 3;
    bool left = true;
    bool upper = true;
    const int32_t point[2] = {0, 0};
    // Success does not mean that a character was found. Callers have to look for index -1, which
    // an empty text gives even in nearest mode.
    EXPECT_TRUE(m_render.HitTest(m_font.get(), u"", kBox, 0, 0, point, false, index, left, upper));
    EXPECT_EQ(index, -1);
}

TEST_F(LayoutOperations, NullTextIsLoggedByEveryOperation)
{
    // The message names RenderText whichever operation was called, so the three calls below add
    // three copies of this same line.
    const std::string line = "[graphics][3]: CTextRender::RenderText - invalid string pointer";
    const size_t before = LogCount(line);
    int32_t size[2];
    Cell rect{};
    int32_t index = 0;
    bool left = false;
    bool upper = false;
    const int32_t point[2] = {0, 0};
    // The size stays uninitialised, as the call is expected to fail and only its result is read.
    EXPECT_FALSE(m_render.MeasureText(m_font.get(), nullptr, kBox, 0, 0, size));
    EXPECT_FALSE(m_render.GetCharRect(m_font.get(), nullptr, kBox, 0, 0, 0, rect.data()));
    EXPECT_FALSE(m_render.HitTest(m_font.get(), nullptr, kBox, 0, 0, point, false, index, left, upper));
    EXPECT_EQ(LogCount(line), before + 3);
}

// With exact set, the point must lie within a character's width; otherwise the nearest centre on
// the line wins. For "Va" at x 8 both centres, 3 and 13, are 5 away and the first is taken; at x 9
// the distances are 6 and 4, so a wins. Vertically the line band counts, not the glyph: y 12 still
// hits a glyph 10 high. Two lines have bands 0 to 16 and 12 to 28, so y 29 finds nothing.
struct HitCase {
    const char* name;
    std::u16string text;
    bool exact;
    int32_t x;
    int32_t y;
    int32_t index;
    bool left;
    bool upper;
};

void PrintTo(const HitCase& c, std::ostream* out) { *out << c.name; }

class HitTests : public TextLayoutTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitTests, FindTheCharacterUnderThePoint)
{
    const HitCase& c = GetParam();
    int32_t index = 99;
    // Both flags start as the opposite of what is expected, so a call that failed to write them
    // could not pass.
    bool left = !c.left;
    bool upper = !c.upper;
    const int32_t point[2] = {c.x, c.y};
    // The box at the origin, the point relative to it, as the edit field calls it.
    ASSERT_TRUE(m_render.HitTest(m_font.get(), c.text.c_str(), {0, 0, 100, 100}, 0, 0, point, c.exact, index, left, upper));
    EXPECT_EQ(index, c.index);
    // Without a character the two halves have no meaning, and the values in such rows of the table
    // are not compared.
    if (c.index >= 0) {
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(upper, c.upper);
    }
}

// "Va": V's cell is 0..6 (centre 3), a's 11..16 (centre 13); line bands are 16 high.
INSTANTIATE_TEST_SUITE_P(Table, HitTests,
    ::testing::Values(HitCase{"ExactInTheRightHalf", u"ab", true, 3, 5, 0, false, true},
        HitCase{"ExactInTheLeftLowerPart", u"ab", true, 7, 12, 1, true, false},
        HitCase{"ExactInAGapFindsNothing", u"Va", true, 8, 5, -1, false, false},
        HitCase{"NearestTieGoesToTheFirst", u"Va", false, 8, 5, 0, false, true},
        HitCase{"NearestToTheRight", u"Va", false, 9, 5, 1, true, true},
        HitCase{"RightOfTheLineEnd", u"ab", false, 60, 5, 1, false, true},
        HitCase{"AboveEveryLine", u"ab\nab", false, 3, -1, -1, false, false},
        HitCase{"BelowEveryLine", u"ab\nab", false, 3, 29, -1, false, false},
        HitCase{"OnTheSecondLine", u"ab\nab", false, 9, 20, 4, false, false},
        HitCase{"ExactBelowEveryLine", u"ab", true, 3, 40, -1, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutOperations, ScaledFontsLayOutInALocalFrame)
{
    m_font->SetScale(2, 2);
    Cell rect{};
    ASSERT_TRUE(m_render.GetCharRect(m_font.get(), u"ab", kBox, 0, 0, 1, rect.data()));
    // Offsets from the box corner are doubled but the corner is not: x is 10 + 2 x 6 = 22 and y
    // stays 20, with the 7 x 10 cell grown to 14 x 20.
    EXPECT_EQ(rect, (Cell{22, 20, 14, 20}));
    // Wrapped at half the box width in font units.
    ASSERT_TRUE(m_render.GetCharRect(m_font.get(), u"aaaa", {10, 20, 30, 100}, CTextRender::kWordWrap, 0, 3, rect.data()));
    EXPECT_EQ(rect, (Cell{10, 44, 10, 20}));
    int32_t size[2];
    ASSERT_TRUE(m_render.MeasureText(m_font.get(), u"ab", kBox, 0, 0, size));
    EXPECT_EQ(size[0], 28);
    EXPECT_EQ(size[1], 32);
    // The point is moved by the box origin first.
    int32_t index = -1;
    bool left = false;
    bool upper = false;
    // Less the box origin this is (14, 10), and halved (7, 5): inside b's cell of 6 to 13, left of
    // its centre 9, and in the upper half of the 16 high band.
    const int32_t point[2] = {24, 30};
    ASSERT_TRUE(m_render.HitTest(m_font.get(), u"ab", kBox, 0, 0, point, true, index, left, upper));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(left);
    EXPECT_TRUE(upper);
}

TEST_F(LayoutOperations, ScalesThatAreNoPositiveNumbersCountAsOne)
{
    // Zero, negative, NaN and infinite factors must all give the unscaled cell of b: x 10 + 6,
    // size 7 x 10.
    for (const auto& [sx, sy] : std::vector<std::pair<float, float>>{{0, 0}, {1, 0}, {-2, 1}, {std::nanf(""), std::numeric_limits<float>::infinity()}}) {
        m_font->SetScale(sx, sy);
        Cell rect{};
        ASSERT_TRUE(m_render.GetCharRect(m_font.get(), u"ab", kBox, 0, 0, 1, rect.data()));
        EXPECT_EQ(rect, (Cell{16, 20, 7, 10})) << sx << ", " << sy;
    }
    // The axes are corrected separately: the valid 0.5 still halves the width 14 to 7, while the 0
    // counts as 1 and leaves the height at 16.
    m_font->SetScale(0.5f, 0);
    int32_t size[2];
    // At scale 0.5 this box is twice as wide in font units, more than an int32_t can hold, and
    // measuring must still succeed.
    ASSERT_TRUE(m_render.MeasureText(m_font.get(), u"ab", {0, 0, 2147483647, 2147483647}, 0, 0, size));
    EXPECT_EQ(size[0], 7);
    EXPECT_EQ(size[1], 16);
}

TEST(LayoutWhitespace, FixedSetWithoutNoBreakSpaces)
{
    // The accepted units leave a hole at 0x2007, the figure space, which does not break; one range
    // test from 0x2000 to 0x200A would therefore be wrong.
    for (uint16_t unit : {0x09, 0x0A, 0x0D, 0x20, 0x1680, 0x2000, 0x2006, 0x2008, 0x200A, 0x2028, 0x2029, 0x205F, 0x3000})
        EXPECT_TRUE(CTextRender::IsWhitespace(unit)) << unit;
    // Besides the no-break spaces 0xA0, 0x2007 and 0x202F, this pins units that other definitions
    // may treat as blank, such as 0x85 and the zero-width 0x200B and 0xFEFF.
    for (uint16_t unit : {0x08, 0x0E, 0x41, 0x85, 0xA0, 0x2007, 0x200B, 0x202F, 0xFEFF})
        EXPECT_FALSE(CTextRender::IsWhitespace(unit)) << unit;
}

} // namespace
} // namespace zj::graphics
