/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. Each direction decodes a code
 * point, replaces what is malformed, and encodes the result, so broken input never stops a
 * conversion.
 */
#include "platform/window/TextCodec.h"

#include <cstdint>

namespace platform::window {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The length of the sequence a lead byte starts, 0 for a byte that starts none.
int SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 could start only overlong forms, so they start none.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// One code point from text at *pos, moving past it; overlong forms, surrogates and
// values past U+10FFFF give the replacement character.
char32_t DecodeUtf8(std::string_view text, size_t* pos)
{
    const auto lead = static_cast<unsigned char>(text[*pos]);
    const int length = SequenceLength(lead);
    ++*pos;
    if (length <= 1)
        return length == 1 ? lead : kReplacement;
    char32_t value = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        // The offending byte is not consumed and is decoded afresh: C3 41 gives U+FFFD, then "A".
        if (*pos >= text.size() || (static_cast<unsigned char>(text[*pos]) & 0xC0) != 0x80)
            return kReplacement;
        // Each following byte adds six bits: E2 82 AC grows from 2 to 0x82 to 0x20AC.
        value = (value << 6) | (static_cast<unsigned char>(text[*pos]) & 0x3F);
        ++*pos;
    }
    // Indexed by length; a smaller value would have fitted a shorter sequence.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kReplacement;
    return value;
}

void AppendUtf8(char32_t value, std::string* out)
{
    if (value < 0x80) {
        out->push_back(static_cast<char>(value));
        return;
    }
    const int length = value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
    static constexpr unsigned char kLeads[] = {0, 0, 0xC0, 0xE0, 0xF0};
    // For 0x20AC the length is 3: the lead is E0 | 2, then 82 and AC follow.
    out->push_back(static_cast<char>(kLeads[length] | (value >> (6 * (length - 1)))));
    for (int shift = 6 * (length - 2); shift >= 0; shift -= 6)
        out->push_back(static_cast<char>(0x80 | ((value >> shift) & 0x3F)));
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for any input, as no sequence gives more units than it has bytes.
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const char32_t value = DecodeUtf8(text, &pos);
        if (value < 0x10000) {
            out.push_back(static_cast<char16_t>(value));
        } else {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t value = text[i];
        if (value >= 0xD800 && value <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            value = 0x10000 + ((value - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (value >= 0xD800 && value <= 0xDFFF) {
            // A surrogate without its partner.
            value = kReplacement;
        }
        AppendUtf8(value, &out);
    }
    return out;
}

} // namespace platform::window
