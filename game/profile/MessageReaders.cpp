/*
 * Reads single fields out of one message record. The record's type decides how the shared text
 * field is read, as words by GetMessageText or as a number by GetMessageTextNumber, so at most one
 * of the two gives content.
 */
#include "game/profile/MessageReaders.h"

#include "engine/core/DecimalPrefix.h"
#include "engine/core/TextConversion.h"

namespace game::profile {

int64_t GetMessageId(const Value& message)
{
    return message["id"].AsInt64();
}

int GetMessageType(const Value& message)
{
    return message["type"].AsInt();
}

int GetMessageContentType(const Value& message)
{
    return message["content_type"].AsInt();
}

int GetMessageData(const Value& message)
{
    return message["data"].AsInt();
}

int GetMessageSender(const Value& message)
{
    return message["from_fid"].AsInt();
}

std::u16string GetMessageText(const Value& message)
{
    if (GetMessageType(message) == kNumberMessageType)
        return {};
    return zj::core::Utf8ToWide(message["text"].AsString());
}

int32_t GetMessageTextNumber(const Value& message)
{
    if (GetMessageType(message) != kNumberMessageType)
        return 0;
    // A type 13 record with the text "-40" gives -40 here and an empty string from GetMessageText.
    return zj::core::ParseDecimalPrefix<char>(message["text"].AsString());
}

} // namespace game::profile
