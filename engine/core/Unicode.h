#pragma once

#include <cstddef>

// The one UTF-8 / UTF-16 / UTF-32 codec of the engine. Invalid input never stops a
// conversion: each bad sequence (a maximal invalid subpart of UTF-8, or a lone
// surrogate of UTF-16) becomes one U+FFFD.
namespace zj::core {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

// Worst-case output sizes of the whole-buffer conversions below.
constexpr size_t MaxUtf16UnitsForUtf8(size_t utf8Bytes) { return utf8Bytes; }
constexpr size_t MaxUtf8BytesForUtf16(size_t utf16Units) { return utf16Units * 3; }

// Decodes the sequence at the start of text (size > 0); *consumed receives its length (at least 1).
char32_t DecodeUtf8(const char* text, size_t size, size_t* consumed);
char32_t DecodeUtf16(const char16_t* text, size_t size, size_t* consumed);

// Encodes one code point (surrogates and values above kMaxCodePoint as U+FFFD);
// returns the units written: up to 4 bytes, or up to 2 units.
size_t EncodeUtf8(char32_t codePoint, char* out);
size_t EncodeUtf16(char32_t codePoint, char16_t* out);

// Whole-buffer conversions; out must hold the worst case above. Returns the units written.
size_t ConvertUtf8ToUtf16(const char* text, size_t size, char16_t* out);
size_t ConvertUtf16ToUtf8(const char16_t* text, size_t size, char* out);

// The largest cut point at or below limit (limit <= size) that does not split a
// sequence: never between a UTF-8 lead byte and its continuation bytes, never inside
// a surrogate pair.
size_t Utf8CutPoint(const char* text, size_t size, size_t limit);
size_t Utf16CutPoint(const char16_t* text, size_t size, size_t limit);

} // namespace zj::core
