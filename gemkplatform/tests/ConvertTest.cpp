/*
 * Runs the conversions between UTF-8, ANSI and UTF-16 over tables of sources and expected results.
 * The ANSI functions share tables and expectations with the UTF-8 ones, so here ANSI text is UTF-8
 * text. Targets in most tests start out as "old", which shows up if a conversion appends to its
 * target or leaves it untouched. The limit, empty and null tests also capture the log, because a
 * failed conversion and an empty source both leave an empty target and differ just in the record.
 */
#include "gemkplatform/src/unicode/Convert.h"
#include "gemkplatform/tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using gemk::log::Level;
using gemk::testing::CLogCapture;
using namespace gemk::unicode;

// The limit and null tests compare the whole text, so a change to the check's wording or to its
// logged values has to be repeated here.
const std::string kWideFailure =
    "MultiByteToWideChar return must be greater than 0 (Expected: (res) > (0), actual: 0 vs 0)";
const std::string kNarrowFailure =
    "WideCharToMultiByte return must be greater than 0 (Expected: (res) > (0), actual: 0 vs 0)";

std::u16string Repeat(const std::u16string& unit, std::size_t times)
{
    std::u16string text;
    for (std::size_t i = 0; i < times; ++i)
        text += unit;
    return text;
}

std::string Repeat(const std::string& unit, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += unit;
    return text;
}

struct SToWideCase {
    const char* name;
    std::string source;
    std::u16string expected;
};

class ToWide : public testing::TestWithParam<SToWideCase> {};

TEST_P(ToWide, DecodesBothAnsiAndUtf8)
{
    // Without this old content the Empty case would pass even if the function did nothing.
    std::u16string fromUtf8 = u"old";
    std::u16string fromAnsi = u"old";
    Utf8ToWString(GetParam().source.c_str(), fromUtf8);
    AnsiToWString(GetParam().source.c_str(), fromAnsi);
    EXPECT_EQ(fromUtf8, GetParam().expected);
    EXPECT_EQ(fromAnsi, GetParam().expected);
}

// E2 82 is a good start of a three-byte form, so the cut sequence gives one U+FFFD. C0 can start
// nothing and AF is a lone continuation byte, giving two. ED allows just 80 to 9F next and F4 just
// 80 to 8F, so ED A0 80 breaks into three bytes and F4 90 80 80 into four, each replaced by
// itself. Literals are split before "e", "b" and "a" because these are hex digits and would be
// read as part of the \x escape.
INSTANTIATE_TEST_SUITE_P(Texts, ToWide,
    testing::Values(SToWideCase{"Empty", "", u""}, SToWideCase{"Ascii", "abc", u"abc"},
        SToWideCase{"Bmp", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", u"Gr\u00FC\u00DFe \u20AC"},
        SToWideCase{"NonBmp", "\xF0\x9F\x98\x80!", u"\U0001F600!"},
        SToWideCase{"StrayByte", "a\xFF" "b", u"a\uFFFDb"},
        SToWideCase{"CutSequence", "a\xE2\x82", u"a\uFFFD"},
        SToWideCase{"CutSequenceBeforeAscii", "\xE2\x82" "a", u"\uFFFDa"},
        SToWideCase{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
        SToWideCase{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        SToWideCase{"PastTheLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}),
    [](const testing::TestParamInfo<SToWideCase>& info) { return std::string(info.param.name); });

struct SToNarrowCase {
    const char* name;
    std::u16string source;
    std::string expected;
};

class ToNarrow : public testing::TestWithParam<SToNarrowCase> {};

TEST_P(ToNarrow, EncodesBothAnsiAndUtf8)
{
    std::string toUtf8 = "old";
    std::string toAnsi = "old";
    WStringToUtf8(GetParam().source.c_str(), toUtf8);
    WStringToAnsi(GetParam().source.c_str(), toAnsi);
    EXPECT_EQ(toUtf8, GetParam().expected);
    EXPECT_EQ(toAnsi, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, ToNarrow,
    testing::Values(SToNarrowCase{"Empty", u"", ""}, SToNarrowCase{"Ascii", u"abc", "abc"},
        SToNarrowCase{"Bmp", u"\u00FC\u20AC", "\xC3\xBC\xE2\x82\xAC"},
        SToNarrowCase{"Pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        SToNarrowCase{"LoneHigh", std::u16string{0xD83D, u'a'}, "\xEF\xBF\xBD" "a"},
        SToNarrowCase{"LoneLow", std::u16string{u'a', 0xDE00}, "a\xEF\xBF\xBD"},
        SToNarrowCase{"SwappedPair", std::u16string{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const testing::TestParamInfo<SToNarrowCase>& info) { return std::string(info.param.name); });

class RoundTrip : public testing::TestWithParam<std::string> {};

// This holds for well-formed text; ill-formed bytes would come back as U+FFFD.
TEST_P(RoundTrip, Utf8ThroughWideGivesTheSameBytes)
{
    std::u16string wide;
    std::string back;
    Utf8ToWString(GetParam().c_str(), wide);
    WStringToUtf8(wide.c_str(), back);
    EXPECT_FALSE(wide.empty());
    EXPECT_EQ(back, GetParam());
}

// The last two texts reach the edges: U+10FFFF is the highest code point and needs a surrogate
// pair, while U+FFFF and U+E000 are valid single units that must not be replaced.
INSTANTIATE_TEST_SUITE_P(Texts, RoundTrip,
    testing::Values("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xE6\x97\xA5\xE6\x9C\xAC",
        "\xF0\x9F\x8C\xBB \xF0\x90\x8D\x88 \xF4\x8F\xBF\xBF", "\xEF\xBF\xBF\xEE\x80\x80"));

// The longest converted form is 65534 units of the target; one more fails.
struct SLimitCase {
    const char* name;
    std::function<bool()> convert; // true when the result is not empty
    bool converts;
    std::string failureText;
};

class Limit : public testing::TestWithParam<SLimitCase> {};

TEST_P(Limit, LongestFormConvertsAndOneMoreFails)
{
    // The capture has to exist before convert() runs, since the conversion happens inside that
    // call. Success must leave no record and failure exactly one.
    const CLogCapture capture(Level::Check);
    EXPECT_EQ(GetParam().convert(), GetParam().converts);
    if (GetParam().converts)
        EXPECT_TRUE(capture.Texts().empty());
    else
        EXPECT_EQ(capture.Texts(), std::vector<std::string>{GetParam().failureText});
}

// For the failing cases expectedLength is what a conversion without a limit would give, so a limit
// that is no longer kept makes this return true and the test fail.
bool WideOf(const std::string& source, std::size_t expectedLength)
{
    std::u16string result = u"old";
    Utf8ToWString(source.c_str(), result);
    return !result.empty() && result.size() == expectedLength;
}

bool NarrowOf(const std::u16string& source, std::size_t expectedLength)
{
    std::string result = "old";
    WStringToUtf8(source.c_str(), result);
    return !result.empty() && result.size() == expectedLength;
}

// The limit counts units of the target, not of the source. 32767 four-byte characters are 131068
// source bytes but 65534 UTF-16 units, which still fit; one more "a" makes 65535 and fails. The
// other way, 21844 euro signs take 65532 bytes and "ab" fills them up to 65534, while 21845 signs
// take 65535.
INSTANTIATE_TEST_SUITE_P(Forms, Limit,
    testing::Values(SLimitCase{"Wide65534", [] { return WideOf(std::string(65534, 'a'), 65534); }, true, ""},
        SLimitCase{"Wide65535", [] { return WideOf(std::string(65535, 'a'), 65535); }, false, kWideFailure},
        SLimitCase{"WidePairs65534",
            [] { return WideOf(Repeat("\xF0\x9F\x98\x80", 32767), 65534); }, true, ""},
        SLimitCase{"WidePairs65535",
            [] { return WideOf(Repeat("\xF0\x9F\x98\x80", 32767) + "a", 65535); }, false, kWideFailure},
        SLimitCase{"Narrow65534", [] { return NarrowOf(std::u16string(65534, u'a'), 65534); }, true, ""},
        SLimitCase{"Narrow65535", [] { return NarrowOf(std::u16string(65535, u'a'), 65535); }, false, kNarrowFailure},
        SLimitCase{"NarrowThreeByte65534",
            [] { return NarrowOf(Repeat(u"\u20AC", 21844) + u"ab", 65534); }, true, ""},
        SLimitCase{"NarrowThreeByte65535",
            [] { return NarrowOf(Repeat(u"\u20AC", 21845), 65535); }, false, kNarrowFailure}),
    [](const testing::TestParamInfo<SLimitCase>& info) { return std::string(info.param.name); });

TEST(Convert, EmptySourceSucceedsWithoutACheck)
{
    const CLogCapture capture(Level::Check);
    std::u16string wide = u"old";
    std::string narrow = "old";
    Utf8ToWString("", wide);
    WStringToUtf8(u"", narrow);
    EXPECT_TRUE(wide.empty());
    EXPECT_TRUE(narrow.empty());
    EXPECT_TRUE(capture.Texts().empty());
}

// A null source empties the target just as an empty one does, but it is reported as a failure. The
// texts are compared in call order, wide before narrow.
TEST(Convert, NullSourceFails)
{
    const CLogCapture capture(Level::Check);
    std::u16string wide = u"old";
    std::string narrow = "old";
    Utf8ToWString(nullptr, wide);
    WStringToUtf8(nullptr, narrow);
    EXPECT_TRUE(wide.empty());
    EXPECT_TRUE(narrow.empty());
    EXPECT_EQ(capture.Texts(), (std::vector<std::string>{kWideFailure, kNarrowFailure}));
}

struct SBytesCase {
    const char* name;
    std::function<void(const char*, std::string&)> convert;
    std::string source;
    std::string expected;
};

class AnsiUtf8 : public testing::TestWithParam<SBytesCase> {};

TEST_P(AnsiUtf8, GivesTheExpectedBytes)
{
    std::string result = "old";
    GetParam().convert(GetParam().source.c_str(), result);
    EXPECT_EQ(result, GetParam().expected);
}

// Both directions also repair their input: the single byte FF comes out as the three bytes of
// U+FFFD, so a result can be longer than its source.
INSTANTIATE_TEST_SUITE_P(Cases, AnsiUtf8,
    testing::Values(SBytesCase{"AnsiToUtf8Text", AnsiToUtf8, "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
        SBytesCase{"AnsiToUtf8Invalid", AnsiToUtf8, "a\xFF", "a\xEF\xBF\xBD"},
        SBytesCase{"AnsiToUtf8Empty", AnsiToUtf8, "", ""},
        SBytesCase{"Utf8ToAnsiText", Utf8ToAnsi, "\xF0\x9F\x98\x80 \xE2\x82\xAC", "\xF0\x9F\x98\x80 \xE2\x82\xAC"},
        SBytesCase{"Utf8ToAnsiInvalid", Utf8ToAnsi, "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const testing::TestParamInfo<SBytesCase>& info) { return std::string(info.param.name); });

} // namespace
