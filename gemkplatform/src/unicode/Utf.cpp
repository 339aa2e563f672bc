/*
 * Transcodes between UTF-8 and UTF-16 one code point at a time. Transcode calls a decoder, which
 * moves the read pointer by at least one unit and so guarantees progress, then an encoder, which
 * appends to the output. Ill-formed input becomes U+FFFD and does not fail; only the length limit
 * does, and it leaves partial text in `out`.
 */
#include "gemkplatform/src/unicode/Utf.h"

namespace gemk::unicode::utf {

namespace {

using Byte = unsigned char;

// One code point from well-formed UTF-8, or U+FFFD for the maximal ill-formed subpart at
// `p`; `p` moves past what was taken.
char32_t DecodeUtf8(const Byte*& p, const Byte* end)
{
    const Byte lead = *p++;
    if (lead < 0x80)
        return lead;
    int extra = 0;
    char32_t code = 0;
    Byte low = 0x80;
    Byte high = 0xBF;
    // C0 and C1 are not accepted as leads, since they could only encode values below 0x80 in
    // overlong form.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        code = lead & 0x0Fu;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        code = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : 0x80;  // no overlong forms
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        return kReplacement;
    }
    for (int i = 0; i < extra; ++i) {
        // The byte that does not fit is not consumed: E2 41 gives U+FFFD, and the next call reads
        // 41 as "A".
        if (p == end || *p < low || *p > high)
            return kReplacement;
        // For E2 82 AC, `code` goes from 2 to 0x82 to 0x20AC.
        code = (code << 6) | (*p++ & 0x3Fu);
        // The narrowed range holds for the first continuation byte only.
        low = 0x80;
        high = 0xBF;
    }
    return code;
}

char32_t DecodeUtf16(const char16_t*& p, const char16_t* end)
{
    const char16_t first = *p++;
    if (first < 0xD800 || first > 0xDFFF)
        return first;
    if (first <= 0xDBFF && p != end && *p >= 0xDC00 && *p <= 0xDFFF) {
        const char16_t second = *p++;
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return 0x10000 + ((char32_t{first} - 0xD800) << 10) + (char32_t{second} - 0xDC00);
    }
    // A lone surrogate takes one unit; whatever follows it is decoded by the next call.
    return kReplacement;
}

void EncodeUtf16(char32_t code, std::u16string& out)
{
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
        return;
    }
    // The reverse of the sum in DecodeUtf16: 0x1F600 leaves 0xF600, which splits into 0x3D and
    // 0x200, giving D83D DE00.
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
}

// Relies on DecodeUtf16 not returning surrogates, which the three-byte branch would encode
// unchecked.
void EncodeUtf8(char32_t code, std::string& out)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Decodes `in` code point by code point and encodes each into `out`, up to `maxLength`.
template <class In, class Out, class Decode, class Encode>
bool Transcode(const In* p, const In* end, Out& out, std::size_t maxLength, Decode decode, Encode encode)
{
    while (p != end) {
        encode(decode(p, end), out);
        // Exactly `maxLength` units pass. The test follows the append, so `out` may exceed the
        // limit by part of one code point.
        if (out.size() > maxLength)
            return false;
    }
    return true;
}

} // namespace

bool Utf8ToUtf16(std::string_view in, std::u16string& out, std::size_t maxLength)
{
    // Read as unsigned, because bytes from 0x80 up would be negative in a signed char and fail the
    // range tests.
    const auto* begin = reinterpret_cast<const Byte*>(in.data());
    return Transcode(begin, begin + in.size(), out, maxLength, DecodeUtf8, EncodeUtf16);
}

bool Utf16ToUtf8(std::u16string_view in, std::string& out, std::size_t maxLength)
{
    return Transcode(in.data(), in.data() + in.size(), out, maxLength, DecodeUtf16, EncodeUtf8);
}

} // namespace gemk::unicode::utf
