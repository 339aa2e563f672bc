#include "game/profile/MessageReaders.h"

#include "engine/core/TextConversion.h"

#include <limits>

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
    const std::string& text = message["text"].AsString();
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    // Saturated while accumulating, so that no digit run overflows.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min(kLimit, value * 10 + (text[at] - '0'));
    if (negative)
        return static_cast<int32_t>(-value);
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

} // namespace game::profile
