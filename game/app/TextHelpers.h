#pragma once

// Placeholder replacement and trimming of the texts that windows and cells show.
#include <string>

namespace game {

// text with the first occurrence of placeholder replaced; an empty placeholder is found
// at the front, so the replacement is inserted there.
std::u16string ReplaceText(const std::u16string& text, const char16_t* placeholder, const std::u16string& replacement);
// The number with separator between groups of three digits (plain decimal for separator 0).
std::u16string ReplaceNumber(const std::u16string& text, const char16_t* placeholder, int number, char16_t separator);
// The same after the text's "$<number>" references are expanded by the strings factory
// (kept as they are when there is none).
std::u16string ReplaceTextLocalized(
    const std::u16string& text, const char16_t* placeholder, const std::u16string& replacement);
std::u16string ReplaceNumberLocalized(
    const std::u16string& text, const char16_t* placeholder, int number, char16_t separator);

// s from its first character not in chars; s unchanged when every character is in chars.
std::string TrimLeft(const std::string& s, const std::string& chars);
// s up to its last character not in chars; s unchanged when every character is in chars.
std::string TrimRight(const std::string& s, const std::string& chars);
std::string Trim(const std::string& s, const std::string& chars);

} // namespace game
