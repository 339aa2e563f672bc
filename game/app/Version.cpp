/*
 * Turns dotted text into four integers, compares them and prints them back. The constructor calls
 * ReadPart for each part and steps over the dots itself, while both operators rest on Compare.
 * Comparison is numeric, so 1.10 is above 1.9.
 */
#include "game/app/Version.h"

#include "engine/core/Format.h"

#include <limits>

namespace game {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The leading decimal number of text from pos, as strtol with base 10 reads it, saturated
// at the 32-bit limits; pos moves past it, or stays where it was when there are no digits.
int32_t ReadPart(const std::string& text, size_t& pos)
{
    size_t at = pos;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    // Leaving pos alone lets the constructor still find the dot: "1..2" reads as 1, 0, 2, 0.
    if (at >= text.size() || text[at] < '0' || text[at] > '9')
        return 0;
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                   : std::numeric_limits<int32_t>::max();
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Below the limit, value * 10 + 9 fits 64 bits easily. At the limit the remaining digits
        // are still consumed, so pos ends behind the whole number.
        if (value < limit)
            value = std::min<int64_t>(limit, value * 10 + (text[at] - '0'));
    }
    pos = at;
    return static_cast<int32_t>(negative ? -value : value);
}

} // namespace

Version::Version(const std::string& text)
{
    size_t pos = 0;
    for (int32_t& part : m_parts) {
        part = ReadPart(text, pos);
        // Trailing text such as "-beta" ends the reading here, and the parts not reached keep
        // their 0.
        if (pos >= text.size() || text[pos] != '.')
            break;
        ++pos;
    }
}

int Version::Compare(const Version& other) const
{
    for (int i = 0; i < 4; ++i) {
        if (m_parts[i] != other.m_parts[i])
            return m_parts[i] > other.m_parts[i] ? 1 : -1;
    }
    return 0;
}

bool Version::operator>(const Version& other) const
{
    return Compare(other) > 0;
}

bool Version::operator>=(const Version& other) const
{
    return Compare(other) >= 0;
}

std::string& Version::ToString(std::string& out) const
{
    out.clear();
    for (int i = 0; i < 4; ++i) {
        out += zj::core::IntToString(m_parts[i]);
        if (i < 3)
            out += '.';
    }
    return out;
}

} // namespace game
