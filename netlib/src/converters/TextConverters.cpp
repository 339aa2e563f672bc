/*
 * Turns bytes into base64 text and lists into comma-separated text, with one template behind both
 * list overloads.
 */
#include "netlib/src/converters/TextConverters.h"

#include "netlib/src/Encoding.h"

#include <sstream>

namespace netlib {

namespace {

template <class Container>
std::string Join(const Container& values)
{
    std::ostringstream text;
    // Empty for the first element only, so no comma leads or trails: 7 and 42 give "7,42".
    const char* separator = "";
    for (const auto& value : values) {
        text << separator << value;
        separator = ",";
    }
    return text.str();
}

} // namespace

std::string ToBase64String(const NetworkData& data)
{
    return NetworkData::ToString(ToBase64(data));
}

namespace converters {

std::string JoinWithCommas(const std::deque<uint64_t>& values)
{
    return Join(values);
}

std::string JoinWithCommas(const std::list<std::string>& values)
{
    return Join(values);
}

} // namespace converters

} // namespace netlib
