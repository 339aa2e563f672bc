#pragma once

// Readers and writers of the stored profile and the dictionaries that the stand-in's
// command files share. Numbers are read as the client reads them: limited to its 32-bit
// range, 0 for anything that is not a number.
#include <json/value.h>

#include <cstdint>

namespace services {

// The object's member, or null for a non-object.
const Json::Value& Member(const Json::Value& value, const char* key);
int64_t Int(const Json::Value& value);
bool Bool(const Json::Value& value);
// A number held to the 32-bit range, as the client stores it.
Json::Value Stored(int64_t value);
// Adds delta to the member, held to the 32-bit range.
void Add(Json::Value& object, const char* key, int64_t delta);
// The member, made an empty object or array when it is not one.
Json::Value& ObjectMember(Json::Value& parent, const char* key);
Json::Value& ArrayMember(Json::Value& parent, const char* key);
// The first element of a dictionary table whose member `key` is `id`, or null.
const Json::Value* FirstWith(const Json::Value& table, const char* key, int64_t id);
// The row of a dictionary table of levels whose "id" and "level" are those, or null.
const Json::Value* LevelRow(const Json::Value& table, int64_t id, int64_t level);
// A server constant of the dictionaries; the last entry of the key counts, as in the
// client's reading.
int64_t Constant(const Json::Value& dictionaries, const char* key);
// A price from the dictionaries, from the profile's "cash" by SpendDiamonds: a negative
// one would credit, so it buys nothing.
bool PayPrice(Json::Value& profile, int64_t price);
// The game balance pays first, the purchased one the rest (never below 0); false, and
// nothing paid, when the two fall short.
bool SpendDiamonds(Json::Value& cash, int64_t amount);
// Lives come back up to `created` by the client's rule, then `count` more are added.
bool ApplyGrantLives(const Json::Value& dictionaries, int64_t count, int64_t created, Json::Value& profile);
// A key slot filled by that user.
Json::Value FilledSlot(int64_t userId);
bool IsFilled(const Json::Value& slot);
// The key slots of the friend-key blocker data's "blocker_id", three of them; null for an
// index of no blocker.
Json::Value* BlockerSlots(const Json::Value& data, Json::Value& profile);

} // namespace services
