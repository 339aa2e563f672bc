#pragma once

#include "game/app/api/Plugin.h"

#include <cstdint>

namespace game::api {

// The optional counter of player actions; the desktop host has none.
class ICounterPlugin : public IPlugin {
public:
    // Counts amount actions of kind.
    virtual void Count(int32_t kind, int32_t amount) = 0;
};

} // namespace game::api
