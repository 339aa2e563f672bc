#pragma once

#include "game/app/api/Plugin.h"

namespace game::api {

// The optional promotion plug-in; the desktop host has none.
class IPromoPlugin : public IPlugin {
public:
    // The application window became active.
    virtual void OnActivated() = 0;
    // The map scene opened for the first time.
    virtual void OnMapEntered() = 0;
    // The player has just logged in through the social network.
    virtual void OnSocialLogin() = 0;
};

} // namespace game::api
