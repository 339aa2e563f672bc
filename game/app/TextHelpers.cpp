/*
 * Fills placeholders in display texts and trims strings, returning new strings and leaving the
 * arguments unchanged. The number and localized variants prepare their input and then all end in
 * the one plain replacement.
 */
#include "game/app/TextHelpers.h"

#include "engine/core/Format.h"
#include "engine/core/TextConversion.h"
#include "engine/res/StringsFactory.h"
#include "game/ui/TextFormat.h"

namespace game {

std::u16string ReplaceText(const std::u16string& text, const char16_t* placeholder, const std::u16string& replacement)
{
    // A null placeholder is treated as an empty one, since building a string from null is
    // undefined.
    const std::u16string key = placeholder ? placeholder : u"";
    std::u16string result = text;
    const size_t at = result.find(key);
    if (at != std::u16string::npos)
        result.replace(at, key.size(), replacement);
    return result;
}

namespace {

std::u16string NumberText(int number, char16_t separator)
{
    return separator != 0 ? FormatNumberWithSeparator(number, separator)
                          : zj::core::Utf8ToWide(zj::core::IntToString(number));
}

std::u16string Expanded(const std::u16string& text)
{
    zj::res::CStringsFactory* strings = zj::res::GetStringsFactory();
    return strings ? strings->ExpandStringRefs(text) : text;
}

} // namespace

std::u16string ReplaceNumber(const std::u16string& text, const char16_t* placeholder, int number, char16_t separator)
{
    return ReplaceText(text, placeholder, NumberText(number, separator));
}

std::u16string ReplaceTextLocalized(
    const std::u16string& text, const char16_t* placeholder, const std::u16string& replacement)
{
    // Expansion runs before the replacement, so a "$<number>" inside the inserted text is not
    // expanded.
    return ReplaceText(Expanded(text), placeholder, replacement);
}

std::u16string ReplaceNumberLocalized(
    const std::u16string& text, const char16_t* placeholder, int number, char16_t separator)
{
    return ReplaceNumber(Expanded(text), placeholder, number, separator);
}

std::string TrimLeft(const std::string& s, const std::string& chars)
{
    const size_t first = s.find_first_not_of(chars);
    // With a space as chars, "  ab" gives "ab", but a string of spaces only comes back whole.
    return first == std::string::npos ? s : s.substr(first);
}

std::string TrimRight(const std::string& s, const std::string& chars)
{
    const size_t last = s.find_last_not_of(chars);
    return last == std::string::npos ? s : s.substr(0, last + 1);
}

std::string Trim(const std::string& s, const std::string& chars)
{
    // A string made up only of chars passes through both steps unchanged, so the result is not
    // empty then.
    return TrimLeft(TrimRight(s, chars), chars);
}

} // namespace game
