#pragma once

// The numbered command protocol between the profile and the command server: immediate
// commands leave one request each, deferred ones collect in a list that leaves as one
// batch (command 3). Answers are handed to every registered section. Main thread only.
#include "game/app/Value.h"
#include "game/app/api/Event.h"
#include "game/app/api/Server.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace game::profile {

class CClientBase;

class CProtocol : public api::IEvent {
public:
    static constexpr int kBatchCommand = 3;

    // Registers with the application as an event receiver.
    CProtocol();
    ~CProtocol() override;
    CProtocol(const CProtocol&) = delete;
    CProtocol& operator=(const CProtocol&) = delete;

    void RegisterClient(CClientBase* section);
    void UnregisterClient(CClientBase* section);
    size_t GetClientCount() const { return m_sections.size(); }

    // Flushes the deferred list first. True when the server plug-in accepted the request.
    bool Send(int command, const Value& data);
    // time 0 stands for the cached server time.
    bool AddDeferred(int command, const Value& data, int64_t time);
    void FlushDeferred();
    // Only while no user id is known.
    bool Login(const std::string& socialId, const std::string& value, const std::string& token);
    // Only while a user id is known.
    bool Logout();
    void ResetAll();

    // An immediate command is unanswered.
    bool IsBusy() const { return m_requestsInFlight - m_batchesInFlight > 0; }
    bool HasError() const { return !m_lastError.empty(); }
    void ClearError();
    const std::string& GetLastError() const { return m_lastError; }
    int GetLastErrorCode() const { return m_lastErrorCode; }
    int GetUserId() const { return m_userId; }
    int64_t GetServerTime() const { return m_serverTime; }
    bool IsLoaded() const { return m_loaded; }

    // The command server plug-in, kept from the first reading that found one.
    api::IServer* GetServer() { return Server(); }

    // The purchase plug-in's platform name, kept from its first reading; "unknown" while
    // there is no purchase plug-in (not kept).
    std::string GetPlatform();

    void OnResponse(const std::shared_ptr<api::IServer::Status>& status);
    void Update() override;
    void ReceiveEvent(const Value& event) override;

private:
    api::IServer* Server();
    // Calls every registered section; a section may add or remove sections meanwhile.
    void ForEachSection(const std::function<void(CClientBase&)>& call);

    std::string m_lastError;
    int m_lastErrorCode = 0;
    int m_requestsInFlight = 0;
    int m_batchesInFlight = 0;
    Value m_deferred;
    std::set<CClientBase*> m_sections;
    int m_userId = 0;
    int64_t m_serverTime = 0;
    bool m_loaded = false;
    api::IServer* m_server = nullptr;
    std::string m_platform;
    // Answers that arrive after the protocol is gone find this expired.
    std::shared_ptr<CProtocol*> m_self = std::make_shared<CProtocol*>(this);
};

// The request or answer JSON for the debug output, with login tokens, purchase keys and
// receipts written as "***".
std::string MaskedJson(const Value& request);

} // namespace game::profile
