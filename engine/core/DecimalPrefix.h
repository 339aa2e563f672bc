#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

namespace zj::core {

// A decimal prefix, as the C library reads one: leading blanks skipped, an optional sign,
// 0 for no digits. The value saturates at the 32-bit range while it accumulates, so no
// digit run overflows.
template <typename Char>
int32_t ParseDecimalPrefix(std::basic_string_view<Char> text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == Char(' ') || (text[at] >= Char('\t') && text[at] <= Char('\r'))))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == Char('+') || text[at] == Char('-')))
        negative = text[at++] == Char('-');
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t value = 0;
    for (; at < text.size() && text[at] >= Char('0') && text[at] <= Char('9'); ++at)
        value = std::min(kLimit, value * 10 + (text[at] - Char('0')));
    value = negative ? -value : value;
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace zj::core
