/*
 * Watches for the server dictionaries to load, compares the version they announce with the
 * client's, and calls one stored callback when the client is older. A loaded-dictionaries event
 * leads to the check, which remembers a positive result, so a callback set afterwards still hears
 * of it.
 */
#include "game/app/api/VersionManagerBase.h"

#include "game/app/ApplicationLink.h"
#include "game/app/GameApplication.h"
#include "game/app/Value.h"
#include "game/app/Version.h"
#include "game/app/api/Server.h"

#include <utility>

namespace game {

CVersionManagerBase::CVersionManagerBase()
{
    if (CGameApplication* application = CGameApplication::GetInstance())
        application->AddEventReceiver(this);
}

CVersionManagerBase::~CVersionManagerBase()
{
    if (CGameApplication* application = CGameApplication::GetInstance())
        application->RemoveEventReceiver(this);
}

void CVersionManagerBase::Update() {}

void CVersionManagerBase::ReceiveEvent(const Value& event)
{
    if (event["id"].AsString() == "server_dict_load")
        CheckVersion();
}

uint64_t CVersionManagerBase::SetNewVersionCallback(NewVersionCallback callback)
{
    m_newVersionCallback = std::move(callback);
    // Counting up first makes the first token 1, so 0 names no callback. If owner A holds 1 and
    // owner B then gets 2, A's reset with 1 leaves B's callback in place.
    const uint64_t token = ++m_callbackToken;
    if (m_newVersionKnown && m_newVersionCallback)
        m_newVersionCallback();
    return token;
}

void CVersionManagerBase::ResetNewVersionCallback()
{
    m_newVersionCallback = nullptr;
}

void CVersionManagerBase::ResetNewVersionCallback(uint64_t token)
{
    if (token == m_callbackToken)
        m_newVersionCallback = nullptr;
}

void CVersionManagerBase::CheckVersion()
{
    CGameApplication* application = CGameApplication::GetInstance();
    api::IServer* server = application ? application->GetServer() : nullptr;
    if (!server)
        return;
    const Value& constants = server->GetDictionaries()["constants"];
    // Also ends the check while the dictionaries are not loaded, when GetDictionaries gives the
    // null value.
    if (constants.GetType() != Value::ValueTypeArray)
        return;
    const std::string key = GetVersionKey();
    for (const Value& entry : constants.AsList()) {
        if (entry["key"].AsString() != key)
            continue;
        const Version latest(entry["value"].AsString());
        const Version current = application->GetClientVersion();
        std::string latestText;
        std::string currentText;
        DebugPrint("CVersionManagerBase Last version: %s Cur version: %s", latest.ToString(latestText).c_str(),
                   current.ToString(currentText).c_str());
        // Newer means the client is not at least that version.
        if (!(current >= latest)) {
            // Set before the call and not cleared by any method here. Each later check that finds
            // a newer version calls the callback again.
            m_newVersionKnown = true;
            if (m_newVersionCallback)
                m_newVersionCallback();
        }
        // The first entry with the key decides; later duplicates are not read.
        return;
    }
}

} // namespace game
