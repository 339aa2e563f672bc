#include "game/app/EventDispatcher.h"

#include "game/app/ApplicationLink.h"

#include <algorithm>

namespace game {

EventHandler::~EventHandler()
{
    DebugPrint("Destructed");
}

void EventHandler::Call(const EventObject& event) const
{
    // An empty function would throw out of the frame; the subscription just stays silent.
    if (m_function)
        m_function(event);
}

void EventHolder::Invoke(const EventObject& event)
{
    // A local owner, so that the holder itself may be destroyed during the call.
    const std::shared_ptr<EventHandler> handler = m_handler;
    handler->Call(event);
}

void WeakEventHolder::Invoke(const EventObject& event)
{
    if (const std::shared_ptr<EventHandler> handler = m_handler.lock())
        handler->Call(event);
}

EventDispatcher::EventDispatcher() : m_aliveToken(std::make_shared<char>(0))
{
}

EventDispatcher::~EventDispatcher() = default;

std::shared_ptr<EventHandler> EventDispatcher::AddHolder(HolderList& list, const Function& function, bool weak)
{
    auto handler = std::make_shared<EventHandler>(function);
    if (weak)
        list.push_back(std::make_unique<WeakEventHolder>(handler));
    else
        list.push_back(std::make_unique<EventHolder>(handler));
    return handler;
}

std::shared_ptr<EventHandler> EventDispatcher::Subscribe(const std::string& name, const Function& function, bool weak)
{
    return AddHolder(GetNameList(name), function, weak);
}

std::shared_ptr<EventHandler> EventDispatcher::Subscribe(int id, const Function& function, bool weak)
{
    return AddHolder(GetIdList(id), function, weak);
}

void EventDispatcher::SendEvent(const EventObject& event)
{
    HolderList* list = nullptr;
    if (!event.GetName().empty()) {
        const auto found = m_byName.find(event.GetName());
        if (found != m_byName.end())
            list = &found->second;
    } else {
        const auto found = m_byId.find(event.GetId());
        if (found != m_byId.end())
            list = &found->second;
    }
    if (list == nullptr)
        return;
    ++m_depth;
    if (!Walk(*list, event))
        return;
    if (--m_depth == 0 && !m_dead.empty())
        RemoveDead();
}

bool EventDispatcher::Walk(HolderList& list, const EventObject& event)
{
    const std::weak_ptr<char> alive = m_aliveToken;
    // By index: subscriptions appended during a call are reached, and nothing is erased
    // while any walk runs.
    for (size_t i = 0; i < list.size(); ++i) {
        IEventHolder* holder = list[i].get();
        if (!holder->IsAlive()) {
            MarkDead(list, holder);
            continue;
        }
        holder->Invoke(event);
        if (alive.expired())
            return false;
    }
    return true;
}

void EventDispatcher::MarkDead(HolderList& list, IEventHolder* holder)
{
    const auto same = [holder](const std::pair<HolderList*, IEventHolder*>& dead) { return dead.second == holder; };
    if (std::find_if(m_dead.begin(), m_dead.end(), same) == m_dead.end())
        m_dead.emplace_back(&list, holder);
}

void EventDispatcher::RemoveDead()
{
    std::vector<std::pair<HolderList*, IEventHolder*>> dead;
    dead.swap(m_dead);
    for (const auto& [list, holder] : dead) {
        const auto found = std::find_if(list->begin(), list->end(),
            [holder = holder](const std::unique_ptr<IEventHolder>& entry) { return entry.get() == holder; });
        if (found != list->end())
            list->erase(found);
    }
}

void EventDispatcher::SendEvent(const std::string& name)
{
    SendEvent(EventObject(name));
}

void EventDispatcher::SendEvent(const std::string& name, const Value& params)
{
    SendEvent(EventObject(name, params));
}

void EventDispatcher::SendEvent(int id)
{
    SendEvent(EventObject(id));
}

void EventDispatcher::SendEvent(int id, const Value& params)
{
    SendEvent(EventObject(id, params));
}

} // namespace game
