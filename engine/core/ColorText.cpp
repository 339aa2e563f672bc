#include "engine/core/ColorText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace zj::graphics {
namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Up to four "%hi" conversions after the "#"; the values not read stay as they are.
void ReadShorts(const std::string& text, int16_t* values)
{
    const char* at = text.c_str() + 1;
    for (int count = 0; count < 4; ++count) {
        char* end = nullptr;
        const long value = std::strtol(at, &end, 0);
        if (end == at)
            break;
        values[count] = static_cast<int16_t>(static_cast<uint16_t>(value)); // "%hi" keeps the low 16 bits
        at = end;
    }
}

// strtoul as it behaves with a 32-bit unsigned long: a negative number wraps, too large saturates.
uint32_t ReadUnsigned32(const std::string& text)
{
    const char* at = text.c_str();
    while (IsSpace(*at))
        ++at;
    bool negative = false;
    if (*at == '+' || *at == '-')
        negative = *at++ == '-';
    if (*at < '0' || *at > '9')
        return 0;
    errno = 0;
    const unsigned long long magnitude = std::strtoull(at, nullptr, 10);
    if (errno == ERANGE || magnitude > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    const auto value = static_cast<uint32_t>(magnitude);
    return negative ? static_cast<uint32_t>(0u - value) : value;
}

} // namespace

CColor CreateColorFromString(std::string_view view)
{
    if (view.empty())
        return CColor(0);
    const std::string text(view); // the C conversions need the terminator
    if (text[0] != '#')
        return CColor(ReadUnsigned32(text));
    int16_t components[4] = {255, 255, 255, 255};
    ReadShorts(text, components);
    CColor color(0xFFFFFFFFu);
    color.a = components[0];
    color.r = components[1];
    color.g = components[2];
    color.b = components[3];
    return color;
}

void FillColors(CColor* first, CColor* last, uint32_t argb)
{
    std::fill(first, last, CColor(argb));
}

} // namespace zj::graphics
