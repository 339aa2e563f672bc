#pragma once

#include <string>

namespace updater {

// Escapes & (unless a numeric reference follows), <, >, " and '.
std::string EscapeXmlText(const std::string& text);

// Resolves the five named entities and numeric references (decimal or hexadecimal,
// taken modulo 65536 as one UTF-16 unit, written as UTF-8; a surrogate gives U+FFFD
// and 0 gives nothing). Any other ampersand stays literal.
std::string DecodeXmlText(const std::string& text);

// The white space the reader trims and skips: space, tab, CR and LF.
inline bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// True for an XML name: "_", ":" or a letter first, then also digits, "-" and ".";
// characters past ASCII are taken as letters when the text is valid UTF-8.
bool IsXmlName(const std::string& name);

} // namespace updater
