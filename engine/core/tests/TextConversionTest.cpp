/*
 * Checks the conversions between UTF-8, ANSI, UTF-16 and UTF-32 text, and the functions that find
 * where a text can be cut. Valid text must survive the trip both ways, with ANSI giving the same
 * bytes as UTF-8. Malformed UTF-8 and lone surrogates become U+FFFD, while Utf8ToUtf32 is looser
 * and decodes by the lead byte alone. Most checks are tables of named rows, and the buffer tests
 * place known values behind the output to show that nothing past it is written.
 */
#include "engine/core/TextConversion.h"

#include "engine/core/Unicode.h"
#include "engine/fs/Path.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace zj::core;

struct RoundTripCase {
    // Becomes the suffix of the test's name, so it must be unique in its table and use only
    // letters, digits and underscores.
    const char* name;
    std::string utf8;
    std::u16string wide;
};

// GoogleTest finds this overload by argument type and shows the row's name in messages instead of
// its raw contents.
void PrintTo(const RoundTripCase& row, std::ostream* out) { *out << row.name; }

class TextRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(TextRoundTrip, BothWaysAgree)
{
    const RoundTripCase& row = GetParam();
    EXPECT_EQ(Utf8ToWide(row.utf8), row.wide);
    EXPECT_EQ(WideToUtf8(row.wide), row.utf8);
    EXPECT_EQ(AnsiToWide(row.utf8), row.wide);
    EXPECT_EQ(WideToAnsi(row.wide), row.utf8);
    // Valid text passes through unchanged, whatever characters it has.
    EXPECT_EQ(Utf8ToAnsi(row.utf8), row.utf8);
    EXPECT_EQ(ToUtf8(row.wide), row.utf8);
}

// The surrogate_pair row turns four UTF-8 bytes into two wide units, D83D DE00. bmp_three_bytes
// includes a genuine U+FFFD, which must convert like any other character. long_ascii_run puts a
// two-byte character between ASCII runs of odd length, 37 and 19.
INSTANTIATE_TEST_SUITE_P(Table, TextRoundTrip,
    ::testing::Values(RoundTripCase{"empty", "", u""}, RoundTripCase{"ascii", "game.pack", u"game.pack"},
        RoundTripCase{"latin", "caf\xC3\xA9", u"caf\u00E9"},
        RoundTripCase{"cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        RoundTripCase{"bmp_three_bytes", "\xE2\x82\xAC\xE4\xB8\xAD\xEF\xBF\xBD", u"\u20AC\u4E2D\uFFFD"},
        RoundTripCase{"surrogate_pair", "a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
        RoundTripCase{"last_plane", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        RoundTripCase{"long_ascii_run", std::string(37, 'x') + "\xC3\xA9" + std::string(19, 'y'),
            std::u16string(37, u'x') + u"\u00E9" + std::u16string(19, u'y')}),
    [](const auto& info) { return std::string(info.param.name); });

struct InvalidUtf8Case {
    const char* name;
    std::string utf8;
    std::u16string wide;
};

void PrintTo(const InvalidUtf8Case& row, std::ostream* out) { *out << row.name; }

class InvalidUtf8 : public ::testing::TestWithParam<InvalidUtf8Case> {};

TEST_P(InvalidUtf8, EachBadSequenceBecomesOneReplacement)
{
    EXPECT_EQ(Utf8ToWide(GetParam().utf8), GetParam().wide);
}

// The number of replacements depends on how far the bytes could still begin a valid character. E2
// 82 is a valid start, so the cut sequence gives one. After E0, ED or F4 the second byte here is
// already out of range, so every byte gives its own: E0 80 AF becomes three. A lead byte that
// breaks a sequence is read again as a new start, so C3 C3 A9 gives one replacement and then
// U+00E9.
INSTANTIATE_TEST_SUITE_P(Table, InvalidUtf8,
    ::testing::Values(InvalidUtf8Case{"lone_continuation", "a\x80z", u"a\uFFFDz"},
        InvalidUtf8Case{"truncated_at_end", "a\xE2\x82", u"a\uFFFD"},
        InvalidUtf8Case{"truncated_before_ascii", "\xE2\x82z", u"\uFFFDz"},
        InvalidUtf8Case{"lead_then_lead", "\xC3\xC3\xA9", u"\uFFFD\u00E9"},
        InvalidUtf8Case{"overlong_slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        InvalidUtf8Case{"overlong_three", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        InvalidUtf8Case{"encoded_surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        InvalidUtf8Case{"above_last_plane", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        InvalidUtf8Case{"byte_ff", "\xFF", u"\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InvalidUtf8, ThroughAnsiBecomesValidText)
{
    // The stray byte comes out as the three bytes of U+FFFD, so the result can be longer than the
    // input: here 5 bytes from 3.
    EXPECT_EQ(Utf8ToAnsi("a\x80z"), "a\xEF\xBF\xBDz");
}

struct LoneSurrogateCase {
    const char* name;
    std::u16string wide;
    std::string utf8;
};

void PrintTo(const LoneSurrogateCase& row, std::ostream* out) { *out << row.name; }

class LoneSurrogate : public ::testing::TestWithParam<LoneSurrogateCase> {};

TEST_P(LoneSurrogate, BecomesOneReplacement)
{
    EXPECT_EQ(WideToUtf8(GetParam().wide), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Table, LoneSurrogate,
    ::testing::Values(LoneSurrogateCase{"high_at_end", std::u16string{u'a', char16_t(0xD83D)}, "a\xEF\xBF\xBD"},
        LoneSurrogateCase{"low_alone", std::u16string{char16_t(0xDE00), u'b'}, "\xEF\xBF\xBD" "b"},
        LoneSurrogateCase{"high_then_ascii", std::u16string{char16_t(0xD83D), u'b'}, "\xEF\xBF\xBD" "b"},
        LoneSurrogateCase{"two_highs", std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
            "\xEF\xBF\xBD\xF0\x9F\x98\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextConversion, LongTextConvertsWhole)
{
    std::string utf8;
    std::u16string wide;
    // Every seventh character is Cyrillic, 10000 in all, so the text has 70000 wide units and
    // 80000 UTF-8 bytes, and both lengths exceed 16 bits.
    for (int i = 0; i < 70000; ++i) {
        const bool cyrillic = i % 7 == 0;
        utf8 += cyrillic ? "\xD0\x96" : "q";
        wide += cyrillic ? u'\u0416' : u'q';
    }
    EXPECT_EQ(Utf8ToWide(utf8), wide);
    EXPECT_EQ(WideToUtf8(wide), utf8);
}

TEST(TextConversion, TextEndsAtItsFirstNul)
{
    // The explicit length of 5 puts the NUL and "cd" inside the string; the conversion still stops
    // at the NUL.
    EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5)), u"ab");
    EXPECT_EQ(WideToUtf8(std::u16string(u"ab\0cd", 5)), "ab");
}

TEST(TextConversion, AssignFromAnsiReplacesTheText)
{
    std::u16string wide = u"old text";
    AssignFromAnsi(wide, "\xD0\x96");
    EXPECT_EQ(wide, u"\u0416");
}

TEST(TextConversion, PathToUtf8)
{
    EXPECT_EQ(ToUtf8(zj::fs::CPath(u"data/\u0416.pack", 2)), "data/\xD0\x96.pack");
}

struct Utf32Case {
    const char* name;
    std::string bytes;
    std::vector<char32_t> codePoints;
};

void PrintTo(const Utf32Case& row, std::ostream* out) { *out << row.name; }

class Utf8ToUtf32Table : public ::testing::TestWithParam<Utf32Case> {};

TEST_P(Utf8ToUtf32Table, DecodesByLeadByte)
{
    const Utf32Case& row = GetParam();
    // The fill value shows how far the function writes: the terminator goes at out[count], and the
    // element after it must be untouched. The returned count leaves out the terminator.
    std::vector<char32_t> out(16, 0x5A5A5A5A);
    const size_t count = Utf8ToUtf32(row.bytes.c_str(), out.data(), out.size());
    ASSERT_EQ(count, row.codePoints.size());
    EXPECT_EQ(std::vector<char32_t>(out.begin(), out.begin() + count), row.codePoints);
    EXPECT_EQ(out[count], 0u);
    EXPECT_EQ(out[count + 1], 0x5A5A5A5Au);
}

// For unchecked_continuation the lead C3 gives 3 and "A" (41) gives its low six bits, 1, so the
// result is 3 * 64 + 1 = C1. A sequence cut off by the terminator adds nothing to the output.
INSTANTIATE_TEST_SUITE_P(Table, Utf8ToUtf32Table,
    ::testing::Values(Utf32Case{"euro", "\xE2\x82\xAC", {0x20AC}}, Utf32Case{"ascii", "Az", {0x41, 0x7A}},
        Utf32Case{"two_bytes", "\xC3\xA9", {0xE9}}, Utf32Case{"four_bytes", "\xF0\x9F\x98\x80", {0x1F600}},
        Utf32Case{"empty", "", {}},
        // Bytes that lead nothing stand for themselves.
        Utf32Case{"continuation_alone", "\x80", {0x80}}, Utf32Case{"byte_f8", "\xF8", {0xF8}},
        Utf32Case{"byte_ff", "a\xFF", {0x61, 0xFF}},
        // Continuation bytes are taken unchecked...
        Utf32Case{"unchecked_continuation", "\xC3" "A", {0xC1}},
        // ...but the terminator is never one.
        Utf32Case{"lead_then_nul", "\xC3", {}}, Utf32Case{"text_then_cut_sequence", "a\xE2\x82", {0x61}},
        Utf32Case{"four_byte_lead_then_nul", "ab\xF0\x9F", {0x61, 0x62}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8ToUtf32Capacity, SmallerThanTheTextKeepsTheTerminatorInside)
{
    char32_t out[5] = {9, 9, 9, 9, 9};
    // The capacity includes the terminator: with 4, three characters fit and out[3] ends the text.
    // out[4] lies beyond the capacity and must keep its 9.
    EXPECT_EQ(Utf8ToUtf32("abcdef", out, 4), 3u);
    EXPECT_EQ(out[0], U'a');
    EXPECT_EQ(out[2], U'c');
    EXPECT_EQ(out[3], 0u);
    EXPECT_EQ(out[4], 9u);
}

TEST(Utf8ToUtf32Capacity, OneHoldsOnlyTheTerminatorAndZeroNothing)
{
    char32_t out[2] = {9, 9};
    EXPECT_EQ(Utf8ToUtf32("abc", out, 1), 0u);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], 9u);
    out[0] = 9;
    // With no capacity there is not even room for a terminator, so the buffer stays as it was and
    // is not a terminated text.
    EXPECT_EQ(Utf8ToUtf32("abc", out, 0), 0u);
    EXPECT_EQ(out[0], 9u);
}

struct CutPointCase {
    const char* name;
    std::string text;
    // The most bytes the caller can take; the cut is the largest boundary not above it, and never
    // above the text's size.
    size_t limit;
    size_t cut;
};

void PrintTo(const CutPointCase& row, std::ostream* out) { *out << row.name; }

class Utf8CutPointTable : public ::testing::TestWithParam<CutPointCase> {};

TEST_P(Utf8CutPointTable, NeverSplitsASequence)
{
    const CutPointCase& row = GetParam();
    EXPECT_EQ(Utf8CutPoint(row.text.data(), row.text.size(), row.limit), row.cut);
}

// In "a" plus the euro sign, limits 2 and 3 fall inside the sign and both go back to 1. The cut
// can be 0 when the first character does not fit, so a caller that cuts in a loop must expect no
// progress. An incomplete sequence is also kept together: E2 82 with limit 1 gives 0.
INSTANTIATE_TEST_SUITE_P(Table, Utf8CutPointTable,
    ::testing::Values(CutPointCase{"ascii", "abcd", 2, 2}, CutPointCase{"whole", "ab", 5, 2},
        CutPointCase{"inside_euro", "a\xE2\x82\xAC", 2, 1}, CutPointCase{"inside_euro_late", "a\xE2\x82\xAC", 3, 1},
        CutPointCase{"after_euro", "a\xE2\x82\xAC" "b", 4, 4},
        CutPointCase{"inside_pair_bytes", "\xF0\x9F\x98\x80", 3, 0},
        // Stray continuation bytes are characters of their own.
        CutPointCase{"stray_continuations", "a\x80\x80\x80\x80", 3, 3},
        CutPointCase{"truncated_sequence", "\xE2\x82" "a", 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16CutPoint, NeverSplitsAPair)
{
    // Four units: a, D83D, DE00, b. A limit of 2 falls between the two halves and goes back to 1,
    // while 3 falls just after the pair and stays.
    const std::u16string text = u"a\U0001F600b";
    EXPECT_EQ(Utf16CutPoint(text.data(), text.size(), 2), 1u);
    EXPECT_EQ(Utf16CutPoint(text.data(), text.size(), 3), 3u);
    EXPECT_EQ(Utf16CutPoint(text.data(), text.size(), 1), 1u);
}

} // namespace
