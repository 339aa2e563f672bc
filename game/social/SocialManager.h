#pragma once

// The social features' manager: an application-event receiver for the game's lifetime.
// In this form it follows the social plug-in's login state from its result events and
// names the logged-in user; friends, leaderboards and requests come later.
#include "game/app/api/Event.h"

#include <string>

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

private:
    void OnLoginResult(const Value& event);
    void OnLogoutResult(const Value& event);
    void OnUserInfoResult(const Value& event);

    int m_state = StateNeverLoggedIn;
    std::string m_accessToken;
};

} // namespace game
