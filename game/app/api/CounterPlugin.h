#pragma once

#include "game/app/api/Plugin.h"

#include <cstdint>

namespace game::api {

// The optional game-services plug-in: the platform's account with its
// counters and achievements; the desktop host has none. Login and logout
// finish later: their results arrive as the application events
// "gameplay_integration_login_result" {"success": bool} and
// "gameplay_integration_logout_result".
class ICounterPlugin : public IPlugin {
public:
    // Counts amount actions of kind.
    virtual void Count(int32_t kind, int32_t amount) = 0;
    // Starts the player's login to the game services.
    virtual void Login() = 0;
    // Starts the player's logout from the game services.
    virtual void Logout() = 0;
    // True while the player is logged in to the game services.
    virtual bool IsLoggedIn() = 0;
    // Opens the platform's achievements screen.
    virtual void ShowAchievements() = 0;
};

} // namespace game::api
