#pragma once

// What accepting one stored message granted in the client, applied to the stored profile
// when the message is removed, so that a later profile read agrees with the client.
#include <json/json.h>

#include <cstdint>

namespace services {

// The most lives or diamonds one message credits; larger, zero or negative amounts
// change nothing.
constexpr int64_t kMaxMessageAmount = 10000;

// Type 3 gives "data" lives (content 0) or diamonds (content 2); 9 and 12 one life; 11 puts
// the sender "from_fid" into the first empty slot of blocker "data"; 13 gives "data" of
// reward kind "content_type" 1 (diamonds) or 2 (lives). Whether the profile changed.
bool ApplyAcceptedMessage(const Json::Value& dictionaries, int64_t created, const Json::Value& message,
                          Json::Value& profile);

} // namespace services
