#pragma once

#include "netlib/src/Duration.h"
#include "netlib/src/converters/JsonObject.h"

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace leaderboard {

// The kind stored with each pending request and handed to OnError. 2 is not used.
enum RequestKind : int {
    kUpdateUserRequest = 0,
    kUpdateUserScoreRequest = 1,
    kGetUserScoreRequest = 3,
    kGetLeaderboardRequest = 4, // also the friends' leaderboard
    kGetUserPlayingFriendsRequest = 5,
    kGetUserRewardsRequest = 6,
    kMarkRewardsReceivedRequest = 7,
    kGetLeaderboardsRewardsInfoRequest = 8,
    kGetLeaderboardIdRequest = 9,
    kConnectionFailure = 10, // no request: the transfer failed
};

struct UserInfo {
    std::string id;
    std::string name;
    std::string photo;
    std::string birthDate;
    std::string location;
    netlib::converters::JsonObject progressFields;
    int gender = 0; // 0 not given, 1 male, 2 female
};

struct LeaderboardEntry {
    UserInfo user;
    double score = 0.0;
    uint64_t position = 0;
};

struct Reward {
    uint64_t id = 0;
    std::string product;
    uint64_t amount = 0;
    netlib::converters::JsonObject source;
};

// Implemented by the owner; called on the owner's thread from within Update. The lists
// belong to the client: copy what you keep.
class ILeaderboardListener {
public:
    virtual ~ILeaderboardListener() = default;
    // code 0 update-user, 1 update-user-score, 3 mark-rewards-received
    virtual void OnRequestDone(int code) = 0;
    virtual void OnUserScore(double score, uint64_t position) = 0;
    virtual void OnLeaderboard(const std::list<LeaderboardEntry>& entries) = 0;
    virtual void OnPlayingFriends(const std::list<std::string>& userIds) = 0;
    virtual void OnUserRewards(const std::list<Reward>& rewards) = 0;
    virtual void OnRewardsInfo(const std::list<Reward>& rewards) = 0;
    virtual void OnLeaderboardId(const std::string& leaderboardId) = 0;
    virtual void OnError(int kind, const std::string& message) = 0;
};

// A client of the leaderboard web service. Nothing blocks: each request is sent at once
// and its reply is handed to the listener by a later Update, one per call, in the order
// of the requests.
class ILeaderboardClient {
public:
    virtual ~ILeaderboardClient() = default;
    // The secret signs every query; it is kept in memory only and never sent.
    virtual void Init(const std::string& appId, const std::string& secret, const std::string& userId,
        const std::string& serviceAddress) = 0;
    virtual void SetListener(std::weak_ptr<ILeaderboardListener> listener) = 0;
    virtual void Update() = 0;
    virtual void UpdateUser(const UserInfo& user, const std::list<std::string>& friendsToAdd,
        const std::list<std::string>& friendsToDelete) = 0;
    virtual void UpdateUserScore(const std::string& scoreType, double score, const std::string& eventId) = 0;
    virtual void GetUserScore(const std::string& tournamentType, uint64_t tournamentTimestamp, bool friendsOnly,
        const std::string& eventId) = 0;
    virtual void GetLeaderboard(const std::string& tournamentType, uint64_t tournamentTimestamp, bool friendsOnly,
        int limit, int offset, const std::list<std::string>& progressFields, const std::string& eventId) = 0;
    virtual void GetLeaderboardId(const std::string& tournamentType, uint64_t tournamentTimestamp) = 0;
    virtual void GetUserPlayingFriends() = 0;
    virtual void GetUserRewards() = 0;
    virtual void MarkRewardsReceived(const std::deque<uint64_t>& rewardIds) = 0;
    virtual void GetLeaderboardsRewardsInfo(const std::string& tournamentType, uint64_t tournamentTimestamp,
        const std::map<std::string, std::string>& extraParameters) = 0;
    virtual void SetTimeout(const netlib::Duration& timeout) = 0;
};

} // namespace leaderboard
