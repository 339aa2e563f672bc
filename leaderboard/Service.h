/*
 * Declares the leaderboard client that works over an HTTP session. Requests enter a list at the
 * back and leave it at the front, one per Update, so the list's order is the order of the
 * listener's calls. The class has no locking: requests, setters and Update belong on one thread.
 */
#pragma once

#include "leaderboard/ILeaderboardClient.h"
#include "netlib/src/IHttpOperation.h"
#include "netlib/src/IHttpSession.h"

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace netlib::converters {
class HttpGetQuery;
}

namespace leaderboard {

// A reply is a small JSON document; a larger one ends its transfer as failed.
constexpr uint32_t kMaxReplySize = 4u * 1024u * 1024u;

class Service : public ILeaderboardClient {
public:
    void Init(const std::string& appId, const std::string& secret, const std::string& userId,
        const std::string& serviceAddress) override;
    void SetListener(std::weak_ptr<ILeaderboardListener> listener) override;
    void Update() override;
    void UpdateUser(const UserInfo& user, const std::list<std::string>& friendsToAdd,
        const std::list<std::string>& friendsToDelete) override;
    void UpdateUserScore(const std::string& scoreType, double score, const std::string& eventId) override;
    void GetUserScore(const std::string& tournamentType, uint64_t tournamentTimestamp, bool friendsOnly,
        const std::string& eventId) override;
    void GetLeaderboard(const std::string& tournamentType, uint64_t tournamentTimestamp, bool friendsOnly, int limit,
        int offset, const std::list<std::string>& progressFields, const std::string& eventId) override;
    void GetLeaderboardId(const std::string& tournamentType, uint64_t tournamentTimestamp) override;
    void GetUserPlayingFriends() override;
    void GetUserRewards() override;
    void MarkRewardsReceived(const std::deque<uint64_t>& rewardIds) override;
    void GetLeaderboardsRewardsInfo(const std::string& tournamentType, uint64_t tournamentTimestamp,
        const std::map<std::string, std::string>& extraParameters) override;
    void SetTimeout(const netlib::Duration& timeout) override;

private:
    // Defined in the source file; declarations that return it or take a reference need no more
    // than this.
    class CQuery;
    // One request waiting for its report.
    struct PendingRequest {
        // A RequestKind; it decides how the reply is read.
        int kind = 0;
        std::shared_ptr<netlib::IHttpOperation> operation; // empty: it could not be sent
        // A session cancels its transfers when it goes: a later Init must not end them.
        std::shared_ptr<netlib::IHttpSession> session;
    };

    CQuery StartQuery(const char* action) const;
    // Takes the query by non-const reference because signing adds the hash to it.
    void Send(int kind, CQuery& query);
    void Report(ILeaderboardListener& listener, const PendingRequest& request) const;

    std::string m_ServiceAddress;
    std::string m_AppId;
    // Goes into the text that is hashed and is not itself a query parameter.
    std::string m_Secret;
    std::string m_UserId;
    // Empty before Init and after an Init that found no network library.
    std::shared_ptr<netlib::IHttpSession> m_Session;
    // Does not keep the listener alive. Once it has expired, replies stay pending until a new
    // listener is set.
    std::weak_ptr<ILeaderboardListener> m_Listener;
    // The oldest request is at the front, and it holds back those behind it even if they have
    // finished.
    std::list<PendingRequest> m_Pending;
    // Empty leaves each request its default timeout.
    std::optional<netlib::Duration> m_Timeout;
};

} // namespace leaderboard
