#pragma once

namespace game {

class Value;

// The application side of the event bus: hands an event to every registered receiver.
class IEventTransmitter {
public:
    virtual ~IEventTransmitter() = default;
    virtual void Transmit(const Value& event) = 0;
};

} // namespace game
