/*
 * Runs the opening conversation with the command server as a chain of callbacks. The constructor
 * queues the server list; its answer fixes the command server address, and only then are the time
 * and the dictionaries requested, in that order. The time answer yields an offset added to the
 * local clock, and the dictionaries answer makes the plug-in ready. All of it advances only while
 * Update is called.
 */
#include "integration/ServerOrvane.h"

#include "game/app/ApplicationLink.h"
#include "game/app/Events.h"
#include "game/app/GameApplication.h"
#include "platform/os/Clock.h"

namespace game::api::extended {

namespace {

// Whole seconds, cut down: 1999 ms gives 1. The starting point means nothing by itself; the offset
// from OnTime turns it into server time.
int64_t MonotonicSeconds()
{
    return static_cast<int64_t>(platform::os::MonotonicMilliseconds() / 1000);
}

} // namespace

ServerChoice ChooseServer(const Value& servers, const Version& client, const std::string& baseUrl)
{
    Version best;
    std::string bestUrl;
    std::string fallbackUrl = baseUrl;
    if (servers.GetType() == Value::ValueTypeArray) {
        for (const Value& server : servers.AsList()) {
            const std::string& version = server["version"].AsString();
            if (version == "*") {
                fallbackUrl = server["url"].AsString();
                continue;
            }
            const Version candidate(version);
            // For a client at 2.5 and entries 1.0, 3.0 and 2.0, the first is taken, the second is
            // beyond the client, and the third replaces the first.
            if (client >= candidate && candidate >= best) {
                bestUrl = server["url"].AsString();
                best = candidate;
            }
        }
    }
    ServerChoice choice;
    if (!bestUrl.empty()) {
        choice.url = bestUrl;
        best.ToString(choice.version);
    } else {
        choice.url = fallbackUrl;
        Version().ToString(choice.version);
    }
    return choice;
}

// Allows 30 seconds for a request, 30 for connecting, and 5 attempts per series. The client
// version stays at its default when there is no application.
CServerOrvane::CServerOrvane(const std::string& baseUrl, const std::string& signKey, SecondsClock clock)
    : CServerExtNetlibHttp(signKey, 30, 30, 5), m_baseUrl(baseUrl),
      m_clock(clock ? std::move(clock) : SecondsClock(MonotonicSeconds))
{
    DebugPrint("Base server: %s", m_baseUrl.c_str());
    if (CGameApplication* application = CGameApplication::GetInstance())
        m_clientVersion = application->GetClientVersion();
    RequestServers();
}

// An array passes the transport's check but does not count as dictionaries here.
bool CServerOrvane::IsReady() const
{
    return m_dictionaries.GetType() == Value::ValueTypeObject;
}

const Value& CServerOrvane::GetDictionaries() const
{
    return m_dictionaries["dicts"];
}

// Until OnTime has run the offset is 0, so this is the plain local clock.
int64_t CServerOrvane::GetServerTime() const
{
    return m_clock() + m_serverTimeDelta;
}

// Before OnServers has set the address this returns null and the callback never runs.
std::shared_ptr<IServer::Status> CServerOrvane::SendCommand(const Value& data, Callback callback)
{
    return SendRequest(m_commandServerUrl, true, "data", data, std::move(callback));
}

void CServerOrvane::RequestTranslations(const std::string& locale, Callback callback)
{
    SendRequest(m_commandServerUrl, false, "lang=" + locale, Value(), std::move(callback));
}

// The callbacks run from Update of this plug-in, which outlives its queue.
void CServerOrvane::RequestServers()
{
    SendRequest(m_baseUrl, false, "servers", Value(), [this](const std::shared_ptr<Status>& status) {
        OnServers(status);
    });
}

void CServerOrvane::OnServers(const std::shared_ptr<Status>& status)
{
    const ServerChoice choice = ChooseServer(status->GetResponse(), m_clientVersion, m_baseUrl);
    // Must be set before the two requests below, which are sent to it.
    m_commandServerUrl = choice.url;
    DebugPrint("Use command server: \"%s\" %s", choice.url.c_str(), choice.version.c_str());
    RequestTime();
    RequestDictionaries();
}

void CServerOrvane::RequestTime()
{
    // Read when the request is queued, so the trip measured in OnTime includes any wait in the
    // queue and any failed attempts.
    const int64_t sentAt = m_clock();
    SendRequest(m_commandServerUrl, false, "time", Value(), [this, sentAt](const std::shared_ptr<Status>& status) {
        OnTime(status, sentAt);
    });
}

void CServerOrvane::OnTime(const std::shared_ptr<Status>& status, int64_t sentAt)
{
    const int64_t now = m_clock();
    const int64_t server = status->GetResponse()["time"].AsInt();
    // Takes the answer to be half a trip old. Sent at 100, answered at 104 with server time 1000:
    // 1000 + 2 - 104 = 898, so GetServerTime gives 1002 at that moment.
    m_serverTimeDelta = server + (now - sentAt) / 2 - now;
    DebugPrint("Correct server time %+d sec", static_cast<int>(m_serverTimeDelta));
    Value event = MakeEvent("server_time_update");
    EventParam(event, "delta_time") = Value(static_cast<int>(m_serverTimeDelta));
    SendEvent(event);
}

void CServerOrvane::RequestDictionaries()
{
    SendRequest(m_commandServerUrl, false, "dicts", Value(), [this](const std::shared_ptr<Status>& status) {
        OnDictionaries(status);
    });
}

void CServerOrvane::OnDictionaries(const std::shared_ptr<Status>& status)
{
    const Value answer = status->GetResponse();
    const std::string& server = answer["server"].AsString();
    const std::string& timeUpdate = answer["time_update"].AsString();
    DebugPrint("Update dictionary \"%s\", %s", server.c_str(), timeUpdate.c_str());
    m_dictionariesTime = timeUpdate;
    m_dictionariesTag = timeUpdate + "-" + server;
    m_dictionaries = answer;
    // Sent last, so that a receiver finds the plug-in ready and the new tag in place.
    SendEvent(MakeEvent("server_dict_load"));
}

} // namespace game::api::extended
