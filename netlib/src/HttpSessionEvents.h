#pragma once

#include "netlib/src/EventManager.h"
#include "netlib/src/IHttpOperation.h"

#include <cstdint>
#include <memory>

namespace netlib {

class IHttpSession;

enum HttpSessionEventType : int32_t {
    kRequestCompletedHttpSessionEvent = 0,
};

// The base of a session wrapper's events, routed by `type`.
class HttpSessionEvent {
public:
    explicit HttpSessionEvent(int32_t eventType) : type(eventType) {}
    virtual ~HttpSessionEvent();

    int32_t type;
};

// An operation that ended completed or failed.
class HttpSessionRequestCompletedEvent : public HttpSessionEvent {
public:
    explicit HttpSessionRequestCompletedEvent(std::shared_ptr<IHttpOperation> completed)
        : HttpSessionEvent(kRequestCompletedHttpSessionEvent)
        , operation(std::move(completed))
    {
    }

    std::shared_ptr<IHttpOperation> operation;
};

// Receives the operations of a session wrapper once they end. Going away detaches it
// from every wrapper it is registered with.
class IHttpEventsHandler {
public:
    using Event = HttpSessionEvent;

    virtual ~IHttpEventsHandler();
    virtual void OnRequestCompleted(const std::shared_ptr<IHttpOperation>& operation, IHttpSession* session) = 0;

    // Written by event managers only, each under its own lock.
    helpers::HandlerRegistrations m_Registrations;
};

} // namespace netlib
