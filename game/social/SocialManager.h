#pragma once

// The social features' manager: an application-event receiver for the game's lifetime.
// In this form it follows the social plug-in's login state from its result events, names
// the logged-in user and holds the friends list; leaderboards and requests come later.
#include "game/app/Value.h"
#include "game/app/api/Event.h"

#include <memory>
#include <string>
#include <vector>

namespace game {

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

    void Update() override {}
    // Acts on the plug-in's login, logout, unregistration and user data results, in any
    // state.
    void ReceiveEvent(const Value& event) override;
    // Empties the avatar image cache.
    void ClearAvatarCache() {}

    int GetLoginState() const { return m_state; }
    // The token of the last successful login; empty otherwise.
    const std::string& GetAccessToken() const { return m_accessToken; }
    // The plug-in's "user_id" of the user while logged in with the user's data; else "".
    std::string GetNetworkUserId() const;
    // The friends, in list order; empty until the friends information is read.
    SocialInfoList& GetFriends() { return m_friends; }
    // The friends whose record says "supported_device", in list order.
    SocialInfoList GetFriendsWithSupportedDevice() const;

private:
    void OnLoginResult(const Value& event);
    void OnLogoutResult(const Value& event);
    void OnUserInfoResult(const Value& event);

    int m_state = StateNeverLoggedIn;
    std::string m_accessToken;
    SocialInfoList m_friends;
};

} // namespace game
