#pragma once

#include "game/app/Value.h"
#include "game/app/Version.h"
#include "integration/CommandSignKey.h"
#include "integration/ServerExtNetlibHttp.h"

#include <cstdint>
#include <functional>
#include <string>

namespace game::api::extended {

// The command server conversation: the list of servers from the base address, the choice
// of the command server for the client version, then the server time and the dictionaries.
class CServerOrvane : public CServerExtNetlibHttp {
public:
    // Seconds of a clock that only goes forward.
    using SecondsClock = std::function<int64_t()>;

    explicit CServerOrvane(const std::string& baseUrl,
                           const std::string& signKey = integration::kDefaultCommandSignKey,
                           SecondsClock clock = {});

    bool IsReady() const override;
    std::string GetDictionariesVersion() const override { return m_dictionariesTag; }
    std::string GetDictionariesTime() const override { return m_dictionariesTime; }
    const Value& GetDictionaries() const override;
    int64_t GetServerTime() const override;
    std::shared_ptr<Status> SendCommand(const Value& data, Callback callback) override;

    void RequestTranslations(const std::string& locale, Callback callback);
    const std::string& GetCommandServerUrl() const { return m_commandServerUrl; }

private:
    void RequestServers();
    void OnServers(const std::shared_ptr<Status>& status);
    void RequestTime();
    void OnTime(const std::shared_ptr<Status>& status, int64_t sentAt);
    void RequestDictionaries();
    void OnDictionaries(const std::shared_ptr<Status>& status);

    std::string m_dictionariesTag;
    std::string m_dictionariesTime;
    int64_t m_serverTimeDelta = 0;
    std::string m_baseUrl;
    std::string m_commandServerUrl;
    Value m_dictionaries;
    Version m_clientVersion;
    SecondsClock m_clock;
};

// The command server for the client version among the "servers" answer: the highest
// version the client reaches (the later of equals), else the last "*" entry, else the
// base URL; with the version text of the choice.
struct ServerChoice {
    std::string url;
    std::string version;
};
ServerChoice ChooseServer(const Value& servers, const Version& client, const std::string& baseUrl);

} // namespace game::api::extended
