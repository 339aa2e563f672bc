#pragma once

#include "netlib/src/NetworkData.h"

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

// A forgiving layer over jsoncpp: reads never fail and never throw. A value of another
// type, a missing key or a value out of the target's range gives the target's default,
// with a logged check (level Check) where a type did not match.
namespace netlib::converters {

class JsonArray;
class JsonObject;

// Defined for int, double, uint64_t, std::string, JsonArray, JsonObject and NetworkData
// (the bytes of a one-element array holding base64 text).
template <class T>
T ConvertFromJsonValue(const Json::Value& _value);

template <>
int ConvertFromJsonValue<int>(const Json::Value& _value);
template <>
double ConvertFromJsonValue<double>(const Json::Value& _value);
template <>
uint64_t ConvertFromJsonValue<uint64_t>(const Json::Value& _value);
template <>
std::string ConvertFromJsonValue<std::string>(const Json::Value& _value);
template <>
JsonArray ConvertFromJsonValue<JsonArray>(const Json::Value& _value);
template <>
JsonObject ConvertFromJsonValue<JsonObject>(const Json::Value& _value);
template <>
NetworkData ConvertFromJsonValue<NetworkData>(const Json::Value& _value);

// A JSON value meant to be an array, read from its first element on. Over a value that
// is not an array it has no elements.
class JsonArray {
public:
    JsonArray();
    // Kept whatever its type; a type other than array is reported.
    explicit JsonArray(const Json::Value& _value);

    bool HasNext() const;
    // Reads the next element and moves on; past the end the target stays as it was.
    const JsonArray& operator>>(std::string& target) const;
    const JsonArray& operator>>(JsonObject& target) const;
    // Into an array or a null value only; any other value is reported and stays.
    void Append(const Json::Value& value);
    // The number of elements; 0 over a value that is not an array.
    uint32_t GetSize() const { return m_Value.isArray() ? m_Value.size() : 0u; }

    const Json::Value& GetJsonValue() const { return m_Value; }

private:
    template <class T>
    const JsonArray& ReadNext(T& target) const;

    Json::Value m_Value;
    mutable uint32_t m_CurrentOutIndex = 0; // the read position moves on constant arrays
};

// A JSON value meant to be an object. Over a value that is not an object every key is
// absent.
class JsonObject {
public:
    // As GetValueType reports it: jsoncpp's type plus one, 0 for an absent key.
    enum ValueType : int32_t {
        kAbsentValue = 0,
        kNullValue = 1,
        kIntValue = 2,
        kUIntValue = 3,
        kRealValue = 4,
        kStringValue = 5,
        kBooleanValue = 6,
        kArrayValue = 7,
        kObjectValue = 8,
    };

    JsonObject();
    // Kept whatever its type; a type other than object is reported.
    explicit JsonObject(const Json::Value& _value);
    // Parses JSON text strictly (an object or an array at the root, no comments). A failed
    // parse, nesting too deep included, is logged and leaves what the reader had built.
    explicit JsonObject(const NetworkData& text);

    // For int, double, uint64_t, std::string, JsonArray, JsonObject and NetworkData.
    template <class T>
    T GetValue(const char* _key) const;
    bool HasValue(const char* _key) const;
    int32_t GetValueType(const char* _key) const;
    // Sorted by name.
    std::vector<std::string> GetKeys() const;
    // Null, or an empty array or object.
    bool IsEmpty() const;

    // Into an object or a null value only; any other value is reported and stays.
    void SetValue(const char* _key, const Json::Value& value);
    // As a one-element array holding the base64 text of the bytes.
    void SetValue(const char* _key, const NetworkData& data);
    // The member for writing, made null when absent; a null value becomes an object. Over
    // a value of another type it is reported, and what is written there is dropped.
    Json::Value& operator[](const char* _key);

    // Compact text ending in one newline.
    NetworkData ToNetworkData() const;
    std::string ToStyledString() const;

    const Json::Value& GetJsonValue() const { return m_Value; }

private:
    // The member, or the null value when it is absent.
    const Json::Value& Member(const char* _key) const;

    Json::Value m_Value;
};

} // namespace netlib::converters
