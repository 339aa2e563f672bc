/*
 * Keeps one list of messages that each valid list answer replaces as a whole. Update asks for it
 * while polling is on, ProcessResponse stores it and hands it out in an event, and RemoveMessages
 * filters it locally before telling the server.
 */
#include "game/profile/ClientMessages.h"

#include "engine/core/Log.h"
#include "game/app/Events.h"
#include "game/profile/MessageReaders.h"

#include <unordered_set>

namespace game::profile {

void CClientMessages::Reset()
{
    m_messages = Value(Value::ValueTypeArray);
    m_lastRequest = 0;
    m_pollingEnabled = false;
}

void CClientMessages::Update()
{
    if (!HasUserId())
        return;
    const int64_t now = GetServerTime();
    // A last request of 0 makes the first one due at once. After a request at 1000 the next goes
    // out at 1060; if sending fails, the time stays unchanged and the next frame tries again.
    if (!m_pollingEnabled || now - m_lastRequest < kPollSeconds)
        return;
    Value data(Value::ValueTypeObject);
    data["user_id"] = GetUserId();
    if (SendCommand(kListCommand, data))
        m_lastRequest = now;
}

void CClientMessages::ProcessResponse(int command, const Value& /*requestData*/, const Value& answer)
{
    switch (command) {
    case 2: m_pollingEnabled = true; break;
    case 14: m_pollingEnabled = false; break;
    case kListCommand: {
        // Emptied before the type check, so an answer without an array clears the old messages and
        // sends no event.
        m_messages = Value(Value::ValueTypeArray);
        const Value& list = answer["list"];
        if (list.GetType() != Value::ValueTypeArray)
            break;
        m_messages = list;
        Value event = MakeEvent("update_all_messages");
        EventParam(event, "messages") = m_messages;
        SendEvent(event);
        break;
    }
    default: break;
    }
}

bool CClientMessages::RemoveMessages(const std::vector<int64_t>& ids)
{
    if (ids.empty())
        return false;
    // Repeated ids collapse in the set, and the lookup per message stays cheap for long lists.
    const std::unordered_set<int64_t> wanted(ids.begin(), ids.end());
    Value removedIds(Value::ValueTypeArray);
    Value kept(Value::ValueTypeArray);
    for (const Value& message : m_messages.AsList()) {
        const int64_t id = GetMessageId(message);
        if (wanted.count(id) == 0) {
            kept[kept.Size()] = message;
            continue;
        }
        zj::core::GetLog().Write("CClientMessages", 1, "RemoveMessage id = %lld", static_cast<long long>(id));
        // The message's own id Value, so that a 64-bit id goes out unchanged.
        removedIds[removedIds.Size()] = message["id"];
    }
    // Without a match the stored list is left untouched and nothing is sent.
    if (removedIds.Size() == 0)
        return false;
    // The local list changes before the command is queued, so a false result does not prove that
    // the messages are still stored.
    m_messages = std::move(kept);
    Value data(Value::ValueTypeObject);
    data["ids"] = std::move(removedIds);
    data["all"] = 0;
    return SendDeferred(kRemoveCommand, data, 0);
}

} // namespace game::profile
