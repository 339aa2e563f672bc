/*
 * Runs the UI text formatters over fixed inputs and compares each whole result with the exact text
 * or number expected. The number, time and distance tests walk a local table with one row per
 * case, while the wide-text tests call the formatter directly to check its encoding and where it
 * cuts a long result. The tests share no state, so their order doesn't matter.
 */
#include "game/ui/TextFormat.h"

#include "engine/core/TextConversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace game {
namespace {

TEST(TextFormatTest, NumberWithSeparator)
{
    // A separator stands only between digit groups, so -123 gets none after its sign. INT_MIN has
    // no positive int32_t counterpart, and a zero separator leaves just the first group of
    // 1234567. The \x00a0 literal is split because a hex escape would otherwise swallow the digits
    // after it.
    const struct {
        int32_t value;
        char16_t separator;
        std::u16string expected;
    } cases[] = {
        {0, u',', u"0"},
        {999, u',', u"999"},
        {1000, u' ', u"1 000"},
        {1234567, u',', u"1,234,567"},
        {1234567, u'.', u"1.234.567"},
        {-1234, u',', u"-1,234"},
        {-123, u',', u"-123"},
        {-999999, u',', u"-999,999"},
        {INT_MIN, u',', u"-2,147,483,648"},
        {INT_MAX, u'\x00a0', u"2\x00a0" u"147\x00a0" u"483\x00a0" u"647"},
        {1234567, 0, u"1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, FormatNumberWithSeparator(c.value, c.separator)) << c.value;
}

TEST(TextFormatTest, Time)
{
    // Hours are dropped only when they are zero and the flag is set, and they don't wrap into
    // days: 360000 s is 100 hours. Negative input counts as zero.
    const struct {
        int32_t seconds;
        std::u16string omittingZeroHours;
        std::u16string withHours;
    } cases[] = {
        {0, u"00:00", u"00:00:00"},
        {59, u"00:59", u"00:00:59"},
        {90, u"01:30", u"00:01:30"},
        {3599, u"59:59", u"00:59:59"},
        {3600, u"01:00:00", u"01:00:00"},
        {360000, u"100:00:00", u"100:00:00"},
        {3599999, u"999:59:59", u"999:59:59"},
        {3600000, u"1000:00:00", u"1000:00:00"},
        {9999 * 3600 + 3599, u"9999:59:59", u"9999:59:59"},
        {-5, u"00:00", u"00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.omittingZeroHours, FormatTime(c.seconds, true)) << c.seconds;
        EXPECT_EQ(c.withHours, FormatTime(c.seconds, false)) << c.seconds;
    }
}

TEST(TextFormatTest, TimeMs)
{
    // Milliseconds are padded to three digits: 61005 is 1 min 1 s 5 ms, so it ends in .005.
    const struct {
        int32_t milliseconds;
        std::u16string omittingZeroHours;
        std::u16string withHours;
    } cases[] = {
        {0, u"00:00.000", u"00:00:00.000"},
        {61005, u"01:01.005", u"00:01:01.005"},
        {59999, u"00:59.999", u"00:00:59.999"},
        {3600000, u"01:00:00.000", u"01:00:00.000"},
        {360000000 + 1230, u"100:00:01.230", u"100:00:01.230"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.omittingZeroHours, FormatTimeMs(c.milliseconds, true)) << c.milliseconds;
        EXPECT_EQ(c.withHours, FormatTimeMs(c.milliseconds, false)) << c.milliseconds;
    }
}

TEST(TextFormatTest, ToWide)
{
    EXPECT_EQ(u"Привет, 5 мир 1.50", FormatToWide("%s, %d %s %.2f", "Привет", 5, "мир", 1.5));
    EXPECT_EQ(u"", FormatToWide("%s", ""));
}

TEST(TextFormatTest, ToWideCutsLongResultsAtACharacterBoundary)
{
    // 300 two-byte characters: 600 bytes, cut below 512 without splitting a character.
    std::string cyrillic;
    for (int i = 0; i < 300; ++i)
        cyrillic += "Ж";
    const std::u16string wide = FormatToWide("%s", cyrillic.c_str());
    // Only 511 bytes fit: 255 characters take 510, and the one place left can't hold a whole
    // character.
    EXPECT_EQ(std::u16string(255, u'Ж'), wide);
    // Plain bytes fill the 511 places.
    const std::string ascii(2000, 'a');
    // The exclamation mark falls behind the cut and is lost too.
    EXPECT_EQ(std::u16string(511, u'a'), FormatToWide("%s!", ascii.c_str()));
    // An odd offset puts the cut inside a character.
    EXPECT_EQ(u"xx" + std::u16string(254, u'Ж'), FormatToWide("xx%s", cyrillic.c_str()));
}

TEST(TextFormatTest, PointDistance)
{
    // Offsets of 3 and 4 give exactly 5, so plain equality works on these floats.
    const struct {
        zj::misc::CVector2 a;
        zj::misc::CVector2 b;
        float expected;
    } cases[] = {
        {{3.5f, -2.0f}, {3.5f, -2.0f}, 0.0f},
        {{0.0f, 0.0f}, {3.0f, 4.0f}, 5.0f},
        {{-1.0f, 1.0f}, {2.0f, -3.0f}, 5.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, PointDistance(c.a, c.b));
}

} // namespace
} // namespace game
