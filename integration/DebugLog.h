#pragma once

// The host's debug output: one printf-style message per line on the debugger output.
#include <cstdarg>
#include <cstddef>

namespace integration {

// The most a line takes on the debugger output, its line feed included.
inline constexpr size_t kDebugLineCapacity = 131072;

// Formats the message into a buffer of the calling thread, cuts it at a character
// boundary when it does not fit, and writes it with a line feed in one piece. Any
// thread may call it.
void WriteDebugLine(const char* format, va_list args);

// The length of text (a UTF-8 prefix of capacity bytes that the formatter filled to the
// brim) without a character its end cut in two.
size_t CutAtCharacter(const char* text, size_t length);

} // namespace integration
