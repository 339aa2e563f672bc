#pragma once

// Readers of one message record; the news and quest records use the same keys.
#include "game/app/Value.h"

#include <cstdint>
#include <string>

namespace game::profile {

// The message type whose text is a number rather than something to show.
constexpr int kNumberMessageType = 13;

// Server ids are 64-bit: two messages may share the low 32 bits.
int64_t GetMessageId(const Value& message);
int GetMessageType(const Value& message);
int GetMessageContentType(const Value& message);
int GetMessageData(const Value& message);
// The sender's game id.
int GetMessageSender(const Value& message);
// The text as UTF-16; empty for a number message.
std::u16string GetMessageText(const Value& message);
// A number message's text read as a decimal (leading white space and a sign allowed,
// held to the 32-bit range, 0 without digits); 0 for any other type.
int32_t GetMessageTextNumber(const Value& message);

} // namespace game::profile
