/*
 * Converts whole texts between UTF-8 and UTF-16 by cutting them at the first NUL and passing them
 * to the codec of Unicode.h. The ANSI forms and the ToUtf8 overloads forward to the same two
 * functions, Utf8ToWide and WideToUtf8. Utf8ToUtf32 stands apart: it decodes with its own lead
 * byte table into a buffer of fixed capacity and does not replace invalid input.
 */
#include "engine/core/TextConversion.h"

#include "engine/core/Unicode.h"
#include "engine/fs/Path.h"

namespace zj::core {

namespace {

template <typename Char>
std::basic_string_view<Char> UpToNul(std::basic_string_view<Char> text)
{
    const auto end = text.find(Char(0));
    return end == std::basic_string_view<Char>::npos ? text : text.substr(0, end);
}

// Continuation bytes that a lead byte of the decoding table asks for.
size_t TableContinuationCount(unsigned char lead)
{
    if (lead >= 0xC0 && lead <= 0xDF)
        return 1;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 2;
    if (lead >= 0xF0 && lead <= 0xF7)
        return 3;
    return 0;
}

char32_t TableLeadBits(unsigned char lead, size_t continuations)
{
    // Indexed by the continuation count; entry 0 keeps the whole byte, so 0xE2 with 2
    // continuations gives 0x02.
    static constexpr unsigned char kMasks[] = {0xFF, 0x1F, 0x0F, 0x07};
    return lead & kMasks[continuations];
}

} // namespace

std::u16string Utf8ToWide(std::string_view utf8)
{
    utf8 = UpToNul(utf8);
    // Sized for the worst case because the codec does no bounds check of its own, then shrunk to
    // what was written.
    std::u16string wide(MaxUtf16UnitsForUtf8(utf8.size()), u'\0');
    wide.resize(ConvertUtf8ToUtf16(utf8.data(), utf8.size(), wide.data()));
    return wide;
}

std::u16string AnsiToWide(std::string_view ansi) { return Utf8ToWide(ansi); }

std::string WideToUtf8(std::u16string_view wide)
{
    wide = UpToNul(wide);
    std::string utf8(MaxUtf8BytesForUtf16(wide.size()), '\0');
    utf8.resize(ConvertUtf16ToUtf8(wide.data(), wide.size(), utf8.data()));
    return utf8;
}

std::string WideToAnsi(std::u16string_view wide) { return WideToUtf8(wide); }

std::string Utf8ToAnsi(std::string_view utf8) { return WideToAnsi(Utf8ToWide(utf8)); }

void AssignFromAnsi(std::u16string& wide, std::string_view ansi) { wide = AnsiToWide(ansi); }

std::string ToUtf8(std::u16string_view wide) { return WideToUtf8(wide); }

std::string ToUtf8(const zj::fs::CPath& path) { return WideToUtf8(path.GetText()); }

size_t Utf8ToUtf32(const char* utf8, char32_t* out, size_t capacity)
{
    if (capacity == 0)
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
    size_t written = 0;
    size_t in = 0;
    // The + 1 keeps one slot free for the terminator.
    while (written + 1 < capacity && bytes[in] != 0) {
        const unsigned char lead = bytes[in++];
        const size_t continuations = TableContinuationCount(lead);
        char32_t codePoint = TableLeadBits(lead, continuations);
        size_t taken = 0;
        while (taken < continuations && bytes[in] != 0) {
            // E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
            codePoint = (codePoint << 6) | (bytes[in++] & 0x3F);
            ++taken;
        }
        // Leaves before the write, so a half-read code point is not stored.
        if (taken < continuations)
            break; // the text ended inside the sequence
        out[written++] = codePoint;
    }
    out[written] = 0;
    return written;
}

} // namespace zj::core
