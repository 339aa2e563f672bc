/*
 * Sends signed GET queries to the leaderboard service and hands the replies back in order. Each
 * request method starts a query with the common keys, adds its own and passes it to Send, which
 * signs it, starts the transfer and puts it at the end of the pending list. Update looks only at
 * the front of that list and, once that transfer has ended, reports it through ReadReply or as a
 * failed connection. Init must come before the first request, or that request is reported as
 * failed.
 */
#include "leaderboard/Service.h"

#include "leaderboard/ReplyReader.h"

#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/entry/Entry.h"
#include "netlib/src/Hash.h"
#include "netlib/src/ISessionManager.h"
#include "netlib/src/NetworkData.h"
#include "netlib/src/converters/HttpGetQuery.h"
#include "netlib/src/converters/TextConverters.h"

#include <locale>
#include <sstream>
#include <utility>

namespace leaderboard {

using gemk::log::Level;

namespace {

const char kConnectFailure[] = "Can not connect to the server.";
const int kLeaderboardPool = 0;

// The stream's default form, six significant digits: the service's wire form, which the
// signature covers.
std::string ScoreText(double score)
{
    // The classic locale keeps the decimal sign a point and adds no digit grouping, whatever the
    // global locale is. 1500.5 gives "1500.5" and 1234567 gives "1.23457e+06".
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << score;
    return text.str();
}

// Null means the parameter is to be left out; a value outside 1 and 2 is not an error.
const char* GenderText(int gender)
{
    switch (gender) {
    case 1:
        return "male";
    case 2:
        return "female";
    default:
        return nullptr;
    }
}

} // namespace

// A query with its keys in insertion order, signed over its values in key order.
class Service::CQuery {
public:
    // Writes to both containers, which must hold the same keys and values or the signature would
    // not match the query. Setting a key again replaces its value and keeps its place in the
    // query.
    void Set(const char* key, const std::string& value)
    {
        m_Query[key] = value;
        m_Values[key] = value;
    }

    // Sets "hash", the last key: MD5 of the values in ascending byte order of their keys,
    // then the secret.
    void Sign(const std::string& secret)
    {
        // For the keys action, appid, uid and limit the text is the values of action, appid, limit
        // and uid, then the secret. The values go in as they are, before any URL escaping:
        // "level,stars" is signed with its comma but sent as "level%2Cstars".
        std::string text;
        for (const auto& [key, value] : m_Values)
            text += value;
        text += secret;
        m_Query["hash"] = netlib::ToHexString(netlib::hash::Md5::Compute(text.data(), text.size()));
    }

    netlib::NetworkData ToNetworkData() const { return m_Query.ToNetworkData(); }

private:
    netlib::converters::HttpGetQuery m_Query;
    std::map<std::string, std::string> m_Values;
};

// May be called again. Requests already pending keep their own operation and session, so they
// still finish and are reported in their order.
void Service::Init(const std::string& appId, const std::string& secret, const std::string& userId,
    const std::string& serviceAddress)
{
    m_AppId = appId;
    m_Secret = secret;
    m_UserId = userId;
    m_ServiceAddress = serviceAddress;
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
    const std::shared_ptr<netlib::ISessionManager> netLib = entry ? entry->GetNetLib() : nullptr;
    if (!netLib) {
        GEMK_LOG(Level::Error).Message("No network library for the leaderboard session");
        // Dropping an earlier session makes later requests fail visibly instead of going out over
        // a session from the previous Init.
        m_Session.reset();
        return;
    }
    m_Session = netLib->CreateHttpSession("leaderboard", kLeaderboardPool);
}

void Service::SetListener(std::weak_ptr<ILeaderboardListener> listener)
{
    m_Listener = std::move(listener);
}

// Read when a request is sent, so it does not change requests already under way.
void Service::SetTimeout(const netlib::Duration& timeout)
{
    m_Timeout = timeout;
}

// These three come first in every query. The user is the one given to Init.
Service::CQuery Service::StartQuery(const char* action) const
{
    CQuery query;
    query.Set("action", action);
    query.Set("appid", m_AppId);
    query.Set("uid", m_UserId);
    return query;
}

// Adds exactly one pending entry on either path, so each request gets its turn in Update. The
// query must be complete by now, since a value set after signing would not be covered by the hash.
void Service::Send(int kind, CQuery& query)
{
    if (!m_Session) {
        // Reported in its turn as a failed connection, like any transfer that never ran.
        GEMK_LOG(Level::Error).Message("Leaderboard request before Init").AddParam(gemk::log::Param("kind", kind));
        m_Pending.push_back({kind, nullptr, nullptr});
        return;
    }
    query.Sign(m_Secret);
    netlib::HttpRequest request;
    request.url = m_ServiceAddress;
    request.query = query.ToNetworkData();
    request.maxAnswerSize = kMaxReplySize;
    // Without a timeout set, the request keeps its own default.
    if (m_Timeout)
        request.timeout = *m_Timeout;
    // The session is stored beside the operation so that it lives at least as long as the
    // transfer.
    m_Pending.push_back({kind, m_Session->CreateOperation(std::move(request), {}), m_Session});
}

// Only fields that are filled in are sent; an empty one is left out, not sent as blank. The id and
// progressFields of the user are not sent: the service gets the id from Init.
void Service::UpdateUser(const UserInfo& user, const std::list<std::string>& friendsToAdd,
    const std::list<std::string>& friendsToDelete)
{
    CQuery query = StartQuery("update-user");
    if (!user.name.empty())
        query.Set("name", user.name);
    if (const char* gender = GenderText(user.gender))
        query.Set("gender", gender);
    if (!user.location.empty())
        query.Set("location", user.location);
    if (!user.birthDate.empty())
        query.Set("birthDate", user.birthDate);
    if (!user.photo.empty())
        query.Set("photo", user.photo);
    const std::string added = netlib::converters::JoinWithCommas(friendsToAdd);
    if (!added.empty())
        query.Set("addFriends", added);
    const std::string deleted = netlib::converters::JoinWithCommas(friendsToDelete);
    if (!deleted.empty())
        query.Set("deleteFriends", deleted);
    Send(kUpdateUserRequest, query);
}

void Service::UpdateUserScore(const std::string& scoreType, double score, const std::string& eventId)
{
    CQuery query = StartQuery("update-user-score");
    query.Set("scoreType", scoreType);
    query.Set("score", ScoreText(score));
    if (!eventId.empty())
        query.Set("event_id", eventId);
    Send(kUpdateUserScoreRequest, query);
}

void Service::GetUserScore(const std::string& tournamentType, uint64_t tournamentTimestamp, bool friendsOnly,
    const std::string& eventId)
{
    CQuery query = StartQuery("get-user-score");
    query.Set("tournamentType", tournamentType);
    query.Set("userType", friendsOnly ? "friends" : "global");
    // Here 0 means no timestamp, and the key is left out.
    if (tournamentTimestamp != 0)
        query.Set("tournamentTimestamp", std::to_string(tournamentTimestamp));
    if (!eventId.empty())
        query.Set("event_id", eventId);
    Send(kGetUserScoreRequest, query);
}

void Service::GetLeaderboard(const std::string& tournamentType, uint64_t tournamentTimestamp, bool friendsOnly,
    int limit, int offset, const std::list<std::string>& progressFields, const std::string& eventId)
{
    // The choice between friends and all users is made by the action, unlike GetUserScore, which
    // uses "userType". Both actions share one request kind because their replies are read alike.
    CQuery query = StartQuery(friendsOnly ? "get-friends-leaderboard" : "get-leaderboard");
    query.Set("tournamentType", tournamentType);
    // Limit and offset go out unchecked, so -1 is sent as "-1".
    query.Set("limit", std::to_string(limit));
    query.Set("offset", std::to_string(offset));
    if (!progressFields.empty())
        query.Set("progressFields", netlib::converters::JoinWithCommas(progressFields));
    if (tournamentTimestamp != 0)
        query.Set("tournamentTimestamp", std::to_string(tournamentTimestamp));
    if (!eventId.empty())
        query.Set("event_id", eventId);
    Send(kGetLeaderboardRequest, query);
}

void Service::GetLeaderboardId(const std::string& tournamentType, uint64_t tournamentTimestamp)
{
    CQuery query = StartQuery("get-leaderboard-id");
    query.Set("tournamentType", tournamentType);
    // Sent even when 0, unlike in GetUserScore and GetLeaderboard.
    query.Set("tournamentTimestamp", std::to_string(tournamentTimestamp));
    Send(kGetLeaderboardIdRequest, query);
}

void Service::GetUserPlayingFriends()
{
    CQuery query = StartQuery("get-user-playing-friends");
    Send(kGetUserPlayingFriendsRequest, query);
}

void Service::GetUserRewards()
{
    CQuery query = StartQuery("get-user-rewards");
    Send(kGetUserRewardsRequest, query);
}

void Service::MarkRewardsReceived(const std::deque<uint64_t>& rewardIds)
{
    CQuery query = StartQuery("mark-rewards-received");
    // An empty list still sends the key, without a value.
    query.Set("rewards", netlib::converters::JoinWithCommas(rewardIds));
    Send(kMarkRewardsReceivedRequest, query);
}

void Service::GetLeaderboardsRewardsInfo(const std::string& tournamentType, uint64_t tournamentTimestamp,
    const std::map<std::string, std::string>& extraParameters)
{
    CQuery query = StartQuery("get-leaderboards-rewards-info");
    query.Set("tournamentType", tournamentType);
    query.Set("tournamentTimestamp", std::to_string(tournamentTimestamp));
    // Set after the fixed keys, so an extra of the same name replaces one: {"uid", "other"}
    // changes the user of this query. Extras with an empty value are skipped and leave the fixed
    // one alone.
    for (const auto& [key, value] : extraParameters) {
        if (!value.empty())
            query.Set(key.c_str(), value);
    }
    Send(kGetLeaderboardsRewardsInfoRequest, query);
}

// Reports at most one reply per call, so a caller with several replies waiting needs as many
// calls.
void Service::Update()
{
    if (m_Pending.empty())
        return;
    // The shared pointer keeps the listener alive until its call has returned.
    const std::shared_ptr<ILeaderboardListener> listener = m_Listener.lock();
    if (!listener)
        return; // the replies wait for a listener
    const PendingRequest& oldest = m_Pending.front();
    if (oldest.operation && !oldest.operation->IsStateFailed() && !oldest.operation->IsStateFinished())
        return; // later replies wait behind it
    // Off the list before the listener runs, which may make new requests.
    const PendingRequest request = oldest;
    m_Pending.pop_front();
    Report(*listener, request);
}

// A failed transfer is reported with kConnectionFailure in place of the request's kind, so the
// listener cannot tell from the call which request it was; the log line has the kind.
void Service::Report(ILeaderboardListener& listener, const PendingRequest& request) const
{
    if (!request.operation || request.operation->IsStateFailed()) {
        GEMK_LOG(Level::Error).Message("Leaderboard request failed").AddParam(gemk::log::Param("kind", request.kind));
        listener.OnError(kConnectionFailure, kConnectFailure);
        return;
    }
    ReadReply(request.kind, request.operation->GetResult().body, listener);
}

} // namespace leaderboard
