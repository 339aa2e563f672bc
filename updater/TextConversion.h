#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text between the "ANSI code page" (UTF-8 here) and wide text (UTF-16). Strict: the
// updater's paths and log texts must round-trip, so text that cannot be converted
// gives an empty result rather than replacement characters.
namespace updater {

// Empty for an empty text or one that is not valid UTF-8.
std::u16string AcpTextToWide(const std::string& text);
// Empty for an empty text or one that holds an unpaired surrogate.
std::string WideTextToAcp(const std::u16string& text);

// Appends one code point as UTF-8; surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string* out, uint32_t codePoint);

// UTF-16LE bytes to UTF-8, for files read as 8-bit text: unpaired surrogates and an
// odd trailing byte become U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);

// The number as a stream writes a floating-point value by default (six significant
// digits: 4.61169e+18, 12345).
std::string DefaultFloatText(double value);

// True for a text of shortest-form UTF-8 sequences of scalar values (the empty text too).
bool IsUtf8Text(const std::string& text);

// The text as a log line may show it: valid UTF-8 stays, and control characters, DEL
// and bytes of no valid sequence become "\xHH", so a zero byte never cuts it short.
std::string EscapedText(const std::string& text);

} // namespace updater
