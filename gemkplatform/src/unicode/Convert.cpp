/*
 * Converts between ANSI, UTF-8 and UTF-16 through the utf transcoders, treating ANSI as UTF-8. The
 * ANSI-to-UTF-8 pair goes by way of UTF-16, which also replaces ill-formed bytes.
 */
#include "gemkplatform/src/unicode/Convert.h"

#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/unicode/Utf.h"

#include <utility>

namespace gemk::unicode {

namespace {

// The converted length with its terminator, or 0 on failure (a null source or a result
// that is too long).
int ToWide(const char* source, std::u16string& converted)
{
    if (source == nullptr || !utf::Utf8ToUtf16(source, converted, kMaxConvertedLength))
        return 0;
    // Counting the terminator makes empty text return 1, so 0 is left to mean failure.
    return static_cast<int>(converted.size() + 1);
}

int FromWide(const char16_t* source, std::string& converted)
{
    if (source == nullptr || !utf::Utf16ToUtf8(source, converted, kMaxConvertedLength))
        return 0;
    return static_cast<int>(converted.size() + 1);
}

} // namespace

void Utf8ToWString(const char* source, std::u16string& result)
{
    std::u16string converted;
    const int res = ToWide(source, converted);
    GEMK_CHECK_GT(res, 0, "MultiByteToWideChar return must be greater than 0");
    // Partial output of a failed conversion is dropped. `result` changes only here, so `source`
    // may point into it.
    result = res > 0 ? std::move(converted) : std::u16string();
}

void WStringToUtf8(const char16_t* source, std::string& result)
{
    std::string converted;
    const int res = FromWide(source, converted);
    GEMK_CHECK_GT(res, 0, "WideCharToMultiByte return must be greater than 0");
    result = res > 0 ? std::move(converted) : std::string();
}

void AnsiToWString(const char* source, std::u16string& result)
{
    Utf8ToWString(source, result);
}

void WStringToAnsi(const char16_t* source, std::string& result)
{
    WStringToUtf8(source, result);
}

void AnsiToUtf8(const char* source, std::string& result)
{
    std::u16string wide;
    AnsiToWString(source, wide);
    // The length limit applies to each step: 30,000 characters of three bytes fit as UTF-16 but
    // fail here at 90,000 bytes. If the first step failed, `wide` is empty and so is the result.
    WStringToUtf8(wide.c_str(), result);
}

void Utf8ToAnsi(const char* source, std::string& result)
{
    std::u16string wide;
    Utf8ToWString(source, wide);
    WStringToAnsi(wide.c_str(), result);
}

} // namespace gemk::unicode
