#pragma once

#include "netlib/src/EventManager.h"
#include "netlib/src/HttpSessionEvents.h"
#include "netlib/src/IHttpSession.h"

#include <list>
#include <memory>

namespace netlib {

// Makes operations on a session and hands each one that ends completed or failed to the
// registered handlers, on the pool's worker thread for immediate ones. Nothing takes
// queued events from it. Destroying it waits for a delivery in progress; completions that
// come later are dropped.
class HttpSessionEventWrapper : public helpers::EventManager<IHttpEventsHandler, HttpSessionEventWrapper, void> {
public:
    explicit HttpSessionEventWrapper(std::shared_ptr<IHttpSession> session);
    ~HttpSessionEventWrapper();
    HttpSessionEventWrapper(const HttpSessionEventWrapper&) = delete;
    HttpSessionEventWrapper& operator=(const HttpSessionEventWrapper&) = delete;

    std::shared_ptr<IHttpOperation> CreateOperation(const HttpRequest& request);
    // The state callback of every operation made here.
    void OnRequestCompleted(const std::shared_ptr<IHttpOperation>& operation);
    // The event manager's delivery step.
    void RedirectEventToHandlers(const HttpSessionEvent* event, std::list<IHttpEventsHandler*> handlers);

private:
    struct SGuard;

    std::shared_ptr<IHttpSession> m_Session;
    // Shared with the operations' callbacks, which reach the wrapper only through it.
    std::shared_ptr<SGuard> m_Guard;
};

} // namespace netlib
