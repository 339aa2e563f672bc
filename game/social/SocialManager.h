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
#include "game/social/MultiCallback.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zj::graphics {
class CImage;
}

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
    // A request's completion: success and the result's "code" (3 when nobody is left
    // within today's limit, 0 when the plug-in refused every send).
    using SocialCallback = std::function<void(bool, int32_t)>;
    // Key recipients with the blocker each key is for.
    using KeyRecipients = std::vector<std::pair<SocialInfoPtr, int32_t>>;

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

    // Requests to friends: one message per recipient, the results written into the friends'
    // records and the social section, the completed action recorded on the command server
    // and the callback called once (or "social_error_login_needed" raised instead). The
    // four list requests need a logged-in plug-in and respect the daily limits where the
    // configuration asks for it.
    void AskKeys(const SocialInfoList& recipients, int32_t blockerId, SocialCallback callback);
    void AskLives(const SocialInfoList& recipients, SocialCallback callback);
    void GiveLives(const SocialInfoList& recipients, SocialCallback callback);
    void InviteFriends(const SocialInfoList& recipients, SocialCallback callback);
    // Answers friends' requests: lives and keys, without a login test or a limit.
    void GiftLivesAndKeys(const SocialInfoList& lives, const KeyRecipients& keys, SocialCallback callback);
    // A present to every recipient with the game, an invitation to every other.
    void GivePresents(const SocialInfoList& recipients, SocialCallback callback);
    // The first brag after a reset registers the one result handler; a refused brag calls
    // back (false, 0) and gives its handler up.
    void SendBrag(const SocialInfo& user, int32_t value, SocialCallback callback);
    void ResetBragHandler() { m_bragHandlerRegistered = false; }
    // Whether the daily limit applies to the request type on the current network; read
    // once per type for the manager's life.
    bool IsGiftDailyQuotaChecked(const std::string& type);

private:
    // One request listening under one result name: the recipients whose results are still
    // due and the request's multi-callback.
    struct ResultChannel {
        uint64_t request;
        std::vector<std::string> pending;
        helpers::CMultiCallback callback;
    };
    // A hook of a request: the result and the request's time.
    using RequestHook = std::function<void(const Value& result, int32_t requestTime)>;
    // Records a completed request for the sends that were taken, by recipient index.
    using RequestRecord = std::function<void(const std::vector<bool>& taken)>;
    // A user id to send to and its index among the request's recipients.
    using Send = std::pair<std::string, size_t>;
    struct ListRequestKind;

    // Records a completed list request with the game ids of the taken sends.
    using IdsRecord = std::function<void(const std::vector<int32_t>& gameIds)>;
    void RunListRequest(const ListRequestKind& kind, const SocialInfoList& recipients, RequestHook hook,
                        IdsRecord record, SocialCallback callback);
    // The completion shared by a request's multi-callbacks: record, report, stop listening.
    helpers::CMultiCallback::Function MakeCompletion(uint64_t request, std::shared_ptr<std::vector<bool>> taken,
                                                     RequestRecord record, SocialCallback callback);
    // Starts listening under the name (its one handler comes with the first channel).
    void OpenChannel(const std::string& name, uint64_t request, const std::vector<Send>& sends,
                     helpers::CMultiCallback callback);
    // Sends each message in order; a refused send is handed to the request at once as a
    // failed result of code 0.
    void SendEach(const std::string& name, uint64_t request, const std::vector<Send>& sends,
                  bool (api::ISocial::*send)(const std::string&), std::vector<bool>& taken);
    // Hands a result to the request holding its "friend_id", else to the oldest still
    // expecting the name; a result nobody expects changes nothing.
    void RouteResult(const std::string& name, const Value& event);
    // A copy of the user id: it may be the pending entry that is erased.
    void HandToRequest(const std::string& name, uint64_t request, const Value& event, std::string userId);
    // Drops the request's channels; a name nobody listens under loses its handler.
    void CloseRequest(uint64_t request);
    // The friend of the manager's list with the result's "friend_id", or null.
    SocialInfoPtr FindFriendOfResult(const Value& result) const;
    // A hook that writes the request time into the result's friend's record under key.
    RequestHook StampFriendOnSuccess(const char* key);
    // The hooks' common part: on a failure of code 1, "social_error_login_needed".
    static bool IsSuccessElseRaise(const Value& result);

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
    bool m_bragHandlerRegistered = false;
    // The requests waiting for results, by result name, oldest first.
    std::map<std::string, std::list<ResultChannel>> m_channels;
    uint64_t m_lastRequest = 0;
    std::map<std::string, bool> m_giftQuotas;
    // The network asked for a new login ("social_error_login_needed").
    bool m_loginNeeded = false;
    // The logout scene was requested for that; cleared by Login.
    bool m_accountDetached = false;
};

// Whether the daily limit applies to the request type ("ask_key", "ask_live", "give_live",
// "invite", "give_present") on the current network: misc.config "config"
// "check_gift_daily_quota" "<network>" "<type>", false when missing. Kept per type for the
// run by the social manager.
bool CheckGiftDailyQuota(const std::string& type);
// Appends the game and user ids of the list's records in order, at most count of them when
// the type's quota applies (empty entries skipped); what is left of the count.
int32_t CollectSocialRecipients(const std::string& type, int32_t count, const CSocialManager::SocialInfoList& list,
                                std::vector<int32_t>& gameIds, std::vector<std::string>& userIds);
// Calls back (success, code), or raises "social_error_login_needed" instead for a failure of
// code 1.
void ReportSocialResult(const Value& result, const CSocialManager::SocialCallback& callback);

// The "user_id" of a value tree as a string.
const std::string& GetUserIdOf(const Value& tree);
// The 1-based position of the first entry with the user id; 0 when there is none.
int FindUserIndex(const CSocialManager::SocialInfoList& list, const std::string& userId);
// The nicknames compared in UTF-16 code units.
bool LessByNickname(const CSocialManager::SocialInfoPtr& a, const CSocialManager::SocialInfoPtr& b);
bool GreaterByValue(const CSocialManager::SocialInfoPtr& a, const CSocialManager::SocialInfoPtr& b);
// Lower scores first, entries without a score last.
bool LessByScore(const CSocialManager::SocialInfoPtr& a, const CSocialManager::SocialInfoPtr& b);

// The picture of the address once the social manager has it, sharing the cache's texture so
// that it outlives a cleared cache; false while it is not ready or there is no social manager
// (the first request starts its download).
bool TakeAvatarImage(const std::string& url, zj::graphics::CImage& image);

} // namespace game
