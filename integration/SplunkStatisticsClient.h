#pragma once

#include "netlib/src/HttpSessionEventWrapper.h"
#include "netlib/src/HttpSessionEvents.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace netlib {
class IHttpSession;
}

namespace game {

// One usage-statistics event: "name" is its name, every other key a parameter; keys in
// byte order.
using StatEventMap = std::map<std::string, std::string>;

// Sends usage-statistics events to the statistics collector, one GET each, on an unnamed
// session of pool 0. Nothing comes back that the game uses: the answers' status codes are
// only logged, on the pool's worker thread, and nothing is retried.
class CSplunkStatisticsClient : public netlib::IHttpEventsHandler {
public:
    // Seconds since 1970-01-01 00:00:00 UTC.
    using Clock = std::function<int64_t()>;

    CSplunkStatisticsClient();
    ~CSplunkStatisticsClient() override;
    CSplunkStatisticsClient(const CSplunkStatisticsClient&) = delete;
    CSplunkStatisticsClient& operator=(const CSplunkStatisticsClient&) = delete;

    // Logs the status code of a finished request; on the worker thread.
    void OnRequestCompleted(const std::shared_ptr<netlib::IHttpOperation>& operation,
                            netlib::IHttpSession* session) override;

    // The key signs the event files and is never logged nor sent.
    void Init(const char* appKey, const char* source);
    void SendEventMap(const StatEventMap& event);
    void SendRevenue(int32_t amount);
    // The parameter text is ";key=value" per parameter, as SendEventMap makes it.
    void SendEvent(const std::string& name, const std::string& parameters);

    // The collector's base address, ending in "/"; while it is empty events are logged but
    // not sent.
    void SetCollectorUrl(std::string url) { m_CollectorUrl = std::move(url); }
    void SetClock(Clock clock) { m_Clock = std::move(clock); }

private:
    explicit CSplunkStatisticsClient(std::shared_ptr<netlib::IHttpSession> session);

    // The event file's token: URL-safe base64 of MD5 of the key, "/" and the file path.
    std::string MakeToken() const;

    netlib::HttpSessionEventWrapper m_EventWrapper;
    std::string m_AppKey;
    std::string m_Source;
    std::string m_CollectorUrl;
    Clock m_Clock;
    bool m_HasSession;
};

// The command protocol's user id, through the application's profile; 0 before login.
int32_t GetStatisticsUserId();

// The bytes that cannot stand in a query as they are (blanks, control bytes, bytes above
// 0x7F, "#", "%" and the others RFC 3986 leaves out) and "?" percent-encoded; the
// separators "&", ";" and "=" stay, since the collector reads them as they are.
std::string EscapeStatisticsQuery(const std::string& text);

} // namespace game
