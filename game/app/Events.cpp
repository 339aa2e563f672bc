/*
 * Builds events as object Values and hands them to the transmitter of the application link. The
 * link is looked up on every send, so an event sent before it is set or after it is withdrawn is
 * dropped.
 */
#include "game/app/Events.h"

#include "game/app/ApplicationLink.h"
#include "game/app/EventTransmitter.h"

namespace game {

Value MakeEvent(const std::string& name)
{
    Value event(Value::ValueTypeObject);
    event["id"] = Value(name);
    return event;
}

Value& EventParam(Value& event, const std::string& key)
{
    return event[key];
}

void SendEvent(const Value& event)
{
    if (event["id"].AsString().empty())
        return;
    const CApplicationLink* link = GetApplicationLink();
    if (link && link->transmitter)
        link->transmitter->Transmit(event);
}

void SendGoMapShutdownEvent()
{
    Value event = MakeEvent("shutdown_app");
    EventParam(event, "reason") = Value("go_map");
    SendEvent(event);
}

} // namespace game
