/*
 * Pins the behaviour of a wide printf-style formatter and of two helpers that turn numbers into
 * text. Most cases are rows of one table: a row's function formats into a buffer of the row's
 * size, and a single parameterised test compares the text, the returned length and a guard unit.
 * Cases that need extra checks, such as %n or a buffer of size zero or one, have tests of their
 * own.
 */
#include "engine/core/Format.h"

#include "engine/core/TextConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

namespace {

using zj::core::FormatWide;

// Each row formats into a buffer of its own size and names the expected text.
struct FormatCase {
    const char* name;
    // Counted in char16_t units with the terminator included, so a size of 4 keeps 123 out of
    // 12345.
    size_t bufferSize;
    // Wraps the complete call, because the rows pass argument lists of different types and lengths
    // that a plain field could not hold.
    std::function<size_t(char16_t*, size_t)> format;
    std::u16string expected;
};

void PrintTo(const FormatCase& row, std::ostream* out) { *out << row.name; }

class FormatWideTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatWideTable, ProducesTheExpectedText)
{
    const FormatCase& row = GetParam();
    std::u16string buffer(row.bufferSize + 1, u'#'); // one guard unit after the buffer
    const size_t written = row.format(buffer.data(), row.bufferSize);
    EXPECT_EQ(std::u16string(buffer.data()), row.expected) << zj::core::ToUtf8(buffer.data());
    // The result counts the units really stored, unlike snprintf, which reports the length the
    // uncut text would have had.
    EXPECT_EQ(written, row.expected.size());
    EXPECT_EQ(buffer[row.bufferSize], u'#');
}

// The lambda captures nothing, so a row's format and arguments are evaluated when the test runs,
// not when the table is built.
#define ROW(name, size, expected, ...) \
    FormatCase { name, size, [](char16_t* b, size_t n) { return FormatWide(b, n, __VA_ARGS__); }, expected }

// Where the results differ from standard printf, the rows fix them. String precision cuts after
// padding: %10.3s pads abcdef to ten units and keeps the first three, all spaces. %5.0f gives four
// units, as the width counts a point that is not printed. %e takes its argument but prints
// nothing, while %ws drops both letters and takes none. %hd keeps the low 16 bits, 70000 - 65536 =
// 4464. The emoji needs two units, so after one letter it fits in size 4 but not in 3.
INSTANTIATE_TEST_SUITE_P(Table, FormatWideTable,
    ::testing::Values(
        ROW("float_width_precision", 64, u" 3.14", u"%5.2f", 3.14159),
        ROW("float_fraction_leading_zero", 64, u"1.05", u"%.2f", 1.05),
        ROW("left_justified", 64, u"7   ", u"%-4d", 7),
        ROW("zero_padded_negative", 64, u"-007", u"%04d", -7),
        ROW("hex_lower", 64, u"ff", u"%x", 255),
        ROW("hex_upper", 64, u"FF", u"%X", 255),
        ROW("null_string", 64, u"<NULL>", u"%s", static_cast<const char16_t*>(nullptr)),
        ROW("cut_by_buffer", 4, u"123", u"%d", 12345),
        ROW("unsigned_of_negative", 64, u"4294967295", u"%u", -1),
        ROW("octal_of_negative", 64, u"37777777777", u"%o", -1),
        ROW("plus_flag", 64, u"+5", u"%+d", 5),
        ROW("space_flag", 64, u" 5", u"% d", 5),
        ROW("space_flag_negative", 64, u"-5", u"% d", -5),
        ROW("star_width", 64, u"   42", u"%*d", 5, 42),
        ROW("negative_star_width", 64, u"42   |", u"%*d|", -5, 42),
        ROW("star_precision", 64, u"0042", u"%.*d", 4, 42),
        ROW("negative_star_precision", 64, u"42", u"%.*d", -3, 42),
        ROW("half_narrows", 64, u"4464", u"%hd", 70000),
        ROW("half_unsigned", 64, u"65535", u"%hu", -1),
        ROW("character_low_bits", 64, u"[A]", u"[%c]", 0x10041),
        ROW("percent", 64, u"100%", u"100%%"),
        ROW("unknown_letter", 64, u"ab7", u"a%kb%d", 7),
        ROW("w_skips_next", 64, u"ab7", u"a%wsb%d", 7),
        ROW("string_left_precision", 64, u"abc|", u"%-10.3s|", u"abcdef"),
        ROW("string_right_precision", 64, u"   |", u"%10.3s|", u"abcdef"),
        ROW("string_width", 64, u"  abc", u"%5s", u"abc"),
        ROW("float_carry", 64, u"1.00", u"%.2f", 0.999),
        ROW("float_precision_capped", 64, u"0.500000000", u"%.12f", 0.5),
        ROW("float_default_precision", 64, u"1.500000", u"%f", 1.5),
        ROW("float_zero_padded", 64, u"-003.142", u"%08.3f", -3.14159),
        ROW("float_no_decimals_counts_point", 64, u"   3", u"%5.0f", 3.0),
        ROW("float_above_32_bits", 64, u"6442450944.250", u"%.3f", 6442450944.25),
        ROW("float_infinity", 64, u"inf -inf", u"%f %f", std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity()),
        ROW("float_nan", 64, u"nan", u"%.2f", std::nan("")),
        ROW("float_huge", 64, u"100000000000000000000.0", u"%.1f", 1e20),
        ROW("exponent_skips_argument", 64, u"<>7", u"<%e>%d", 1.5, 7),
        ROW("pointer", 64, u"1234", u"%p", reinterpret_cast<void*>(0x1234)),
        ROW("pointer_top_bit", 64, u"-1", u"%p", reinterpret_cast<void*>(~uintptr_t{0})),
        ROW("wide_width_into_small_buffer", 4, u"   ", u"%5000d", 1),
        ROW("huge_star_width_into_small_buffer", 4, u"   ", u"%*d", 2147483647, 1),
        ROW("pair_not_split", 3, u"a", u"a%s", u"\U0001F600"),
        ROW("pair_fits", 4, u"a\U0001F600", u"a%s", u"\U0001F600"),
        ROW("percent_at_end", 64, u"ab", u"ab%")),
    [](const auto& info) { return std::string(info.param.name); });

#undef ROW

TEST(FormatWide, PercentNStoresNothing)
{
    char16_t buffer[16];
    int count = 99;
    short half = 77;
    // Both pointers are taken from the argument list but not written through, so %d still receives
    // the 5 that follows them.
    EXPECT_EQ(FormatWide(buffer, 16, u"ab%ncd%hn%d", &count, &half, 5), 5u);
    EXPECT_EQ(std::u16string(buffer), u"abcd5");
    EXPECT_EQ(count, 99);
    EXPECT_EQ(half, 77);
}

TEST(FormatWide, SizeZeroWritesNothing)
{
    char16_t buffer[2] = {u'#', u'#'};
    // Size zero leaves no room even for a terminator, so the first unit must stay as it was.
    EXPECT_EQ(FormatWide(buffer, 0, u"%d", 12), 0u);
    EXPECT_EQ(buffer[0], u'#');
}

TEST(FormatWide, SizeOneHoldsOnlyTheTerminator)
{
    char16_t buffer[2] = {u'#', u'#'};
    EXPECT_EQ(FormatWide(buffer, 1, u"%d", 12), 0u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], u'#');
}

TEST(NumberText, IntToStringTwiceInOneExpression)
{
    // Both results are alive in the same expression; if they shared one static buffer, the second
    // call would overwrite the first.
    EXPECT_EQ(zj::core::IntToString(12) + "/" + zj::core::IntToString(-345), "12/-345");
}

TEST(NumberText, FloatToStringUsesThreeDecimalsOnlyForFractions)
{
    EXPECT_EQ(zj::core::FloatToString(2.0f) + "," + zj::core::FloatToString(2.5f), "2,2.500");
    EXPECT_EQ(zj::core::FloatToString(-0.25f), "-0.250");
}

} // namespace
