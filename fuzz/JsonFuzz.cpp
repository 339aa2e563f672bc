// The platform library's JSON converters: a text parsed into an object, every member read
// as the type it reports (arrays walked element by element), and written back.
#include "netlib/src/NetworkData.h"
#include "netlib/src/converters/JsonObject.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using netlib::converters::JsonArray;
using netlib::converters::JsonObject;

// Declared ahead because the two readers call each other: an object may hold arrays, and each
// array element is read as an object.
void ReadObject(const JsonObject& object, int depth);

void ReadArray(const JsonArray& array, int depth)
{
    // The loop ends because >> moves the array's read position on to the next element.
    while (array.HasNext()) {
        JsonObject element;
        array >> element;
        ReadObject(element, depth + 1);
    }
}

void ReadObject(const JsonObject& object, int depth)
{
    // Bounds the recursion for deeply nested input. The root is depth 0 and each member object or
    // array element adds one, so an object at depth 9 is left unread.
    if (depth > 8)
        return;
    for (const std::string& key : object.GetKeys()) {
        switch (object.GetValueType(key.c_str())) {
        case JsonObject::kIntValue:
            object.GetValue<int>(key.c_str());
            break;
        case JsonObject::kUIntValue:
            object.GetValue<uint64_t>(key.c_str());
            break;
        case JsonObject::kRealValue:
            object.GetValue<double>(key.c_str());
            break;
        case JsonObject::kStringValue:
            object.GetValue<std::string>(key.c_str());
            break;
        case JsonObject::kArrayValue:
            // Arrays are read twice, as raw data and then as an array to walk.
            object.GetValue<netlib::NetworkData>(key.c_str());
            ReadArray(object.GetValue<JsonArray>(key.c_str()), depth);
            break;
        case JsonObject::kObjectValue:
            ReadObject(object.GetValue<JsonObject>(key.c_str()), depth + 1);
            break;
        default:
            object.GetValue<std::string>(key.c_str());
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const JsonObject object(netlib::NetworkData(data, static_cast<uint32_t>(size)));
    ReadObject(object, 0);
    // The root is also walked as an array, for a text that starts with a bracket instead of a
    // brace.
    ReadArray(JsonArray(object.GetJsonValue()), 0);
    object.ToNetworkData();
    return 0;
}
