#pragma once

// The base of the profile's client sections: each is registered with the protocol for
// exactly its lifetime and reads the protocol's user id and server time.
#include "game/app/Value.h"

#include <cstdint>
#include <string>

namespace game::api {
class IServer;
}

namespace game::profile {

class CProtocol;

class CClientBase {
public:
    // The immediate command that asks for one named part of the player's data.
    static constexpr int kProfilePartCommand = 13;

    explicit CClientBase(CProtocol* protocol);
    virtual ~CClientBase();
    CClientBase(const CClientBase&) = delete;
    CClientBase& operator=(const CClientBase&) = delete;

    // On every protocol update.
    virtual void Update() = 0;
    // For every successful answer but a batch's.
    virtual void ProcessResponse(int command, const Value& requestData, const Value& answer) = 0;
    // For every answer with "error" to a command but a batch, which never reaches
    // ProcessResponse.
    virtual void ProcessError(int /*command*/, const Value& /*requestData*/, const Value& /*answer*/) {}
    // Forgets the section's server data.
    virtual void Reset() = 0;

    int GetUserId() const;
    bool HasUserId() const { return GetUserId() != 0; }
    int64_t GetServerTime() const;
    bool SendCommand(int command, const Value& data);
    // Command 13 {"user_id", "part"} at once; false without a user id.
    bool RequestPart(const std::string& part);
    // time 0 stands for the cached server time.
    bool SendDeferred(int command, const Value& data, int64_t time);
    // The protocol's command server plug-in, or null.
    api::IServer* GetServer() const;
    // The plug-in's dictionaries once they are an object, else null: a section reads its
    // catalogue on the first frame that has them.
    const Value* GetDictionaryObject() const;

protected:
    CProtocol* GetProtocol() const { return m_protocol; }

private:
    CProtocol* m_protocol;
};

} // namespace game::profile
