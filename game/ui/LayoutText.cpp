/*
 * Turns number texts into integers and floats without failing on bad input. SplitNumberList trims
 * and cuts the text and gives each piece to ParseLeadingInt, while ReadNumberPair reads floats
 * through a stream. An unreadable piece becomes 0 instead of being dropped, so later numbers keep
 * their positions.
 */
#include "game/ui/LayoutText.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace game {

namespace {

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

int32_t ParseLeadingInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Accumulated as a magnitude one past INT32_MAX at most, so that INT32_MIN reads exactly.
    constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Stopping here keeps the next multiplication far from the int64_t limit. "2147483648"
        // stops at that value and returns 2147483647; with a minus sign it returns -2147483648
        // exactly.
        if (magnitude >= kLimit) {
            magnitude = kLimit;
            break;
        }
    }
    if (negative)
        return static_cast<int32_t>(-magnitude);
    return magnitude >= kLimit ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(magnitude);
}

std::vector<int32_t> SplitNumberList(std::string_view text, std::string_view trimEnd, std::string_view trimStart)
{
    while (!text.empty() && trimEnd.find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    while (!text.empty() && trimStart.find(text.front()) != std::string_view::npos)
        text.remove_prefix(1);
    std::vector<int32_t> numbers;
    for (;;) {
        const size_t cut = text.find(';');
        // Without a ";" cut is npos and substr takes the whole rest. "1;;3" gives 1, 0, 3, and an
        // empty text gives a single 0.
        numbers.push_back(ParseLeadingInt(text.substr(0, cut)));
        if (cut == std::string_view::npos)
            return numbers;
        text.remove_prefix(cut + 1);
    }
}

namespace {

// The leading decimal number of the text in the C locale; 0 with none.
float LeadingNumber(std::string_view text)
{
    std::istringstream stream{std::string(text)};
    // The classic locale keeps "." as the decimal point whatever the global locale is.
    stream.imbue(std::locale::classic());
    float value = 0;
    if (!(stream >> value) || !std::isfinite(value))
        return 0;
    return value;
}

} // namespace

void ReadNumberPair(std::string_view text, float& x, float& y)
{
    const size_t first = text.find_first_not_of("{}");
    const size_t last = text.find_last_not_of("{}");
    // In a text of braces alone first is npos, and substr would throw; the empty text makes both
    // numbers 0.
    text = first == std::string_view::npos ? std::string_view() : text.substr(first, last - first + 1);
    const size_t separator = text.find(';');
    x = LeadingNumber(text.substr(0, separator));
    y = separator == std::string_view::npos ? 0 : LeadingNumber(text.substr(separator + 1));
}

} // namespace game
