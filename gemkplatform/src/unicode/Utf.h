#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The platform library's own UTF-8/UTF-16 codec (it may not use the engine's). Ill-formed
// input never fails: each maximal ill-formed UTF-8 subpart and each unpaired surrogate
// becomes U+FFFD.
namespace gemk::unicode::utf {

constexpr char32_t kReplacement = 0xFFFD;

// Appends the converted text to `out`; false, with `out` cut short, as soon as `out`
// would grow past `maxLength` units.
bool Utf8ToUtf16(std::string_view in, std::u16string& out, std::size_t maxLength);
bool Utf16ToUtf8(std::u16string_view in, std::string& out, std::size_t maxLength);

} // namespace gemk::unicode::utf
