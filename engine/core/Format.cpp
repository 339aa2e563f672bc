/*
 * Formats UTF-16 text without ever writing past the buffer. FormatWideV copies plain characters
 * and, at each "%", fills a CConversionSpec from the flags, width, precision and length in that
 * fixed order, then lets Convert take the argument and print it. Numbers are turned into ASCII
 * digits first and padded through PutPadded, while strings, characters, infinities and NaN go
 * through PutText. All output ends in one CWideSink, which drops what does not fit and ends the
 * main loop once something was dropped. Two small helpers at the end turn single numbers into
 * std::string.
 */
#include "engine/core/Format.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace zj::core {

namespace {

// Keeps the scaled fraction in PutFloat below 10^9, so its digits fit the 16-character array
// there.
constexpr int kMaxFloatPrecision = 9;
constexpr int kDefaultFloatPrecision = 6;

// The output buffer: takes characters until it is full, then drops the rest.
class CWideSink {
public:
    // One element is held back for the terminator. size must be at least 1, since size - 1 would
    // wrap at 0; FormatWideV returns early for that case.
    CWideSink(char16_t* buffer, size_t size) : m_buffer(buffer), m_limit(size - 1) {}

    void Put(char16_t c)
    {
        if (m_count < m_limit)
            m_buffer[m_count++] = c;
        else
            m_truncated = true;
    }

    void Repeat(char16_t c, long long count)
    {
        // A zero or negative count writes nothing, so callers can pass padding unchecked when the
        // body is wider than the field. Stopping at truncation keeps a width of two billion from
        // looping on after the buffer is full.
        for (long long i = 0; i < count && !m_truncated; ++i)
            Put(c);
    }

    void PutAscii(const char* text, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            Put(static_cast<char16_t>(text[i]));
    }

    // True only once a character has been dropped, not when the text exactly fills the buffer, so
    // an exact fit is not treated as a cut in Finish.
    bool IsFull() const { return m_truncated; }

    // Terminates the text; a pair whose second half was cut off loses its first half too.
    size_t Finish()
    {
        if (m_truncated && m_count > 0 && m_buffer[m_count - 1] >= 0xD800 && m_buffer[m_count - 1] <= 0xDBFF)
            --m_count;
        m_buffer[m_count] = 0;
        return m_count;
    }

private:
    char16_t* m_buffer;
    size_t m_limit;
    size_t m_count = 0;
    bool m_truncated = false;
};

// A precision of -1 means none was given, which differs from 0: "%f" prints six decimals, "%.0f"
// none.
struct CConversionSpec {
    bool leftJustify = false;
    bool plusSign = false;
    bool spaceSign = false;
    bool zeroPad = false;
    bool half = false;
    long long width = 0;
    long long precision = -1;
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Leaves format at the first non-digit and returns 0 when there is no digit, so "%.f" has
// precision 0. The value is capped at INT_MAX, and the multiplication stays well inside long long.
long long ReadNumber(const char16_t*& format)
{
    long long value = 0;
    for (; IsDigit(*format); ++format)
        value = value < INT_MAX ? value * 10 + (*format - u'0') : INT_MAX;
    return value < INT_MAX ? value : INT_MAX;
}

// The digits of value in base, most significant first; returns their count.
size_t ToDigits(uint64_t value, unsigned base, bool upper, char* out)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[64];
    size_t count = 0;
    // The body runs before the test so that 0 still yields one digit.
    do {
        reversed[count++] = digits[value % base];
        value /= base;
    } while (value != 0);
    for (size_t i = 0; i < count; ++i)
        out[i] = reversed[count - 1 - i];
    return count;
}

// Returns 0 for no sign; "+" wins over the space flag.
char SignOf(const CConversionSpec& spec, bool negative)
{
    if (negative)
        return '-';
    if (spec.plusSign)
        return '+';
    return spec.spaceSign ? ' ' : 0;
}

// Writes sign, body and the padding that fills the field: zeros after the sign with
// the "0" flag, otherwise spaces before the sign or, with "-", after the body.
template <typename Body>
void PutPadded(CWideSink& sink, const CConversionSpec& spec, char sign, long long padding, Body body)
{
    // Tested first, so "0" wins over "-": "%-05d" with 42 gives "00042".
    if (spec.zeroPad) {
        if (sign)
            sink.Put(static_cast<char16_t>(sign));
        sink.Repeat(u'0', padding);
        body();
    } else if (spec.leftJustify) {
        if (sign)
            sink.Put(static_cast<char16_t>(sign));
        body();
        sink.Repeat(u' ', padding);
    } else {
        sink.Repeat(u' ', padding);
        if (sign)
            sink.Put(static_cast<char16_t>(sign));
        body();
    }
}

void PutInteger(CWideSink& sink, const CConversionSpec& spec, char sign, uint64_t magnitude, unsigned base,
    bool upper = false)
{
    char digits[64];
    const auto count = static_cast<long long>(ToDigits(magnitude, base, upper, digits));
    const long long shown = spec.precision > count ? spec.precision : count;
    // Precision zeros belong to the number and not to the padding: "%6.4d" with -42 has 2 digits,
    // shows 4 and leaves 6 - 4 - 1 = 1 space, giving " -0042".
    const long long padding = spec.width - shown - (sign ? 1 : 0);
    PutPadded(sink, spec, sign, padding, [&] {
        sink.Repeat(u'0', shown - count);
        sink.PutAscii(digits, static_cast<size_t>(count));
    });
}

void PutSigned(CWideSink& sink, const CConversionSpec& spec, int64_t value, unsigned base)
{
    const bool negative = value < 0;
    // Negating as unsigned also gives the right magnitude for the smallest int64_t, which has no
    // positive counterpart.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    PutInteger(sink, spec, SignOf(spec, negative), magnitude, base);
}

// Text padded to the width; a precision ends the whole field, padding included.
void PutText(CWideSink& sink, const CConversionSpec& spec, const char16_t* text, size_t length)
{
    // Padding is worked out from the full text length and uses up the precision as well: "%5.3s"
    // with "abc" puts 2 spaces and then has room only for "a".
    long long room = spec.precision >= 0 ? spec.precision : LLONG_MAX;
    auto put = [&](char16_t c) {
        if (room-- > 0)
            sink.Put(c);
    };
    const long long padding = spec.width - static_cast<long long>(length);
    if (!spec.leftJustify)
        for (long long i = 0; i < padding && room > 0 && !sink.IsFull(); ++i)
            put(u' ');
    for (size_t i = 0; i < length && room > 0; ++i)
        put(text[i]);
    if (spec.leftJustify)
        for (long long i = 0; i < padding && room > 0 && !sink.IsFull(); ++i)
            put(u' ');
}

void PutString(CWideSink& sink, const CConversionSpec& spec, const char16_t* text)
{
    // The substitute goes through the same width and precision as any other text.
    if (text == nullptr)
        text = u"<NULL>";
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    PutText(sink, spec, text, length);
}

// The decimal digits of an integral double (exact for every magnitude).
size_t IntegralDigits(double value, char* out, size_t room)
{
    // Below 2^64 the cast is exact. Larger values go to snprintf, whose longest result, 309 digits
    // for the largest double, fits the caller's 320 characters.
    if (value < 18446744073709551616.0)
        return ToDigits(static_cast<uint64_t>(value), 10, false, out);
    const int written = std::snprintf(out, room, "%.0f", value);
    return written > 0 ? static_cast<size_t>(written) : 0;
}

void PutFloat(CWideSink& sink, CConversionSpec spec, double value)
{
    if (std::isnan(value)) {
        spec.zeroPad = false;
        // Without this, PutText would take the number of decimals as a text limit and "%.2f" would
        // print "na".
        spec.precision = -1;
        PutText(sink, spec, u"nan", 3);
        return;
    }
    // Negative zero is not below 0 and prints without a sign, while -0.001 with "%.2f" keeps its
    // sign and prints "-0.00".
    const bool negative = value < 0;
    const char sign = SignOf(spec, negative);
    const double magnitude = std::fabs(value);
    if (std::isinf(magnitude)) {
        char16_t text[4];
        size_t length = 0;
        if (sign)
            text[length++] = static_cast<char16_t>(sign);
        for (char16_t c : {u'i', u'n', u'f'})
            text[length++] = c;
        spec.zeroPad = false;
        spec.precision = -1;
        PutText(sink, spec, text, length);
        return;
    }
    const long long precision = spec.precision < 0 ? kDefaultFloatPrecision
        : spec.precision > kMaxFloatPrecision      ? kMaxFloatPrecision
                                                   : spec.precision;
    double integral = std::trunc(magnitude);
    const double scale = std::pow(10.0, static_cast<double>(precision));
    // Halves round up in magnitude. For 1.999 with precision 2 this gives floor(99.9 + 0.5) = 100,
    // which reaches the scale, so the carry below turns it into "2.00".
    double fraction = std::floor((magnitude - integral) * scale + 0.5);
    if (fraction >= scale) { // rounding carried into the integer part
        fraction -= scale;
        integral += 1.0;
    }
    char integerDigits[320];
    const size_t integerCount = IntegralDigits(integral, integerDigits, sizeof(integerDigits));
    char fractionDigits[16];
    const size_t fractionCount = ToDigits(static_cast<uint64_t>(fraction), 10, false, fractionDigits);
    // The point is counted even when precision 0 leaves it out.
    const long long padding =
        spec.width - (sign ? 1 : 0) - static_cast<long long>(integerCount) - precision - 1;
    PutPadded(sink, spec, sign, padding, [&] {
        sink.PutAscii(integerDigits, integerCount);
        if (precision > 0) {
            sink.Put(u'.');
            // Restores the leading zeros lost when the fraction became an integer: 1.05 with
            // precision 2 has the fraction 5 and needs one zero before it.
            sink.Repeat(u'0', precision - static_cast<long long>(fractionCount));
            sink.PutAscii(fractionDigits, fractionCount);
        }
    });
}

void ParseFlags(const char16_t*& format, CConversionSpec& spec)
{
    for (;; ++format) {
        switch (*format) {
        case u'-': spec.leftJustify = true; break;
        case u'+': spec.plusSign = true; break;
        case u' ': spec.spaceSign = true; break;
        case u'#': break;
        case u'0': spec.zeroPad = true; break;
        default: return;
        }
    }
}

void ParseWidthAndPrecision(const char16_t*& format, CConversionSpec& spec, va_list& args)
{
    if (*format == u'*') {
        ++format;
        const long long width = va_arg(args, int);
        if (width < 0)
            spec.leftJustify = true;
        // Held as long long, so negating INT_MIN does not overflow.
        spec.width = width < 0 ? -width : width;
    } else {
        spec.width = ReadNumber(format);
    }
    if (*format != u'.')
        return;
    ++format;
    if (*format == u'*') {
        ++format;
        const int precision = va_arg(args, int);
        spec.precision = precision < 0 ? -1 : precision;
    } else {
        spec.precision = ReadNumber(format);
    }
}

void ParseLength(const char16_t*& format, CConversionSpec& spec)
{
    // "l" and "L" are skipped without effect, so "%ld" still takes an int; a repeated "h" means
    // the same as one.
    for (; *format == u'h' || *format == u'l' || *format == u'L'; ++format) {
        if (*format == u'h')
            spec.half = true;
    }
}

// Formats one conversion letter, taking its argument.
void Convert(CWideSink& sink, const CConversionSpec& spec, char16_t letter, va_list& args)
{
    switch (letter) {
    case u'%':
        sink.Put(u'%');
        break;
    case u'c': {
        const auto c = static_cast<char16_t>(va_arg(args, int) & 0xFFFF);
        PutText(sink, spec, &c, 1);
        break;
    }
    case u'd':
    case u'i': {
        const int value = va_arg(args, int);
        // The cast keeps the low 16 bits with their sign: "%hd" with 65535 prints -1.
        PutSigned(sink, spec, spec.half ? static_cast<int16_t>(value) : value, 10);
        break;
    }
    case u'u':
    case u'o':
    case u'x':
    case u'X': {
        const unsigned value = va_arg(args, unsigned);
        const unsigned base = letter == u'u' ? 10 : letter == u'o' ? 8 : 16;
        // No sign is passed, so "+" and the space flag do nothing for unsigned conversions.
        PutInteger(sink, spec, 0, spec.half ? static_cast<uint16_t>(value) : value, base, letter == u'X');
        break;
    }
    case u'p':
        PutSigned(sink, spec, static_cast<int64_t>(reinterpret_cast<intptr_t>(va_arg(args, void*))), 16);
        break;
    case u's':
        PutString(sink, spec, va_arg(args, const char16_t*));
        break;
    case u'f':
        PutFloat(sink, spec, va_arg(args, double));
        break;
    case u'n':
        // Formats may be translated or outside texts: the pointer is taken, never written.
        (void)va_arg(args, void*);
        break;
    // The double is still consumed, or the next conversion would read the wrong argument.
    case u'e':
    case u'E':
    case u'g':
    case u'G':
        (void)va_arg(args, double);
        break;
    default:
        break;
    }
}

} // namespace

size_t FormatWideV(char16_t* buffer, size_t size, const char16_t* format, va_list args)
{
    if (size == 0)
        return 0;
    CWideSink sink(buffer, size);
    va_list cursor;
    // The copy gives the helpers a real va_list to take by reference, so each argument read
    // advances the position for the next conversion. Where va_list is an array type, the parameter
    // itself is only a pointer and could not be bound that way.
    va_copy(cursor, args);
    while (*format != 0 && !sink.IsFull()) {
        if (*format != u'%') {
            sink.Put(*format++);
            continue;
        }
        ++format;
        CConversionSpec spec;
        ParseFlags(format, spec);
        ParseWidthAndPrecision(format, spec, cursor);
        ParseLength(format, spec);
        const char16_t letter = *format;
        // A format that ends inside a conversion prints nothing for it.
        if (letter == 0)
            break;
        ++format;
        // Neither the "w" nor the character after it consumes an argument.
        if (letter == u'w') {
            if (*format != 0)
                ++format;
            continue;
        }
        Convert(sink, spec, letter, cursor);
    }
    va_end(cursor);
    return sink.Finish();
}

size_t FormatWide(char16_t* buffer, size_t size, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const size_t written = FormatWideV(buffer, size, format, args);
    va_end(args);
    return written;
}

std::string IntToString(int32_t value) { return std::to_string(value); }

std::string FloatToString(float value)
{
    // The test looks at the value and not at the printed digits: 2.0001 has a fraction and gives
    // "2.000".
    const int decimals = value - std::trunc(value) != 0.0f ? 3 : 0;
    char text[64];
    const int written = std::snprintf(text, sizeof(text), "%.*f", decimals, static_cast<double>(value));
    return std::string(text, written > 0 ? static_cast<size_t>(written) : 0);
}

} // namespace zj::core
