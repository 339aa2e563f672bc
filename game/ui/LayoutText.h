#pragma once

// Bounded readers of the number texts in layouts and widget paths. Layouts come from
// packages and possibly the shared folder, so no text can overflow a reading.
#include <cstdint>
#include <string_view>
#include <vector>

namespace game {

// The C library's atoi reading (leading white space, a sign, the digits up to the first
// other character, 0 without digits), held to the 32-bit limits instead of overflowing.
int32_t ParseLeadingInt(std::string_view text);

// The text with the characters of trimEnd cut from its end and those of trimStart from
// its start, split at every ";" and each piece read with ParseLeadingInt: "{1;2;3;4}"
// with "{}" at both ends gives 1, 2, 3, 4. k separators give k + 1 numbers.
std::vector<int32_t> SplitNumberList(std::string_view text, std::string_view trimEnd, std::string_view trimStart);

// "{x;y}" or "x;y": braces trimmed from both ends, split at the first ";", each piece read
// as its leading decimal number in the C locale; a missing or unreadable number is 0.
void ReadNumberPair(std::string_view text, float& x, float& y);

} // namespace game
