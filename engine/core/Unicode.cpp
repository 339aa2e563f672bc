/*
 * Decodes and encodes single code points in UTF-8 and UTF-16, and builds the buffer conversions
 * and cut points on top of that. The conversions loop over the input, copy ASCII directly and send
 * the rest through a decode and encode pair. The decoders report at least one unit consumed even
 * for bad input, which is what makes these loops end. Output buffers are not bounds checked;
 * callers size them with the worst-case functions of the header.
 */
#include "engine/core/Unicode.h"

#include <cstdint>
#include <cstring>

namespace zj::core {

namespace {

// The top bit of each of eight bytes; it is clear in ASCII, so one test covers a whole block.
constexpr uint64_t kHighBits = 0x8080808080808080ull;

bool IsContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }
bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Copies a run of ASCII bytes eight at a time; returns the bytes copied.
size_t CopyAsciiRun(const char* text, size_t size, char16_t* out)
{
    size_t done = 0;
    // Only full blocks are copied; a tail of up to 7 bytes, or a block with any non-ASCII byte, is
    // left to the caller.
    while (done + 8 <= size) {
        uint64_t word;
        // memcpy allows a load from any alignment.
        std::memcpy(&word, text + done, 8);
        if (word & kHighBits)
            break;
        for (size_t i = 0; i < 8; ++i)
            out[done + i] = static_cast<char16_t>(text[done + i]);
        done += 8;
    }
    return done;
}

} // namespace

char32_t DecodeUtf8(const char* text, size_t size, size_t* consumed)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const unsigned lead = bytes[0];
    if (lead < 0x80) {
        *consumed = 1;
        return lead;
    }
    // Allowed range of the second byte; it excludes overlong forms, surrogates and
    // values above U+10FFFF, as the Unicode well-formedness table requires.
    unsigned low = 0x80;
    unsigned high = 0xBF;
    size_t length = 0;
    char32_t codePoint = 0;
    // C0 and C1 could only start overlong forms of values below 0x80, so they fall through to the
    // replacement.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        // Without these limits E0 80 80 would decode to 0 and ED A0 80 to the surrogate D800.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        // F0 with a second byte below 90 would give a value under 0x10000, and F4 90 would start
        // at 0x110000.
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        *consumed = 1;
        return kReplacementCharacter;
    }
    for (size_t i = 1; i < length; ++i) {
        // For E2 82 41 the check fails at i = 2, so two bytes become one replacement and 41 is
        // decoded next as a letter. Input that ends early takes the same path.
        if (i >= size || bytes[i] < low || bytes[i] > high) {
            *consumed = i; // the maximal subpart becomes one replacement
            return kReplacementCharacter;
        }
        codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
        // The narrowed range holds for the second byte only.
        low = 0x80;
        high = 0xBF;
    }
    *consumed = length;
    return codePoint;
}

char32_t DecodeUtf16(const char16_t* text, size_t size, size_t* consumed)
{
    const char32_t unit = text[0];
    *consumed = 1;
    if (!IsHighSurrogate(unit) && !IsLowSurrogate(unit))
        return unit;
    if (IsHighSurrogate(unit) && size > 1 && IsLowSurrogate(text[1])) {
        *consumed = 2;
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return 0x10000 + ((unit - 0xD800) << 10) + (text[1] - 0xDC00);
    }
    // Only the lone surrogate is consumed, so the unit after it is decoded on its own.
    return kReplacementCharacter;
}

size_t EncodeUtf8(char32_t codePoint, char* out)
{
    // Replaced before the length is chosen, so a bad value takes the three bytes of U+FFFD.
    if (codePoint > kMaxCodePoint || IsHighSurrogate(codePoint) || IsLowSurrogate(codePoint))
        codePoint = kReplacementCharacter;
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        // U+20AC splits into 2, 2 and 0x2C, giving E2 82 AC.
        out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 4;
}

size_t EncodeUtf16(char32_t codePoint, char16_t* out)
{
    if (codePoint > kMaxCodePoint || IsHighSurrogate(codePoint) || IsLowSurrogate(codePoint))
        codePoint = kReplacementCharacter;
    if (codePoint < 0x10000) {
        out[0] = static_cast<char16_t>(codePoint);
        return 1;
    }
    // 0x1F600 becomes 0xF600, whose upper ten bits give D83D and lower ten DE00.
    codePoint -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (codePoint >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    return 2;
}

// No sequence yields more units than it has bytes: four bytes make two units, and a replacement
// makes one. One unit of output per input byte is therefore enough.
size_t ConvertUtf8ToUtf16(const char* text, size_t size, char16_t* out)
{
    size_t in = 0;
    size_t written = 0;
    while (in < size) {
        const size_t ascii = CopyAsciiRun(text + in, size - in, out + written);
        in += ascii;
        written += ascii;
        if (in >= size)
            break;
        const auto byte = static_cast<unsigned char>(text[in]);
        // ASCII can still turn up here, in a short tail or ahead of a non-ASCII byte in the same
        // block.
        if (byte < 0x80) {
            out[written++] = byte;
            ++in;
            continue;
        }
        size_t consumed = 0;
        const char32_t codePoint = DecodeUtf8(text + in, size - in, &consumed);
        in += consumed;
        written += EncodeUtf16(codePoint, out + written);
    }
    return written;
}

// Three bytes per unit suffice: a single unit needs at most three, and a surrogate pair needs four
// for its two units.
size_t ConvertUtf16ToUtf8(const char16_t* text, size_t size, char* out)
{
    size_t in = 0;
    size_t written = 0;
    while (in < size) {
        if (text[in] < 0x80) {
            out[written++] = static_cast<char>(text[in++]);
            continue;
        }
        size_t consumed = 0;
        const char32_t codePoint = DecodeUtf16(text + in, size - in, &consumed);
        in += consumed;
        written += EncodeUtf8(codePoint, out + written);
    }
    return written;
}

size_t Utf8CutPoint(const char* text, size_t size, size_t limit)
{
    // Must come first, as bytes[limit] is read below.
    if (limit >= size)
        return size;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (!IsContinuationByte(bytes[limit]))
        return limit;
    // Only a lead byte at most three bytes back can start a sequence that reaches limit.
    for (size_t back = 1; back <= 3 && back <= limit; ++back) {
        const size_t start = limit - back;
        if (IsContinuationByte(bytes[start]))
            continue;
        size_t consumed = 0;
        DecodeUtf8(text + start, size - start, &consumed);
        // For 61 E2 82 AC and limit 2, the lead at 1 consumes 3 and reaches 4, so the cut moves
        // back to 1. If the sequence ends at or before limit, the byte there is a stray and the
        // cut can stay.
        return start + consumed > limit ? start : limit;
    }
    // No lead byte was found within reach, so the continuation byte at limit belongs to no
    // sequence.
    return limit;
}

size_t Utf16CutPoint(const char16_t* text, size_t size, size_t limit)
{
    if (limit >= size)
        return size;
    // A lone surrogate on either side is no pair, so the cut stays at limit.
    if (limit > 0 && IsHighSurrogate(text[limit - 1]) && IsLowSurrogate(text[limit]))
        return limit - 1;
    return limit;
}

} // namespace zj::core
