/*
 * Links a client section to the protocol and passes its calls on to it. The protocol pointer is
 * used unchecked up to the destructor, so the protocol must outlive the section.
 */
#include "game/profile/ClientBase.h"

#include "game/app/api/Server.h"
#include "game/profile/Protocol.h"

namespace game::profile {

CClientBase::CClientBase(CProtocol* protocol) : m_protocol(protocol)
{
    // The derived part is not built yet, so registration must not call the section's virtual
    // methods.
    m_protocol->RegisterClient(this);
}

CClientBase::~CClientBase()
{
    m_protocol->UnregisterClient(this);
}

int CClientBase::GetUserId() const
{
    return m_protocol->GetUserId();
}

int64_t CClientBase::GetServerTime() const
{
    return m_protocol->GetServerTime();
}

bool CClientBase::SendCommand(int command, const Value& data)
{
    return m_protocol->Send(command, data);
}

api::IServer* CClientBase::GetServer() const
{
    return m_protocol->GetServer();
}

bool CClientBase::RequestPart(const std::string& part)
{
    // User id 0 means no login yet, and nothing is sent.
    if (!HasUserId())
        return false;
    Value data(Value::ValueTypeObject);
    data["user_id"] = GetUserId();
    data["part"] = part;
    return SendCommand(kProfilePartCommand, data);
}

const Value* CClientBase::GetDictionaryObject() const
{
    api::IServer* server = GetServer();
    if (!server || server->GetDictionaries().GetType() != Value::ValueTypeObject)
        return nullptr;
    // Points into the server's own data, so fetch it anew instead of keeping it.
    return &server->GetDictionaries();
}

bool CClientBase::SendDeferred(int command, const Value& data, int64_t time)
{
    return m_protocol->AddDeferred(command, data, time);
}

} // namespace game::profile
