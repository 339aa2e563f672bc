#pragma once

// The in-game publish/subscribe hub that a level scene, a level model or a dialog
// carries as a base. Subscribers register a function for one event name or one event
// id and keep the returned handle; a weak subscription lasts as long as somebody owns
// that handle, a strong one as long as the dispatcher. Main thread only.
#include "game/app/EventObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace game {

// The subscriber's function, shared between its handle and a strong subscription.
class EventHandler {
public:
    using Function = std::function<void(const EventObject&)>;

    explicit EventHandler(const Function& function) : m_function(function) {}
    // Writes "Destructed" to the application's debug output.
    ~EventHandler();
    EventHandler(const EventHandler&) = delete;
    EventHandler& operator=(const EventHandler&) = delete;

    // An empty function is never called.
    void Call(const EventObject& event) const;

private:
    Function m_function;
};

// One subscription entry as the dispatcher keeps it.
class IEventHolder {
public:
    virtual ~IEventHolder() = default;
    virtual void Invoke(const EventObject& event) = 0;
    virtual bool IsAlive() = 0;
    virtual bool IsSame(const EventHandler* handler) = 0;
};

// Keeps its handler alive for the dispatcher's lifetime.
class EventHolder final : public IEventHolder {
public:
    explicit EventHolder(const std::shared_ptr<EventHandler>& handler) : m_handler(handler) {}
    void Invoke(const EventObject& event) override;
    bool IsAlive() override { return true; }
    bool IsSame(const EventHandler* handler) override { return m_handler.get() == handler; }

private:
    std::shared_ptr<EventHandler> m_handler;
};

// Alive while the subscriber still owns the handle.
class WeakEventHolder final : public IEventHolder {
public:
    explicit WeakEventHolder(const std::shared_ptr<EventHandler>& handler) : m_handler(handler) {}
    void Invoke(const EventObject& event) override;
    bool IsAlive() override { return !m_handler.expired(); }
    bool IsSame(const EventHandler* handler) override { return m_handler.lock().get() == handler; }

private:
    std::weak_ptr<EventHandler> m_handler;
};

class EventDispatcher {
public:
    using Function = EventHandler::Function;

    EventDispatcher();
    // Destroys every holder still listed; the handles of the subscribers stay valid.
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    std::shared_ptr<EventHandler> Subscribe(const std::string& name, const Function& function, bool weak);
    std::shared_ptr<EventHandler> Subscribe(int id, const Function& function, bool weak);

    // Calls the live subscriptions of the event's name (or, for an empty name, of its id)
    // in subscription order, including those subscribed during the walk. A handler may
    // subscribe, send further events and even destroy the dispatcher's owner.
    void SendEvent(const EventObject& event);
    void SendEvent(const std::string& name);
    void SendEvent(const std::string& name, const Value& params);
    void SendEvent(int id);
    void SendEvent(int id, const Value& params);

private:
    using HolderList = std::vector<std::unique_ptr<IEventHolder>>;
    struct CTables;

    static std::shared_ptr<EventHandler> AddHolder(HolderList& list, const Function& function, bool weak);

    // The tables. A handler that destroys the dispatcher's owner hands them over to the
    // dispatches on the stack: every holder stays (so no call loses its handler), a flag
    // ends their walks, and the outermost one frees them.
    std::unique_ptr<CTables> m_tables;
};

} // namespace game
