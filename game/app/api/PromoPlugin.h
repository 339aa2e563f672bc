#pragma once

#include "game/app/Value.h"
#include "game/app/api/Plugin.h"

#include <cstdint>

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
    // A game event of that kind with its data (1 level paused with null, 3 level left with
    // the mission id, 6 a level result shown); a plug-in that follows none keeps this.
    virtual void Notify(int32_t /*kind*/, const Value& /*value*/) {}
    // Whether the map keeps the publisher's promo button; the platform decides.
    virtual bool ShouldShowPromoButton() { return true; }
};

} // namespace game::api
