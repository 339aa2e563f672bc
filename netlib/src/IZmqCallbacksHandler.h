#pragma once

#include "netlib/src/EventManager.h"
#include "netlib/src/ZmqEvents.h"

#include <cstdint>

namespace netlib {

class IZmqSession;

// Receives a ZeroMQ session's events, immediately on the posting thread or queued until
// the session's owner polls it. Going away detaches it from every session it is
// registered with.
class IZmqCallbacksHandler {
public:
    using Event = ZmqSessionEvent;

    virtual ~IZmqCallbacksHandler();
    virtual void OnStatus(const ZmqStatus& status, IZmqSession* session) = 0;
    virtual void OnReservedEvent(const int32_t& value, IZmqSession* session) = 0;
    virtual void OnMessage(const ZmqMessage& message, IZmqSession* session) = 0;

    // Written by event managers only, each under its own lock.
    helpers::HandlerRegistrations m_Registrations;
};

} // namespace netlib
