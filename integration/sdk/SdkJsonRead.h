#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

// How the members of the wrapper's replies are read. The wrapper is an outside process,
// so every JSON type is accepted and none throws: what does not fit gives the empty
// value of the type asked for.
namespace orvane::json {

// A string as it is; true and false as "true" and "false"; a number as its JSON text;
// missing, null, an array or an object as "".
std::string ReadText(const Json::Value& object, const char* member);

// A number (a real one truncated) in the type's range, true as 1; anything else,
// negative numbers for the unsigned form and numbers out of range included, as 0.
int32_t ReadInt(const Json::Value& object, const char* member);
uint32_t ReadUInt(const Json::Value& object, const char* member);

// The member of an object, or null when the value is no object or lacks it.
const Json::Value& Member(const Json::Value& object, const char* member);

// An array member read element by element in index order; any other member gives an
// empty list, and an element that is no object gives a default record.
template <typename Record, typename ReadRecord>
std::vector<Record> ReadList(const Json::Value& object, const char* member, ReadRecord readRecord)
{
    std::vector<Record> records;
    const Json::Value& list = Member(object, member);
    if (!list.isArray())
        return records;
    records.reserve(list.size());
    for (Json::ArrayIndex i = 0; i < list.size(); ++i)
        records.push_back(list[i].isObject() ? readRecord(list[i]) : Record{});
    return records;
}

} // namespace orvane::json
