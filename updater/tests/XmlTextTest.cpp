/*
 * Pins down text conversions by tables of input and expected output: decoding and escaping XML
 * text, going between UTF-8 and UTF-16, and showing bytes in a log. TextCase carries the pairs for
 * three of the parameterized suites, while the invalid UTF-8 suite needs only inputs. The tables
 * also fix what malformed input gives, which differs by function: an empty text, a replacement
 * character, hex digits or the input unchanged.
 */
#include "updater/TextConversion.h"
#include "updater/XmlText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using updater::AcpTextToWide;
using updater::DecodeXmlText;
using updater::EscapeXmlText;
using updater::WideTextToAcp;

struct TextCase {
    std::string input;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the input in place of the struct's
// raw bytes.
void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << '"' << c.input << '"';
}

class DecodeXml : public ::testing::TestWithParam<TextCase> {};

TEST_P(DecodeXml, ResolvesReferences)
{
    EXPECT_EQ(DecodeXmlText(GetParam().input), GetParam().expected);
}

// A numeric reference needs digits but no semicolon, while a named one needs its semicolon: "&#65"
// gives "A", "&ampx" stays. Zero yields no character, and a surrogate becomes U+FFFD. Decoding is
// a single pass, so "&amp;amp;" stops at "&amp;".
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeXml,
    ::testing::Values(TextCase{"a&amp;b", "a&b"}, TextCase{"&#65;", "A"}, TextCase{"&#x41;", "A"},
                      TextCase{"&#X41;", "A"}, TextCase{"a&b", "a&b"}, TextCase{"x&#0;y", "xy"},
                      TextCase{"&#x;", "&#x;"}, TextCase{"&#;", "&#;"}, TextCase{"&#", "&#"},
                      TextCase{"&", "&"}, TextCase{"&#65", "A"}, TextCase{"&#x4", "\x04"},
                      TextCase{"&#65 b", "Ab"}, // the one character after the digits goes
                      TextCase{"&#12345678901234567890;", "\xE0\xAB\x92"}, // modulo 65536: U+0AD2
                      TextCase{"&#65601;", "A"},                            // 65601 - 65536
                      TextCase{"&#xD800;", "\xEF\xBF\xBD"}, TextCase{"&#20013;", "\xE4\xB8\xAD"},
                      TextCase{"&quot;&apos;&lt;&gt;", "\"'<>"}, TextCase{"&ampx", "&ampx"},
                      TextCase{"&amp;amp;", "&amp;"}, TextCase{"", ""}));

class EscapeXml : public ::testing::TestWithParam<TextCase> {};

TEST_P(EscapeXml, EscapesMarkupCharacters)
{
    EXPECT_EQ(EscapeXmlText(GetParam().input), GetParam().expected);
}

// An "&" that begins a numeric reference is kept, but one that begins a named reference is escaped
// again: "&#65;" stays, "&amp;" becomes "&amp;amp;".
INSTANTIATE_TEST_SUITE_P(Table, EscapeXml,
                         ::testing::Values(TextCase{"&#65;", "&#65;"}, TextCase{"a&b", "a&amp;b"},
                                           TextCase{"&", "&amp;"}, TextCase{"<>\"'", "&lt;&gt;&quot;&apos;"},
                                           TextCase{"&amp;", "&amp;amp;"}, TextCase{"plain", "plain"}));

TEST(TextConversion, RoundTripsEveryLengthOfSequence)
{
    // One character each of one, two, three and four bytes; the last takes two UTF-16 units, D83D
    // DE00.
    const std::string narrow = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
    const std::u16string wide = u"a\u00E9\u4E2D\U0001F600";
    EXPECT_EQ(AcpTextToWide(narrow), wide);
    EXPECT_EQ(WideTextToAcp(wide), narrow);
}

class InvalidUtf8 : public ::testing::TestWithParam<std::string> {};

TEST_P(InvalidUtf8, GivesAnEmptyText)
{
    // The valid "ok" in front shows that one bad sequence empties the whole result, not just the
    // part after it.
    EXPECT_EQ(AcpTextToWide("ok" + GetParam()), u"");
}

// Covers sequences cut short, overlong forms of "/", an encoded surrogate (ED A0 80 is U+D800), a
// value past U+10FFFF (F4 90 80 80 is U+110000), a byte UTF-8 never uses and a lone continuation
// byte.
INSTANTIATE_TEST_SUITE_P(Sequences, InvalidUtf8,
                         ::testing::Values("\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                           "\xFF", "\x80", "\xE4\xB8"));

class EscapedForLog : public ::testing::TestWithParam<TextCase> {};

TEST_P(EscapedForLog, KeepsUtf8AndShowsOtherBytesAsHex)
{
    EXPECT_EQ(updater::EscapedText(GetParam().input), GetParam().expected);
}

// The explicit length 3 keeps the zero byte inside the string. In a broken sequence each byte is
// shown by itself and the text after it survives, as the "z" does.
INSTANTIATE_TEST_SUITE_P(
    Table, EscapedForLog,
    ::testing::Values(TextCase{"plain \\ text", "plain \\ text"}, TextCase{"\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80"},
                      TextCase{std::string("a\0b", 3), "a\\x00b"}, TextCase{"\r\n\t\x7F", "\\x0D\\x0A\\x09\\x7F"},
                      TextCase{"\x81name", "\\x81name"}, TextCase{"\xC3", "\\xC3"}, TextCase{"\xE4\xB8z", "\\xE4\\xB8z"},
                      TextCase{"", ""}));

TEST(TextConversion, UnpairedSurrogatesGiveAnEmptyText)
{
    // The three cases are a high surrogate at the end, a low one with none before it, and a high
    // one followed by an ordinary character.
    EXPECT_EQ(WideTextToAcp(std::u16string(u"a") + char16_t(0xD800)), "");
    EXPECT_EQ(WideTextToAcp(std::u16string(1, char16_t(0xDC00)) + u"a"), "");
    EXPECT_EQ(WideTextToAcp(std::u16string(u"a") + char16_t(0xD800) + u"b"), "");
}

TEST(TextConversion, EmptyTextStaysEmpty)
{
    EXPECT_EQ(AcpTextToWide(""), u"");
    EXPECT_EQ(WideTextToAcp(u""), "");
}

TEST(TextConversion, Utf16LeBytesBecomeUtf8)
{
    using updater::Utf16LeToUtf8;
    // The byte order mark is converted like any other character, so FF FE comes out as EF BB BF.
    EXPECT_EQ(Utf16LeToUtf8(std::string("\xFF\xFE<\0a\0", 6)), "\xEF\xBB\xBF<a");
    // Read low byte first, the units are D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    EXPECT_EQ(Utf16LeToUtf8(std::string("\x3D\xD8\x00\xDE", 4)), "\xF0\x9F\x98\x80");
    // Here an unpaired surrogate costs one U+FFFD and the "x" is kept, whereas WideTextToAcp gives
    // up the whole text.
    EXPECT_EQ(Utf16LeToUtf8(std::string("\x3D\xD8x\0", 4)), "\xEF\xBF\xBDx");
    // The odd byte left at the end cannot form a unit and becomes U+FFFD.
    EXPECT_EQ(Utf16LeToUtf8(std::string("a\0b", 3)), "a\xEF\xBF\xBD");
}

} // namespace
