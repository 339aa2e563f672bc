#pragma once

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace netlib::helpers {

// What a handler interface carries for the managers it is registered with: per manager
// (by address) the action that removes the handler from it. Managers write it under
// their own locks; the handler's destructor walks it.
using HandlerRegistrations = std::map<const void*, std::function<void()>>;

// For the destructor of a handler interface: removes the handler from every manager it is
// still registered with, lowest manager address first.
inline void DetachFromManagers(HandlerRegistrations& registrations)
{
    while (!registrations.empty()) {
        const auto first = registrations.begin();
        const void* manager = first->first;
        const size_t before = registrations.size();
        // A copy: the action erases the entry that holds it.
        const std::function<void()> action = first->second;
        action();
        if (registrations.size() == before)
            registrations.erase(manager);
    }
}

// Hands events from an owner to registered handlers: immediate handlers at once on the
// posting thread, queued handlers one event per ProcessNextEvent on the calling thread.
// The owner routes each event by its type in RedirectEventToHandlers(event, handlers).
//
// The lock is held while the owner delivers. A call from the delivering thread during its
// own delivery does not lock again: AddHandler and RemoveHandler change the lists at once
// (the delivery in progress walks its copy), PostEvent routes the event right after the
// current delivery, and ProcessNextEvent returns the default result. Other threads wait.
//
// Handler must declare `using Event = <event base>;` and a public HandlerRegistrations
// member m_Registrations.
template <class Handler, class Owner, class Result>
class EventManager {
public:
    using Event = typename Handler::Event;
    using HandlerList = std::list<Handler*>;

    explicit EventManager(Owner* owner) : m_Owner(owner) {}
    // With a first handler, registered before any other thread can see the manager: no
    // lock is taken, so a manager made under another object's lock adds no lock order.
    EventManager(Owner* owner, Handler* handler, bool queued) : m_Owner(owner) { Register(handler, queued); }

    ~EventManager()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            ForgetAll(m_QueuedHandlers);
            ForgetAll(m_ImmediateHandlers);
        }
        m_QueuedEvents.clear();
        m_ReentrantPosts.clear();
    }

    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    void AddHandler(Handler* handler, bool queued)
    {
        const CAccess access(*this);
        Register(handler, queued);
    }

    // A handler in neither list is ignored.
    void RemoveHandler(Handler* handler)
    {
        const CAccess access(*this);
        if (EraseFirst(m_QueuedHandlers, handler) || EraseFirst(m_ImmediateHandlers, handler))
            handler->m_Registrations.erase(this);
    }

    // The event is kept only when a queued handler is registered once the immediate ones
    // have seen it; otherwise it is destroyed before the call returns.
    void PostEvent(std::unique_ptr<Event> event)
    {
        if (IsDeliveringOnThisThread()) {
            m_ReentrantPosts.push_back(std::move(event));
            return;
        }
        std::vector<std::unique_ptr<Event>> unqueued;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            Route(std::move(event), unqueued);
            RouteReentrantPosts(unqueued);
        }
    }

    // Delivers the oldest queued event to the queued handlers; the default result when
    // there is no event or no queued handler.
    Result ProcessNextEvent()
    {
        Stored result{};
        if (!IsDeliveringOnThisThread()) {
            std::vector<std::unique_ptr<Event>> delivered;
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (!m_QueuedEvents.empty() && !m_QueuedHandlers.empty()) {
                result = Deliver(m_QueuedEvents.front().get(), m_QueuedHandlers);
                delivered.push_back(std::move(m_QueuedEvents.front()));
                m_QueuedEvents.pop_front();
            }
            RouteReentrantPosts(delivered);
        }
        if constexpr (std::is_void_v<Result>)
            static_cast<void>(result);
        else
            return result;
    }

    // True on the thread that is delivering an event of this manager, during the delivery.
    bool IsDeliveringOnThisThread() const { return m_DeliveringThread.load() == std::this_thread::get_id(); }

private:
    void Register(Handler* handler, bool queued)
    {
        (queued ? m_QueuedHandlers : m_ImmediateHandlers).push_back(handler);
        // An entry already there stays.
        handler->m_Registrations.emplace(this, [this, handler] { RemoveHandler(handler); });
    }

    using Stored = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;

    // Locks the manager unless this thread delivers, and so holds the lock already.
    class CAccess {
    public:
        explicit CAccess(EventManager& manager)
        {
            if (!manager.IsDeliveringOnThisThread())
                m_Lock = std::unique_lock<std::mutex>(manager.m_Mutex);
        }

    private:
        std::unique_lock<std::mutex> m_Lock;
    };

    // Marks this thread as the delivering one for the scope.
    class CDeliveryScope {
    public:
        explicit CDeliveryScope(EventManager& manager) : m_Manager(manager)
        {
            m_Manager.m_DeliveringThread.store(std::this_thread::get_id());
        }
        ~CDeliveryScope() { m_Manager.m_DeliveringThread.store(std::thread::id()); }
        CDeliveryScope(const CDeliveryScope&) = delete;
        CDeliveryScope& operator=(const CDeliveryScope&) = delete;

    private:
        EventManager& m_Manager;
    };

    static bool EraseFirst(HandlerList& list, Handler* handler)
    {
        const auto it = std::find(list.begin(), list.end(), handler);
        if (it == list.end())
            return false;
        list.erase(it);
        return true;
    }

    void ForgetAll(HandlerList& list)
    {
        while (!list.empty()) {
            list.front()->m_Registrations.erase(this);
            list.pop_front();
        }
    }

    // Caller holds the lock. The owner gets its own copy of the list.
    Stored Deliver(Event* event, const HandlerList& handlers)
    {
        const CDeliveryScope scope(*this);
        if constexpr (std::is_void_v<Result>) {
            m_Owner->RedirectEventToHandlers(event, HandlerList(handlers));
            return Stored{};
        } else {
            return m_Owner->RedirectEventToHandlers(event, HandlerList(handlers));
        }
    }

    // Caller holds the lock: immediate delivery, then the queue or the unqueued list.
    void Route(std::unique_ptr<Event> event, std::vector<std::unique_ptr<Event>>& unqueued)
    {
        Deliver(event.get(), m_ImmediateHandlers);
        if (!m_QueuedHandlers.empty())
            m_QueuedEvents.push_back(std::move(event));
        else
            unqueued.push_back(std::move(event));
    }

    // Caller holds the lock: the events posted from inside the deliveries just made, which
    // may post again.
    void RouteReentrantPosts(std::vector<std::unique_ptr<Event>>& unqueued)
    {
        while (!m_ReentrantPosts.empty()) {
            std::unique_ptr<Event> event = std::move(m_ReentrantPosts.front());
            m_ReentrantPosts.pop_front();
            Route(std::move(event), unqueued);
        }
    }

    HandlerList m_ImmediateHandlers;
    HandlerList m_QueuedHandlers;
    std::deque<std::unique_ptr<Event>> m_QueuedEvents;
    std::mutex m_Mutex;
    Owner* m_Owner;
    std::atomic<std::thread::id> m_DeliveringThread{};
    // Posted by the delivering thread during a delivery; routed before the lock goes.
    std::deque<std::unique_ptr<Event>> m_ReentrantPosts;
};

} // namespace netlib::helpers
