/*
 * Turns attribute text into numbers in two styles. The Parse functions accept or reject the whole
 * text, while the Scan functions read as many numbers as they can and fill the rest with 0. Both
 * float functions share ScanFloat, which moves a position forward through the text only when it
 * succeeds.
 */
#include "qe/AttributeNumbers.h"

#include <charconv>

namespace qe::dump {

namespace {

// A fixed set of characters instead of std::isspace, whose answer depends on the locale.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

size_t SkipSpaces(std::string_view text, size_t at)
{
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    return at;
}

// One "%f" conversion from at; false when no number starts there.
bool ScanFloat(std::string_view text, size_t* at, float* out)
{
    // Works on a local position, so a failed conversion leaves both at and out as they were.
    size_t from = SkipSpaces(text, *at);
    bool negative = false;
    if (from < text.size() && (text[from] == '+' || text[from] == '-')) {
        negative = text[from] == '-';
        ++from;
    }
    // from_chars takes no sign of its own before "inf"/"nan" or digits, and never a "+".
    if (from < text.size() && (text[from] == '+' || text[from] == '-'))
        return false;
    float value = 0;
    // Out of range still consumes the number (the value stays 0).
    const auto [end, error] = std::from_chars(text.data() + from, text.data() + text.size(), value);
    // The error code is not needed: from_chars returns its start pointer when nothing matched,
    // which the next check catches.
    static_cast<void>(error);
    if (end == text.data() + from)
        return false;
    *out = negative ? -value : value;
    *at = static_cast<size_t>(end - text.data());
    return true;
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than any base used here, so a character that is no digit ends the digit loop.
    return 99;
}

// One "%i" conversion from at; false when no number starts there. Values wrap to 32 bits.
bool ScanInteger(std::string_view text, size_t* at, int32_t* out)
{
    size_t from = SkipSpaces(text, *at);
    bool negative = false;
    if (from < text.size() && (text[from] == '+' || text[from] == '-')) {
        negative = text[from] == '-';
        ++from;
    }
    int base = 10;
    if (from < text.size() && text[from] == '0') {
        base = 8;
        // The prefix counts only with a hexadecimal digit behind it: "0x1F" reads 31, but "0x"
        // alone reads the octal 0 and stops before the x.
        const bool prefixed = from + 2 < text.size() && (text[from + 1] == 'x' || text[from + 1] == 'X');
        if (prefixed && DigitValue(text[from + 2]) < 16) {
            base = 16;
            from += 2;
        }
    }
    uint32_t value = 0;
    size_t digits = from;
    // The leading 0 of an octal number is still read as a digit, so a plain "0" succeeds. "010"
    // gives 8, and "08" gives 0 and leaves the 8 for the next conversion.
    while (digits < text.size() && DigitValue(text[digits]) < base) {
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(DigitValue(text[digits]));
        ++digits;
    }
    if (digits == from)
        return false;
    *out = static_cast<int32_t>(negative ? 0u - value : value);
    *at = digits;
    return true;
}

} // namespace

bool ParseDecimal32(std::string_view text, uint32_t* out)
{
    if (text.empty()) {
        *out = 0;
        return true;
    }
    size_t at = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        ++at;
    }
    // A sign without digits is rejected, unlike the empty text.
    if (at == text.size())
        return false;
    uint64_t value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(text[at] - '0');
        // Checked after each digit, so the 64-bit value cannot overflow before the limit is
        // noticed.
        if (value > 0xFFFFFFFFull)
            return false;
    }
    // "-1" and "4294967295" both store 0xFFFFFFFF; the lowest accepted value is "-2147483648".
    if (negative && value > 0x80000000ull)
        return false;
    *out = static_cast<uint32_t>(negative ? 0 - value : value);
    return true;
}

bool ParseFloat(std::string_view text, float* out)
{
    size_t at = 0;
    float value = 0;
    // Text of nothing but spaces counts as empty here.
    if (SkipSpaces(text, 0) == text.size()) {
        *out = 0;
        return true;
    }
    if (!ScanFloat(text, &at, &value) || SkipSpaces(text, at) != text.size())
        return false;
    *out = value;
    return true;
}

void ScanFloats(std::string_view text, float* out, size_t count)
{
    // Scanning ends at the first failure, so "1 x 3" with a count of 3 gives 1, 0, 0: the 3 is not
    // reached.
    size_t at = 0;
    size_t i = 0;
    for (; i < count && ScanFloat(text, &at, &out[i]); ++i) {
    }
    for (; i < count; ++i)
        out[i] = 0;
}

void ScanIntegers(std::string_view text, int32_t* out, size_t count)
{
    size_t at = 0;
    size_t i = 0;
    for (; i < count && ScanInteger(text, &at, &out[i]); ++i) {
    }
    for (; i < count; ++i)
        out[i] = 0;
}

} // namespace qe::dump
