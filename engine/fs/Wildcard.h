#pragma once

#include <string_view>

namespace zj::fs {

// Whether text matches pattern, case-sensitively: "*" matches any run of characters
// ("/" included), "?" any one character, every other character itself.
bool MatchWildcard(std::u16string_view text, std::u16string_view pattern);

} // namespace zj::fs
