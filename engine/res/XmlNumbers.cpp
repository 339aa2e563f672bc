/*
 * Turns attribute text into numbers with std::from_chars, which by itself takes neither leading
 * blanks nor a plus sign, so both readers strip these first.
 */
#include "engine/res/XmlNumbers.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace zj::res {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The text after leading blanks and a "+" sign (from_chars accepts only "-").
std::string_view SkipBlanksAndPlus(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    // A plus directly before a minus is kept, so "+-5" fails to parse and reads as 0 instead of
    // -5.
    if (at < text.size() && text[at] == '+' && (at + 1 == text.size() || text[at + 1] != '-'))
        ++at;
    return text.substr(at);
}

} // namespace

int32_t ReadXmlInteger(std::string_view text)
{
    const std::string_view number = SkipBlanksAndPlus(text);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    // Beyond 64 bits from_chars gives no value, so the sign in the text picks the limit.
    if (error == std::errc::result_out_of_range)
        return !number.empty() && number[0] == '-' ? std::numeric_limits<int32_t>::min()
                                                   : std::numeric_limits<int32_t>::max();
    if (error != std::errc())
        return 0;
    // Values that fit 64 bits but not 32 are clamped here: "3000000000" gives 2147483647.
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

float ReadXmlFloat(std::string_view text)
{
    const std::string_view number = SkipBlanksAndPlus(text);
    float value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    return error == std::errc() ? value : 0.0f;
}

} // namespace zj::res
