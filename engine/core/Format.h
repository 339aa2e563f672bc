#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

// The engine's bounded wide-character formatter and its number-to-text helpers.
namespace zj::core {

// printf-like formatting of UTF-16 text into buffer, at most size - 1 characters and a
// terminator (nothing at all for size 0); returns the characters written. A cut never
// leaves the first half of a surrogate pair at the end.
//
// Conversions: %% c d i u o x X p s f; e E g G skip a double and print nothing; n takes
// its pointer and stores nothing; "w" skips the next format character; other letters
// print nothing. Flags - + space # 0, width and precision as digits or "*" (a negative
// width left-justifies, a negative precision is none), lengths h (16-bit), l and L.
// Arguments as on x86-64: s is const char16_t*, c and h read an int, p a pointer
// printed as a signed 64-bit hexadecimal number. f has precision 6 by default, at most
// 9; infinities and NaN print "inf", "-inf" and "nan".
size_t FormatWide(char16_t* buffer, size_t size, const char16_t* format, ...);
size_t FormatWideV(char16_t* buffer, size_t size, const char16_t* format, va_list args);

// "%d".
std::string IntToString(int32_t value);
// Three decimals when the value has a fractional part, none otherwise ("2", "2.500").
std::string FloatToString(float value);

} // namespace zj::core
