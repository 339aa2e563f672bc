#pragma once

// What a tutorial knows of the level it runs on; the scene's named events arrive on it.
#include "game/app/EventDispatcher.h"

namespace game::tutorial {

class CContext : public EventDispatcher {
public:
    CContext() = default;
    virtual ~CContext() = default;
};

} // namespace game::tutorial
