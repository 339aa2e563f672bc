/*
 * Turns a game event into one GET address and hands it to an HTTP session wrapper without waiting
 * for the answer. SendRevenue builds an event map, SendEventMap flattens it into a name and a
 * parameter text, and SendEvent adds time and user id, escapes the query and appends a token made
 * from the key and the source. Init and SetCollectorUrl have to come before the first event that
 * should be sent, since both feed the address.
 */
#include "integration/SplunkStatisticsClient.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "game/app/GameApplication.h"
#include "game/profile/Profile.h"
#include "game/profile/Protocol.h"
#include "gemkplatform/src/entry/Entry.h"
#include "netlib/src/Hash.h"
#include "netlib/src/IHttpOperation.h"
#include "netlib/src/ISessionManager.h"
#include "netlib/src/converters/TextConverters.h"
#include "platform/os/WallClock.h"

#include <algorithm>
#include <cstring>

namespace game {

namespace {

const char kChannel[] = "stat";
const int kLevel = 1;
const char kTokenMark[] = "&md5=";

// Null when the platform entry or its session manager is absent; the client then still takes
// events but only logs them.
std::shared_ptr<netlib::IHttpSession> CreateSession()
{
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
    const std::shared_ptr<netlib::ISessionManager> manager = entry ? entry->GetNetLib() : nullptr;
    return manager ? manager->CreateHttpSession("", 0) : nullptr;
}

int64_t WallClockSeconds()
{
    // A tick is 100 ns, so 25,000,000 ticks give 2 whole seconds.
    return platform::os::WallClockTicks() / 10000000;
}

// Bytes a query may hold as they are (RFC 3986: unreserved, sub-delims, ":", "@", "/").
// A "?" is allowed there too, but servers that split the target at every "?" refuse it.
bool StaysInQuery(unsigned char byte)
{
    if (byte <= 0x20 || byte >= 0x7F)
        return false;
    return std::strchr("\"#%<>?[\\]^`{|}", byte) == nullptr;
}

} // namespace

// A null at any step of the chain gives 0, so events sent that early carry "userId=0".
int32_t GetStatisticsUserId()
{
    const CGameApplication* application = CGameApplication::GetInstance();
    const CProfile* profile = application ? application->GetProfile() : nullptr;
    const profile::CProtocol* protocol = profile ? profile->GetProtocol() : nullptr;
    return protocol ? protocol->GetUserId() : 0;
}

std::string EscapeStatisticsQuery(const std::string& text)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // Without the cast, a signed char above 0x7F would be negative and index kDigits out of
        // range.
        const auto byte = static_cast<unsigned char>(c);
        if (StaysInQuery(byte)) {
            escaped += c;
        } else {
            // High digit first: a space (0x20) becomes "%20". A "%" becomes "%25", so text must
            // not arrive already escaped.
            escaped += '%';
            escaped += kDigits[byte >> 4];
            escaped += kDigits[byte & 15];
        }
    }
    return escaped;
}

CSplunkStatisticsClient::CSplunkStatisticsClient() : CSplunkStatisticsClient(CreateSession()) {}

// The session is copied into the wrapper, not moved, so the null test for m_HasSession still sees
// it.
CSplunkStatisticsClient::CSplunkStatisticsClient(std::shared_ptr<netlib::IHttpSession> session)
    : m_EventWrapper(session), m_Clock(&WallClockSeconds), m_HasSession(session != nullptr)
{
    m_EventWrapper.AddHandler(this, false);
}

// The wrapper goes after the texts; it releases the session, which cancels what is still
// queued or running, and waits for a delivery in progress.
CSplunkStatisticsClient::~CSplunkStatisticsClient() = default;

void CSplunkStatisticsClient::OnRequestCompleted(const std::shared_ptr<netlib::IHttpOperation>& operation,
                                                 netlib::IHttpSession* /*session*/)
{
    zj::core::GetLog().Write(kChannel, kLevel, "OnHttpRequestComplete %d", operation->GetResult().statusCode);
}

void CSplunkStatisticsClient::Init(const char* appKey, const char* source)
{
    m_AppKey = appKey ? appKey : "";
    m_Source = source ? source : "";
    zj::core::GetLog().Write(kChannel, kLevel, "Init %s", m_Source.c_str());
}

void CSplunkStatisticsClient::SendEventMap(const StatEventMap& event)
{
    std::string line;
    std::string name;
    std::string parameters;
    for (const auto& [key, value] : event) {
        line += key + ":" + value + " ";
        // SendRevenue(499) gives an empty name at first, since "amountInCents" sorts before
        // "name", and ends with "REVENUE_TRACKING" and ";amountInCents=499".
        if (key == "name")
            name = value;
        else
            parameters += ";" + key + "=" + value;
    }
    zj::core::GetLog().Write(kChannel, kLevel, "%s", line.c_str());
    SendEvent(name, parameters);
}

void CSplunkStatisticsClient::SendRevenue(int32_t amount)
{
    SendEventMap({{"name", "REVENUE_TRACKING"}, {"amountInCents", zj::core::IntToString(amount)}});
}

void CSplunkStatisticsClient::SendEvent(const std::string& name, const std::string& parameters)
{
    const std::string query = name + ";timestamp=" + zj::core::IntToString(static_cast<int32_t>(m_Clock()))
                              + ";userId=" + zj::core::IntToString(GetStatisticsUserId()) + parameters;
    const std::string address = m_CollectorUrl + m_Source + ".log?event=" + EscapeStatisticsQuery(query);
    if (m_HasSession && !m_CollectorUrl.empty()) {
        netlib::HttpRequest request;
        // The token joins after the escaping and only in the request, so the log line below shows
        // the address without it.
        request.url = address + kTokenMark + MakeToken();
        m_EventWrapper.CreateOperation(request);
    }
    zj::core::GetLog().Write(kChannel, kLevel, "SendEvent %s", address.c_str());
}

std::string CSplunkStatisticsClient::MakeToken() const
{
    const std::string signedText = m_AppKey + "/" + m_Source + ".log";
    std::string token = netlib::ToBase64String(netlib::hash::Md5::Compute(signedText.data(), signedText.size()));
    // An MD5 of 16 bytes makes 24 base64 characters, the last two "=", so 22 remain.
    token.erase(std::remove(token.begin(), token.end(), '='), token.end());
    std::replace(token.begin(), token.end(), '+', '-');
    std::replace(token.begin(), token.end(), '/', '_');
    return token;
}

} // namespace game
