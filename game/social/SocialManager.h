#pragma once

// The social features' manager: an application-event receiver for the game's lifetime.
// In this form it drives the social plug-in's login, logout and unregistration, follows
// the login state from the result events, names the logged-in user, holds the friends
// list, and sends the player to the logout scene when the network wants a new login;
// leaderboards and requests come later. The access token is kept in memory only.
#include "game/app/Value.h"
#include "game/app/api/Event.h"

#include <memory>
#include <string>
#include <vector>

namespace game {

namespace api {
class ISocial;
}

class CSocialManager : public api::IEvent {
public:
    enum LoginState : int {
        StateNeverLoggedIn = 0,
        StateLoggedOut = 1,
        // The user's data has arrived.
        StateLoggedIn = 2,
        StatePending = 3,
    };

    // One social user: the network's identity record and the game's record of the user.
    struct SocialInfo {
        Value identity;
        Value info;

        bool IsGameInstalled() const { return info["game_install"].AsBool(); }
        // 0 when missing.
        int32_t GetGameId() const { return info["game_id"].AsInt(); }
        bool HasSupportedDevice() const { return info["supported_device"].AsBool(); }
    };
    using SocialInfoList = std::vector<std::shared_ptr<SocialInfo>>;

    CSocialManager();
    ~CSocialManager() override;
    CSocialManager(const CSocialManager&) = delete;
    CSocialManager& operator=(const CSocialManager&) = delete;

    // Once per frame: the first login error since the last Login switches to the logout
    // scene with "account_detached".
    void Update() override;
    // Acts on the plug-in's login, logout, unregistration and user data results, in any
    // state, and on "social_error_login_needed".
    void ReceiveEvent(const Value& event) override;

    // Starts a social login; without force only when never logged in or logged out.
    // True when the plug-in took it (the state is then pending). Clears the login error
    // flags in every case.
    bool Login(bool force);
    // With the plug-in logged in: starts the logout (pending); otherwise logged out at once.
    void Logout();
    // As Logout, with the plug-in's unregistration.
    void Unregister();
    // Forgets the access token and the friends list; the state stays.
    void ResetSocialData();
    // Empties the avatar image cache.
    void ClearAvatarCache() {}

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
    // The friends, in list order; empty until the friends information is read.
    SocialInfoList& GetFriends() { return m_friends; }
    // The friends whose record says "supported_device", in list order.
    SocialInfoList GetFriendsWithSupportedDevice() const;
    // The player's 1-based place among the best maxCount results of the level's
    // leaderboard; 0 while no leaderboard is read.
    int GetPlayerPlace(const int& level, int maxCount);
    // Sends the player's time on the level (lower is better); false while leaderboards
    // are not served.
    bool SubmitLevelScore(const int& level, const int& score);

private:
    void OnLoginResult(const Value& event);
    void OnLogoutResult(const Value& event);
    void OnUserInfoResult(const Value& event);
    // Logout and Unregister: the plug-in's call runs only while it is logged in.
    void EndSession(bool (api::ISocial::*call)());
    // A plug-in, the user's data and a "user_id" in it.
    bool HasNetworkUser() const;

    int m_state = StateNeverLoggedIn;
    std::string m_accessToken;
    SocialInfoList m_friends;
    // The network asked for a new login ("social_error_login_needed").
    bool m_loginNeeded = false;
    // The logout scene was requested for that; cleared by Login.
    bool m_accountDetached = false;
};

} // namespace game
