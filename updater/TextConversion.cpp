/*
 * Converts text between UTF-8 and UTF-16 and makes it fit for log lines. One strict decoder reads
 * a single sequence and moves the position only on success; the validity check, the escaping and
 * the widening all step through their text with it. One encoder does the reverse for both UTF-16
 * readers. These treat bad input differently: the one for wide strings gives up with an empty
 * result, the one for raw bytes puts in U+FFFD and goes on.
 */
#include "updater/TextConversion.h"

#include <sstream>

namespace updater {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Decodes one UTF-8 sequence at text[*pos]; false for anything but a shortest-form
// encoding of a scalar value.
bool DecodeUtf8(const std::string& text, size_t* pos, uint32_t* codePoint)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(*pos);
    size_t length;
    uint32_t value;
    uint32_t minimum;
    if (lead < 0x80) {
        *codePoint = lead;
        ++*pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1Fu, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0Fu, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07u, minimum = 0x10000;
    } else {
        return false;
    }
    // The lead byte has fixed the length, so a sequence cut off by the end of the text fails
    // before anything past the end is read. Callers pass a position inside the text; otherwise the
    // subtraction would wrap.
    if (text.size() - *pos < length)
        return false;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(*pos + i);
        if ((next & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (next & 0x3Fu);
    }
    // The minimum refuses overlong forms: C0 AF decodes to 0x2F, which is below 0x80. *pos has not
    // moved yet, so after a failure the caller still stands at the start of the bad sequence.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    *codePoint = value;
    *pos += length;
    return true;
}

} // namespace

std::string DefaultFloatText(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

bool IsUtf8Text(const std::string& text)
{
    uint32_t codePoint = 0;
    for (size_t pos = 0; pos < text.size();) {
        if (!DecodeUtf8(text, &pos, &codePoint))
            return false;
    }
    return true;
}

std::string EscapedText(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = pos;
        uint32_t codePoint = 0;
        if (DecodeUtf8(text, &pos, &codePoint) && codePoint >= 0x20 && codePoint != 0x7F) {
            out.append(text, start, pos - start);
            continue;
        }
        // Only the first byte of a bad sequence is escaped and decoding resumes right behind it,
        // so a valid character after a stray byte is kept. The byte 0x1B comes out as "\x1B".
        const auto byte = static_cast<unsigned char>(text[start]);
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
        pos = start + 1;
    }
    return out;
}

void AppendUtf8(std::string* out, uint32_t codePoint)
{
    // This must come before the length is chosen: the three-byte branch would otherwise encode a
    // surrogate, which is not valid UTF-8.
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        codePoint = kReplacement;
    if (codePoint < 0x80) {
        *out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        *out += static_cast<char>(0xC0 | (codePoint >> 6));
        *out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out += static_cast<char>(0xE0 | (codePoint >> 12));
        *out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (codePoint >> 18));
        *out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::u16string AcpTextToWide(const std::string& text)
{
    std::u16string wide;
    wide.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        uint32_t codePoint = 0;
        if (!DecodeUtf8(text, &pos, &codePoint))
            return std::u16string();
        if (codePoint < 0x10000) {
            wide += static_cast<char16_t>(codePoint);
        } else {
            // U+1F600 leaves 0xF600 here: its upper bits, 0x3D, give D83D, and its lower ten,
            // 0x200, give DE00.
            codePoint -= 0x10000;
            wide += static_cast<char16_t>(0xD800 + (codePoint >> 10));
            wide += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
        }
    }
    return wide;
}

std::string WideTextToAcp(const std::u16string& text)
{
    std::string narrow;
    narrow.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t unit = text[i];
        if (IsHighSurrogate(unit)) {
            if (i + 1 >= text.size() || !IsLowSurrogate(text[i + 1]))
                return std::string();
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The increment consumes the
            // low half, so that the loop does not meet it again as an unpaired one.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00u);
        } else if (IsLowSurrogate(unit)) {
            return std::string();
        }
        AppendUtf8(&narrow, unit);
    }
    return narrow;
}

std::string Utf16LeToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    const auto unitAt = [&](size_t i) {
        // The detour through unsigned char matters where char is signed: a byte such as 0xE9 would
        // be sign-extended and spoil the upper bits of the unit.
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i]))
               | (static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8);
    };
    size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const uint32_t unit = unitAt(i);
        if (IsHighSurrogate(unit) && i + 3 < bytes.size() && IsLowSurrogate(unitAt(i + 2))) {
            AppendUtf8(&out, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00));
            i += 2;
        } else {
            AppendUtf8(&out, unit); // a lone surrogate becomes U+FFFD there
        }
    }
    if (i < bytes.size())
        AppendUtf8(&out, kReplacement);
    return out;
}

} // namespace updater
