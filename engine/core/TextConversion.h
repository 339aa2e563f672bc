#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zj::fs {
class CPath;
}

// Conversions between the engine's narrow and wide texts. Wide text is UTF-16 and the
// ANSI code page is UTF-8, so the ANSI forms are the UTF-8 ones. Each conversion takes
// the text up to its first NUL, converts all of it (no length limit) and turns every
// invalid sequence into U+FFFD.
namespace zj::core {

std::u16string Utf8ToWide(std::string_view utf8);
std::u16string AnsiToWide(std::string_view ansi);
std::string WideToUtf8(std::u16string_view wide);
std::string WideToAnsi(std::u16string_view wide);
// Passes the text through the codec, so the result is valid UTF-8.
std::string Utf8ToAnsi(std::string_view utf8);
// Replaces wide by the converted text.
void AssignFromAnsi(std::u16string& wide, std::string_view ansi);

// For log texts and file names handed to the C library and the platform layer.
std::string ToUtf8(std::u16string_view wide);
std::string ToUtf8(const zj::fs::CPath& path);

// Decodes NUL-terminated UTF-8 into at most capacity - 1 code points and a 0 terminator,
// always inside the capacity (nothing is written for capacity 0). Lead bytes follow
// the engine's table: 0xC0-0xDF, 0xE0-0xEF and 0xF0-0xF7 take 1, 2 and 3 continuation
// bytes, whose low six bits are used unchecked; any other byte is its own code point.
// A NUL where a continuation byte is due ends the text there. Returns the code points
// written, terminator excluded.
size_t Utf8ToUtf32(const char* utf8, char32_t* out, size_t capacity);

} // namespace zj::core
