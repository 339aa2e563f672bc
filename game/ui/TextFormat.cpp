/*
 * Builds display texts digit by digit for numbers and clock times, and through the C formatter for
 * free formats. The two time functions share the helpers for hours and two-digit fields, and
 * nothing is kept between calls.
 */
#include "game/ui/TextFormat.h"

#include "engine/core/Format.h"
#include "engine/core/TextConversion.h"
#include "engine/core/Unicode.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace game {

std::u16string FormatNumberWithSeparator(int32_t value, char16_t separator)
{
    char16_t buffer[128];
    const size_t length = zj::core::FormatWide(buffer, sizeof buffer / sizeof buffer[0], u"%d", value);
    std::u16string text(buffer, length);
    // Inserting from the right keeps the positions still to come valid. 1234567 becomes 1234,567
    // and then 1,234,567, while -123 has 4 characters and stays whole.
    const size_t minimum = value < 0 ? 4 : 3; // the sign never stands alone before a separator
    for (size_t p = text.size(); p > minimum;) {
        p -= 3;
        text.insert(p, 1, separator);
    }
    // With a separator of 0, 1234567 is cut at the leftmost one and gives "1"; otherwise nothing
    // is found and the whole text is returned.
    return text.substr(0, text.find(u'\0'));
}

namespace {

void AppendTwoDigits(std::u16string& out, int32_t value)
{
    out += static_cast<char16_t>(u'0' + value / 10 % 10);
    out += static_cast<char16_t>(u'0' + value % 10);
}

void AppendHours(std::u16string& out, int32_t hours, bool omitZeroHours)
{
    if (hours == 0 && omitZeroHours)
        return;
    // The higher digits appear only when needed, so 5 gives "05:" and 1234 gives "1234:".
    if (hours >= 1000)
        out += static_cast<char16_t>(u'0' + hours / 1000 % 10);
    if (hours >= 100)
        out += static_cast<char16_t>(u'0' + hours / 100 % 10);
    AppendTwoDigits(out, hours);
    out += u':';
}

} // namespace

std::u16string FormatTime(int32_t seconds, bool omitZeroHours)
{
    // 3725 seconds give 01:02:05; 125 seconds with omitted zero hours give 02:05.
    const int32_t s = seconds < 0 ? 0 : seconds;
    std::u16string text;
    AppendHours(text, s / 3600, omitZeroHours);
    AppendTwoDigits(text, s / 60 % 60);
    text += u':';
    AppendTwoDigits(text, s - s / 60 * 60);
    return text;
}

std::u16string FormatTimeMs(int32_t milliseconds, bool omitZeroHours)
{
    const int32_t t = milliseconds < 0 ? 0 : milliseconds;
    std::u16string text;
    AppendHours(text, t / 3600000, omitZeroHours);
    AppendTwoDigits(text, t / 60000 % 60);
    text += u':';
    AppendTwoDigits(text, t / 1000 % 60);
    text += u'.';
    // Hundreds first, then the last two digits, which keeps leading zeros: 42 ms are written as
    // 042.
    text += static_cast<char16_t>(u'0' + t % 1000 / 100);
    AppendTwoDigits(text, t % 100);
    return text;
}

std::u16string FormatToWide(const char* format, ...)
{
    // The limit is 511 bytes and a terminator; a few more show whether the cut splits a character.
    constexpr size_t kLimit = 511;
    char buffer[kLimit + 5];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A formatting error gives an empty text.
    if (written < 0)
        return std::u16string();
    size_t length = static_cast<size_t>(written);
    if (length > kLimit)
        length = zj::core::Utf8CutPoint(buffer, std::min(length, sizeof buffer - 1), kLimit);
    return zj::core::Utf8ToWide(std::string_view(buffer, length));
}

float PointDistance(const zj::misc::CVector2& a, const zj::misc::CVector2& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float sum = dx * dx + dy * dy;
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

} // namespace game
