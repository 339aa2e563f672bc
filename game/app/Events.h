#pragma once

// Building and sending application events: an event is an object Value whose "id" member
// names it; its other members are its parameters. Sending is synchronous.
#include "game/app/Value.h"

#include <string>

namespace game {

// An object with "id" set to name.
Value MakeEvent(const std::string& name);
// The event's member key for writing, inserted when missing.
Value& EventParam(Value& event, const std::string& key);
// Hands the event to the application's transmitter; dropped when its "id" is not a
// non-empty text or when there is no application.
void SendEvent(const Value& event);
// "shutdown_app" with "reason" "go_map".
void SendGoMapShutdownEvent();

} // namespace game
