#pragma once

// The social features' manager: an application-event receiver for the game's lifetime.
// It drives the social plug-in's login, logout and unregistration, follows the login
// state from the result events, keeps the player's and the friends' records (completed
// with the command server's game data), the general leaderboard and one leaderboard per
// level, and polls the listeners that wait for that data. The access token is kept in
// memory only.
#include "game/app/EventReceiver.h"
#include "game/app/Value.h"
#include "game/app/api/Event.h"
#include "game/social/AvatarCache.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace game {

namespace api {
class ISocial;
}

// A function object waiting for leaderboard data; called with (for level leaderboards, 0)
// every frame until it returns true. Its owner holds it by shared pointer; the manager
// only weakly, so it goes with its owner.
struct LeaderboardListener {
    std::function<bool(const bool&, const unsigned&)> function;
};

class CSocialManager : public api::IEvent {
public:
    enum LoginState : int {
        StateNeverLoggedIn = 0,
        StateLoggedOut = 1,
        // The user's data has arrived.
        StateLoggedIn = 2,
        StatePending = 3,
    };

    // One social user: the network's identity record {"user_id"} and the game's record
    // of the user. A record not built from data holds two null values.
    struct SocialInfo {
        Value identity;
        Value info;

        SocialInfo() = default;
        // From a network user record (user, friend or leaderboard entry); a "value" equal
        // to the network's missing-value marker is stored as 0.
        SocialInfo(const Value& source, int32_t missingValue);

        bool IsSameUser(const SocialInfo& other) const;
        bool IsOtherUser(const SocialInfo& other) const { return !IsSameUser(other); }
        bool HasUserId(const std::string& userId) const;

        const std::string& GetNickname() const { return info["nickname"].AsString(); }
        const std::string& GetProfileImageUrl() const { return info["profile_image_url"].AsString(); }
        // 0 when missing.
        int32_t GetGameId() const { return info["game_id"].AsInt(); }
        // 0 means no value.
        int32_t GetValue() const { return info["value"].AsInt(); }
        int32_t GetLastHeartSentTime() const { return info["last_heart_sent_time"].AsInt(); }
        int32_t GetLastHeartAskTime() const { return info["last_heart_ask_time"].AsInt(); }
        int32_t GetLastPresentSentTime() const { return info["last_present_sent_time"].AsInt(); }
        bool IsGameInstalled() const { return info["game_install"].AsBool(); }
        bool GetInviteStatus() const;
        bool IsMessageBlocked() const { return info["message_blocked"].AsBool(); }
        bool HasSupportedDevice() const { return info["supported_device"].AsBool(); }
        // Both values become null.
        void Clear();
        // The JSON of identity, "|", the JSON of info.
        std::string ToString() const;
    };
    using SocialInfoList = std::vector<std::shared_ptr<SocialInfo>>;
    using SocialInfoPtr = std::shared_ptr<SocialInfo>;

    CSocialManager();
    ~CSocialManager() override;
    CSocialManager(const CSocialManager&) = delete;
    CSocialManager& operator=(const CSocialManager&) = delete;

    // Once per frame: the login error's scene switch, the wanted leaderboards, the
    // received friends data, then the listeners.
    void Update() override;
    void ReceiveEvent(const Value& event) override;

    // Starts a social login; without force only when never logged in or logged out.
    // True when the plug-in took it (the state is then pending). Clears the login error
    // flags in every case.
    bool Login(bool force);
    // With the plug-in logged in: starts the logout (pending); otherwise logged out at once.
    void Logout();
    // As Logout, with the plug-in's unregistration.
    void Unregister();
    // Forgets the session's data: the player's record (the same object, cleared), the
    // friends and their copy, the leaderboards, the token and the listeners' done bits.
    // The state, the friends-complete flag and the listeners stay.
    void ResetSocialData();
    // Empties the avatar image cache.
    void ClearAvatarCache();

    int GetLoginState() const { return m_state; }
    // The token of the last successful login; empty otherwise.
    const std::string& GetAccessToken() const { return m_accessToken; }
    // The plug-in's "user_id" of the user while logged in with the user's data; else "".
    std::string GetNetworkUserId() const;
    // The plug-in's network name; "" without a plug-in.
    std::string GetNetworkName() const;
    // "<network>/<network user id>" while logged in with the user's data; else "".
    std::string GetSocialId() const;
    bool IsLoginNeeded() const { return m_loginNeeded; }

    // The player's own record; never null.
    const SocialInfoPtr& GetPlayerInfo() const { return m_player; }
    // The friends delivered by the network, in its order.
    SocialInfoList& GetNetworkFriends() { return m_friends; }
    // A copy of the friends, made by the first call after each rebuild of the friends
    // list and stable until the next one.
    const SocialInfoList& GetFriendList();
    SocialInfoPtr FindFriend(const SocialInfo& user) const;
    static SocialInfoPtr FindUserInList(const SocialInfoList& list, const SocialInfo& user);
    static SocialInfoPtr FindInListByGameId(const SocialInfoList& list, int32_t gameId);
    // The player when the id is the player's, else the first friend with it.
    SocialInfoPtr FindUserByGameId(int32_t gameId) const;
    // The friends whose record says "supported_device", in list order.
    SocialInfoList GetFriendsWithSupportedDevice() const;
    // The entries without the game, in order.
    static SocialInfoList GetFriendsWithoutGame(const SocialInfoList& list);
    // The player's own data for the player, else the matching friend's; "" or false
    // when there is none.
    std::string GetAvatarUrl(const SocialInfo& user);
    std::string GetUserNickname(const SocialInfo& user);
    bool IsMessageBlocked(const SocialInfo& user);
    // The picture at the address, or null while it is not ready (the first request
    // starts its download).
    zj::graphics::CTexture* GetAvatarImage(const std::string& url);
    // The friends' game data has come from the command server (or there are no friends).
    bool IsFriendsInfoReady() const { return m_friendsDataComplete; }
    // A record with every key empty and a fresh GUID as its user id.
    static SocialInfoPtr MakeGuestInfo();

    // The general leaderboard, highest value first.
    const SocialInfoList& GetFriends() const { return m_leaderboardByValue; }
    // The general leaderboard as delivered, and by nickname.
    const SocialInfoList& GetLeaderboard() const { return m_leaderboard; }
    const SocialInfoList& GetLeaderboardByNickname() const { return m_leaderboardByNickname; }
    // The level's list, or one shared empty list.
    const SocialInfoList& GetLevelLeaderboard(const int& level) const;
    bool IsLeaderboardLoaded() const { return m_leaderboardLoaded; }
    bool AreLeaderboardsWanted() const { return m_leaderboardsWanted; }
    // The player's 1-based place among the level's top maxCount scores (all when maxCount
    // is 0 or less); one past the top when the player is not among them; 0 without a list.
    int GetPlayerPlace(const int& level, int maxCount);
    // Sends the better of the given and the stored score; on the plug-in's acceptance
    // the local leaderboards follow. What the plug-in answered.
    bool SubmitLevelScore(const int& level, const int& score);
    // The entries with a value, in order, at most maxCount of them when it is positive.
    static SocialInfoList GetTopScored(const SocialInfoList& list, int maxCount);
    SocialInfoPtr FindPlayerEntry(const SocialInfoList& list) const;
    // The user's "value" in the list; 0 when the user is missing.
    static int32_t FindUserValue(const SocialInfoList& list, const SocialInfo& user);
    // The same, telling the debug output when the user is missing.
    static int32_t GetLeaderboardValue(const SocialInfoList& list, const SocialInfo& user);
    void AddLeaderboardListener(const std::shared_ptr<LeaderboardListener>& listener);
    void AddLevelLeaderboardListener(const std::shared_ptr<LeaderboardListener>& listener);

private:
    // Weak listeners with their done bits; the two vectors normally have one count.
    struct ListenerList {
        std::vector<std::weak_ptr<LeaderboardListener>> listeners;
        std::vector<bool> done;
    };

    void OnLoginResult(const Value& event);
    void OnLogoutResult(const Value& event);
    void OnUserInfoResult(const Value& event);
    // Raises "social_error_login_needed" for a failed result with code 1.
    static void RaiseOnLoginNeeded(const Value& event);
    // Logout and Unregister: the plug-in's call runs only while it is logged in.
    void EndSession(bool (api::ISocial::*call)());
    // A plug-in, the user's data and a "user_id" in it.
    bool HasNetworkUser() const;
    // Rebuilds the friends from the network's data and asks the server for their game data.
    void ApplyNetworkFriends(const Value& data);
    // Completes the friends with the server's game data.
    void ApplyServerFriendsInfo(const std::string& network, const Value& uids);
    void OnLeaderboardUpdated(bool levelLeaderboard, int32_t level);
    void UpdateLevelLeaderboard(const api::ISocial& social, int32_t level);
    void UpdateGeneralLeaderboard(const api::ISocial& social);
    // Writes the accepted score into the level's list and the player's general value.
    void UpdateLocalLeaderboards(const int& level, const int& score);
    // The level's stored list sorted by score, or null.
    SocialInfoList* SortedLevelList(int32_t level);
    static void PollListeners(ListenerList& list, bool levelListeners);
    static void CompactLeaderboardListeners(ListenerList& list);
    static void AddListener(ListenerList& list, const std::shared_ptr<LeaderboardListener>& listener);
    // The profile knows the player's id on the command server.
    static bool HasServerId();

    // First, so that it stands before the manager among the application's receivers.
    CEventReceiver m_receiver;
    int m_state = StateNeverLoggedIn;
    std::string m_accessToken;
    SocialInfoPtr m_player;
    SocialInfoList m_friends;
    SocialInfoList m_friendsCopy;
    bool m_friendsCopyBuilt = false;
    // The general leaderboard: the same records as delivered, by nickname and by value.
    SocialInfoList m_leaderboard;
    SocialInfoList m_leaderboardByNickname;
    SocialInfoList m_leaderboardByValue;
    std::map<int32_t, SocialInfoList> m_levelLeaderboards;
    AvatarCache m_avatarCache;
    ListenerList m_generalListeners;
    ListenerList m_levelListeners;
    bool m_leaderboardLoaded = false;
    bool m_leaderboardsWanted = false;
    bool m_friendsDataReceived = false;
    bool m_friendsDataComplete = false;
    // Set by the requests to friends when their brag result handler is in place.
    [[maybe_unused]] bool m_bragHandlerRegistered = false;
    // The network asked for a new login ("social_error_login_needed").
    bool m_loginNeeded = false;
    // The logout scene was requested for that; cleared by Login.
    bool m_accountDetached = false;
};

// The "user_id" of a value tree as a string.
const std::string& GetUserIdOf(const Value& tree);
// The 1-based position of the first entry with the user id; 0 when there is none.
int FindUserIndex(const CSocialManager::SocialInfoList& list, const std::string& userId);
// The nicknames compared in UTF-16 code units.
bool LessByNickname(const CSocialManager::SocialInfoPtr& a, const CSocialManager::SocialInfoPtr& b);
bool GreaterByValue(const CSocialManager::SocialInfoPtr& a, const CSocialManager::SocialInfoPtr& b);
// Lower scores first, entries without a score last.
bool LessByScore(const CSocialManager::SocialInfoPtr& a, const CSocialManager::SocialInfoPtr& b);

} // namespace game
