#pragma once

#include <cstddef>
#include <string>

// Text between the library's three forms: ANSI bytes, UTF-8 bytes and wide (UTF-16)
// text. The ANSI code page is UTF-8 here, so the ANSI forms behave as the UTF-8 ones.
// Each function converts a zero-terminated source into `result`, replacing its contents.
// A converted form longer than kMaxConvertedLength units fails: `result` is left empty
// and, with the level Check on, the failure is logged. An empty result for a non-empty
// source is the only sign of failure. Ill-formed input is replaced by U+FFFD and succeeds.
namespace gemk::unicode {

constexpr std::size_t kMaxConvertedLength = 65534;

void AnsiToWString(const char* source, std::u16string& result);
void Utf8ToWString(const char* source, std::u16string& result);
void WStringToAnsi(const char16_t* source, std::string& result);
void WStringToUtf8(const char16_t* source, std::string& result);
void AnsiToUtf8(const char* source, std::string& result);
void Utf8ToAnsi(const char* source, std::string& result);

} // namespace gemk::unicode
