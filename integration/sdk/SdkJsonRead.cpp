/*
 * Looks up a member of a JSON value and converts it to text or a 32-bit integer, with a fallback
 * where the type does not fit. The readers go through Member, which yields a null value instead of
 * failing, so a read from a missing parent falls through to the empty result. Both integer readers
 * share one template that works by way of a double.
 */
#include "integration/sdk/SdkJsonRead.h"

#include <json/writer.h>

#include <cmath>
#include <limits>

namespace orvane::json {

namespace {

// The number as a real, or false when the value is no number.
bool NumberOf(const Json::Value& value, double* number)
{
    if (value.isBool()) {
        *number = value.asBool() ? 1.0 : 0.0;
        return true;
    }
    if (!value.isNumeric())
        return false;
    if (value.isUInt64())
        *number = static_cast<double>(value.asUInt64());
    else if (value.isInt64())
        *number = static_cast<double>(value.asInt64());
    else
        *number = value.asDouble();
    return true;
}

template <typename Integer>
Integer ReadInteger(const Json::Value& object, const char* member)
{
    double number = 0;
    if (!NumberOf(Member(object, member), &number))
        return 0;
    // Cutting the fraction first lets -0.7 read as 0 and 4294967295.9 still fit the unsigned form,
    // while 4294967296 is refused. A double holds every 32-bit limit exactly, so the comparison is
    // precise.
    const double truncated = std::trunc(number);
    if (truncated < static_cast<double>(std::numeric_limits<Integer>::min())
        || truncated > static_cast<double>(std::numeric_limits<Integer>::max()))
        return 0;
    return static_cast<Integer>(truncated);
}

} // namespace

const Json::Value& Member(const Json::Value& object, const char* member)
{
    // Static because a reference to it is returned; a found member's reference instead lives only
    // as long as the object does.
    static const Json::Value kNull;
    if (!object.isObject())
        return kNull;
    const Json::Value* found = object.find(member, member + std::char_traits<char>::length(member));
    return found != nullptr ? *found : kNull;
}

std::string ReadText(const Json::Value& object, const char* member)
{
    const Json::Value& value = Member(object, member);
    switch (value.type()) {
    case Json::stringValue:
        return value.asString();
    case Json::booleanValue:
        return value.asBool() ? "true" : "false";
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue: {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        return Json::writeString(builder, value);
    }
    default:
        return std::string();
    }
}

int32_t ReadInt(const Json::Value& object, const char* member)
{
    return ReadInteger<int32_t>(object, member);
}

uint32_t ReadUInt(const Json::Value& object, const char* member)
{
    return ReadInteger<uint32_t>(object, member);
}

} // namespace orvane::json
