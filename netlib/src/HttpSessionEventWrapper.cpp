/*
 * Links the callbacks of a session's operations to an event manager's handlers. A finished
 * operation becomes an event, which the manager passes back here for delivery to each handler.
 * Callbacks and wrapper share a guard, whose pointer tells a late callback whether the wrapper
 * still exists.
 */
#include "netlib/src/HttpSessionEventWrapper.h"

#include "gemkplatform/src/common/Log.h"

#include <mutex>

namespace netlib {

struct HttpSessionEventWrapper::SGuard {
    std::mutex mutex;
    HttpSessionEventWrapper* wrapper = nullptr; // null once the wrapper goes
};

HttpSessionEventWrapper::HttpSessionEventWrapper(std::shared_ptr<IHttpSession> session)
    : EventManager(this)
    , m_Session(std::move(session))
    , m_Guard(std::make_shared<SGuard>())
{
    m_Guard->wrapper = this;
}

HttpSessionEventWrapper::~HttpSessionEventWrapper()
{
    {
        std::lock_guard<std::mutex> lock(m_Guard->mutex);
        m_Guard->wrapper = nullptr;
    }
    // Released after the guard's lock is dropped: the last release runs the session's destructor,
    // which may call into the pool.
    m_Session.reset();
}

std::shared_ptr<IHttpOperation> HttpSessionEventWrapper::CreateOperation(const HttpRequest& request)
{
    // The callback captures the guard instead of this, so what it locks exists for as long as the
    // operation keeps the callback.
    const std::shared_ptr<SGuard> guard = m_Guard;
    return m_Session->CreateOperation(request, [guard](const std::shared_ptr<IHttpOperation>& operation) {
        std::lock_guard<std::mutex> lock(guard->mutex);
        if (guard->wrapper)
            guard->wrapper->OnRequestCompleted(operation);
    });
}

void HttpSessionEventWrapper::OnRequestCompleted(const std::shared_ptr<IHttpOperation>& operation)
{
    // The callback also comes for the connecting and executing states, which are no completion.
    if (!operation->IsStateFinished())
        return;
    PostEvent(std::make_unique<HttpSessionRequestCompletedEvent>(operation));
}

void HttpSessionEventWrapper::RedirectEventToHandlers(const HttpSessionEvent* event, std::list<IHttpEventsHandler*> handlers)
{
    const auto* completed = dynamic_cast<const HttpSessionRequestCompletedEvent*>(event);
    if (event->type != kRequestCompletedHttpSessionEvent || !completed) {
        GEMK_LOG(gemk::log::Level::Check) << "Unknown event type" << event->type;
        return;
    }
    for (IHttpEventsHandler* handler : handlers)
        handler->OnRequestCompleted(completed->operation, m_Session.get());
}

} // namespace netlib
