#pragma once

#include <cstdint>
#include <string_view>

// Numbers in attribute values, read as the C library's decimal conversions read them
// (leading blanks skipped, an optional sign, reading stops at the first character that
// does not belong to the number; no number reads as 0), independent of the locale.
namespace zj::res {

// Out-of-range values saturate at the 32-bit limits.
int32_t ReadXmlInteger(std::string_view text);
float ReadXmlFloat(std::string_view text);

} // namespace zj::res
