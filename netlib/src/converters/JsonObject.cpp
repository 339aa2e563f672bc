/*
 * Reads and writes JSON held as jsoncpp's Json::Value, giving a default for whatever does not fit.
 * A read goes from JsonObject::GetValue or JsonArray's operator>> into a ConvertFromJsonValue
 * specialisation, which reports a wrong type and then tests it again to choose between value and
 * default. Either wrapper may hold a value of another type than its name says, so methods that
 * need an array or object test m_Value first. Bytes travel as base64 text in a one-element array,
 * written by SetValue and undone by the NetworkData conversion.
 */
#include "netlib/src/converters/JsonObject.h"

#include "gemkplatform/src/common/Log.h"
#include "netlib/src/Encoding.h"
#include "netlib/src/converters/TextConverters.h"

#include <json/reader.h>
#include <json/writer.h>

#include <climits>
#include <exception>

// jsoncpp 1.9.5 throws on member lookups of a value that is not an object, on element
// lookups of one that is not an array, on conversions out of range and from the reader
// past its nesting limit. Everything here checks first, so that no exception leaves.
namespace netlib::converters {

namespace {

using gemk::log::Param;

// 2^64, the first value past the unsigned 64-bit range.
constexpr double kUInt64End = 18446744073709551616.0;

int32_t TypeNumber(const Json::Value& value)
{
    return static_cast<int32_t>(value.type());
}

// jsoncpp turns a null value into an object on the first member write, so null counts as writable.
bool IsObjectOrNull(const Json::Value& value)
{
    return value.isObject() || value.isNull();
}

} // namespace

template <>
int ConvertFromJsonValue<int>(const Json::Value& _value)
{
    GEMK_CHECK(_value.isNumeric(), "Requested value is not Numeric type")
        .AddParam(Param("_value.type()", TypeNumber(_value)));
    // isInt also accepts a real without a fraction: 2.0 returns here as 2, while 2.7 goes on to
    // the cast below. An integer out of range, such as 3000000000, matches neither branch and
    // gives 0.
    if (_value.isInt())
        return _value.asInt();
    // A real in range is cut towards zero, as jsoncpp does.
    if (_value.type() == Json::realValue) {
        const double real = _value.asDouble();
        if (real >= INT_MIN && real <= INT_MAX)
            return static_cast<int>(real);
    }
    return 0;
}

template <>
double ConvertFromJsonValue<double>(const Json::Value& _value)
{
    GEMK_CHECK(_value.isNumeric(), "Requested value is not Numeric type")
        .AddParam(Param("_value.type()", TypeNumber(_value)));
    return _value.isNumeric() ? _value.asDouble() : 0.0;
}

template <>
uint64_t ConvertFromJsonValue<uint64_t>(const Json::Value& _value)
{
    GEMK_CHECK(_value.isNumeric(), "Requested value is not Numeric type")
        .AddParam(Param("_value.type()", TypeNumber(_value)));
    if (_value.isUInt64())
        return _value.asUInt64();
    if (_value.type() == Json::realValue) {
        const double real = _value.asDouble();
        // Strictly below, because 2^64 - 1 has no exact double and casting 2^64 itself would be
        // undefined. -0.5 fails the lower bound and gives 0.
        if (real >= 0.0 && real < kUInt64End)
            return static_cast<uint64_t>(real);
    }
    return 0;
}

template <>
std::string ConvertFromJsonValue<std::string>(const Json::Value& _value)
{
    GEMK_CHECK(_value.isString(), "Requested value is not String type")
        .AddParam(Param("_value.type()", TypeNumber(_value)));
    // asString would turn a number or boolean into text; with this test 5 gives "" and not "5".
    return _value.isString() ? _value.asString() : std::string();
}

template <>
JsonArray ConvertFromJsonValue<JsonArray>(const Json::Value& _value)
{
    GEMK_CHECK(_value.isArray(), "Requested value is not Array type")
        .AddParam(Param("_value.type()", TypeNumber(_value)));
    return _value.isArray() ? JsonArray(_value) : JsonArray();
}

template <>
JsonObject ConvertFromJsonValue<JsonObject>(const Json::Value& _value)
{
    GEMK_CHECK(_value.isObject(), "Requested value is not Object type")
        .AddParam(Param("_value.type()", TypeNumber(_value)));
    return _value.isObject() ? JsonObject(_value) : JsonObject();
}

template <>
NetworkData ConvertFromJsonValue<NetworkData>(const Json::Value& _value)
{
    GEMK_CHECK(_value.isArray(), "Requested value is not Array type")
        .AddParam(Param("_value.type()", TypeNumber(_value)));
    if (!_value.isArray())
        return NetworkData();
    std::string text;
    // Only the first element counts. An empty array, or a first element that is not a string, is
    // reported by this read and leaves the text empty.
    JsonArray(_value) >> text;
    if (text.empty())
        return NetworkData();
    return FromBase64(NetworkData(text.data(), static_cast<uint32_t>(text.size())));
}

JsonArray::JsonArray() : m_Value(Json::arrayValue) {}

JsonArray::JsonArray(const Json::Value& _value) : m_Value(_value)
{
    GEMK_CHECK_EQ(_value.type(), Json::arrayValue, "Copy-constructing JsonArray with non Array type")
        .AddParam(Param("_value.type()", TypeNumber(_value)));
}

bool JsonArray::HasNext() const
{
    // The type test comes first because size() of an object counts its members.
    return m_Value.isArray() && m_CurrentOutIndex < m_Value.size();
}

// Moves on even when the element had the wrong type, so a loop on HasNext ends: over ["a", 5] two
// string reads give "a" and then a reported "". Nothing sets the position back; a second pass
// needs a new JsonArray over GetJsonValue().
template <class T>
const JsonArray& JsonArray::ReadNext(T& target) const
{
    const bool hasMore = HasNext();
    GEMK_CHECK(hasMore == true, "JsonArray does not have any more elements");
    if (!hasMore)
        return *this;
    GEMK_CHECK(m_CurrentOutIndex < m_Value.size(), "JsonArray does not have any more elements");
    target = ConvertFromJsonValue<T>(m_Value[m_CurrentOutIndex]);
    ++m_CurrentOutIndex;
    return *this;
}

const JsonArray& JsonArray::operator>>(std::string& target) const
{
    return ReadNext(target);
}

const JsonArray& JsonArray::operator>>(JsonObject& target) const
{
    return ReadNext(target);
}

void JsonArray::Append(const Json::Value& value)
{
    GEMK_CHECK(m_Value.isArray() || m_Value.isNull(), "Appending to JsonArray of non Array type")
        .AddParam(Param("m_Value.type()", TypeNumber(m_Value)));
    if (m_Value.isArray() || m_Value.isNull())
        m_Value.append(value);
}

JsonObject::JsonObject() : m_Value(Json::objectValue) {}

JsonObject::JsonObject(const Json::Value& _value) : m_Value(_value)
{
    GEMK_CHECK_EQ(_value.type(), Json::objectValue, "Copy-constructing JsonObject with non Object type")
        .AddParam(Param("_value.type()", TypeNumber(_value)));
}

JsonObject::JsonObject(const NetworkData& text) : m_Value(Json::objectValue)
{
    static const char kNoText[] = "";
    const char* begin = text.data ? reinterpret_cast<const char*>(text.data.get()) : kNoText;
    bool parsingResult = false;
    try {
        Json::Reader reader(Json::Features::strictMode());
        // An array at the root parses too, so m_Value need not be an object afterwards: for "[1]"
        // no error is logged, yet HasValue is false for every key.
        parsingResult = reader.parse(begin, begin + text.size, m_Value, false);
    } catch (const std::exception&) {
        parsingResult = false;
    }
    GEMK_LOG_ERROR_IF(!parsingResult)
        .Message("JsonObject parsed from NetworkData:")
        .AddParam(Param("parsingResult", parsingResult));
}

const Json::Value& JsonObject::Member(const char* _key) const
{
    // find takes the key as begin and end pointers and throws on a value that is neither object
    // nor null. The reference returned points into m_Value or at jsoncpp's shared null, so it must
    // not be kept across a write.
    const Json::Value* member = m_Value.isObject() ? m_Value.find(_key, _key + std::char_traits<char>::length(_key)) : nullptr;
    return member ? *member : Json::Value::nullSingleton();
}

template <class T>
T JsonObject::GetValue(const char* _key) const
{
    // An absent key is reported here and again by the conversion, which sees a null value and
    // returns the default.
    GEMK_CHECK(HasValue(_key), "JsonObject does not have key:") << _key;
    return ConvertFromJsonValue<T>(Member(_key));
}

// The template's body is not in the header, so another type for GetValue needs a line here and its
// own conversion.
template int JsonObject::GetValue<int>(const char*) const;
template double JsonObject::GetValue<double>(const char*) const;
template uint64_t JsonObject::GetValue<uint64_t>(const char*) const;
template std::string JsonObject::GetValue<std::string>(const char*) const;
template JsonArray JsonObject::GetValue<JsonArray>(const char*) const;
template JsonObject JsonObject::GetValue<JsonObject>(const char*) const;
template NetworkData JsonObject::GetValue<NetworkData>(const char*) const;

bool JsonObject::HasValue(const char* _key) const
{
    // A key whose value is null counts as present: for {"a":null} this is true and GetValueType
    // gives kNullValue.
    return m_Value.isObject() && m_Value.isMember(_key);
}

int32_t JsonObject::GetValueType(const char* _key) const
{
    if (!HasValue(_key))
        return kAbsentValue;
    const int32_t type = TypeNumber(Member(_key));
    // The shift by one keeps 0 free for an absent key: jsoncpp's stringValue, 4, becomes
    // kStringValue, 5.
    return type >= Json::nullValue && type <= Json::objectValue ? type + 1 : kAbsentValue;
}

std::vector<std::string> JsonObject::GetKeys() const
{
    return m_Value.isObject() ? m_Value.getMemberNames() : std::vector<std::string>();
}

bool JsonObject::IsEmpty() const
{
    return m_Value.empty();
}

void JsonObject::SetValue(const char* _key, const Json::Value& value)
{
    GEMK_CHECK(IsObjectOrNull(m_Value), "Setting a value in JsonObject of non Object type")
        .AddParam(Param("m_Value.type()", TypeNumber(m_Value)));
    if (IsObjectOrNull(m_Value))
        m_Value[_key] = value;
}

void JsonObject::SetValue(const char* _key, const NetworkData& data)
{
    Json::Value array(Json::arrayValue);
    array.append(ToBase64String(data));
    SetValue(_key, array);
}

Json::Value& JsonObject::operator[](const char* _key)
{
    GEMK_CHECK(IsObjectOrNull(m_Value), "Writing a member of JsonObject of non Object type")
        .AddParam(Param("m_Value.type()", TypeNumber(m_Value)));
    if (IsObjectOrNull(m_Value))
        return m_Value[_key];
    // jsoncpp would throw here; the caller gets a value of its own to write into.
    thread_local Json::Value dropped;
    // One value per thread serves all such calls, so it is cleared each time; a reference kept
    // from an earlier call then reads null as well.
    dropped = Json::Value();
    return dropped;
}

NetworkData JsonObject::ToNetworkData() const
{
    const std::string text = Json::FastWriter().write(m_Value);
    return NetworkData(text.data(), static_cast<uint32_t>(text.size()));
}

std::string JsonObject::ToStyledString() const
{
    return Json::StyledWriter().write(m_Value);
}

} // namespace netlib::converters
