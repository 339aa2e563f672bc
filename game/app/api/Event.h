#pragma once

#include "game/app/api/Plugin.h"

namespace game {
class Value;
}

namespace game::api {

// A receiver of application events, called in registration order for every event the
// application transmits.
class IEvent : public IPlugin {
public:
    virtual void ReceiveEvent(const Value& event) = 0;
};

} // namespace game::api
