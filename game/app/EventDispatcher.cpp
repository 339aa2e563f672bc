#include "game/app/EventDispatcher.h"

#include "game/app/ApplicationLink.h"

#include <algorithm>
#include <map>
#include <utility>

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
    // The holder outlives the call: a dispatch keeps its dispatcher's holders alive.
    m_handler->Call(event);
}

void WeakEventHolder::Invoke(const EventObject& event)
{
    if (const std::shared_ptr<EventHandler> handler = m_handler.lock())
        handler->Call(event);
}

struct EventDispatcher::CTables {
    std::map<std::string, HolderList> byName;
    std::map<int, HolderList> byId;
    // Cleared when the dispatcher is destroyed.
    bool alive = true;
    // Dispatches on the stack; dead holders are erased only when the outermost one ends,
    // so that no walk loses its place and each holder is destroyed once.
    int depth = 0;
    std::vector<std::pair<HolderList*, IEventHolder*>> dead;

    // Walks list; false when the dispatcher was destroyed during a call.
    bool Walk(HolderList& list, const EventObject& event);
    void MarkDead(HolderList& list, IEventHolder* holder);
    void RemoveDead();
};

bool EventDispatcher::CTables::Walk(HolderList& list, const EventObject& event)
{
    // By index: subscriptions appended during a call are reached, and nothing is erased
    // while any walk runs.
    for (size_t i = 0; i < list.size(); ++i) {
        IEventHolder* holder = list[i].get();
        if (!holder->IsAlive()) {
            MarkDead(list, holder);
            continue;
        }
        holder->Invoke(event);
        if (!alive)
            return false;
    }
    return true;
}

void EventDispatcher::CTables::MarkDead(HolderList& list, IEventHolder* holder)
{
    const auto same = [holder](const std::pair<HolderList*, IEventHolder*>& entry) { return entry.second == holder; };
    if (std::find_if(dead.begin(), dead.end(), same) == dead.end())
        dead.emplace_back(&list, holder);
}

void EventDispatcher::CTables::RemoveDead()
{
    std::vector<std::pair<HolderList*, IEventHolder*>> removed;
    removed.swap(dead);
    for (const auto& [list, holder] : removed) {
        const auto found = std::find_if(list->begin(), list->end(),
            [holder = holder](const std::unique_ptr<IEventHolder>& entry) { return entry.get() == holder; });
        if (found != list->end())
            list->erase(found);
    }
}

EventDispatcher::EventDispatcher() : m_tables(std::make_unique<CTables>())
{
}

EventDispatcher::~EventDispatcher()
{
    if (m_tables->depth > 0) {
        m_tables->alive = false;
        m_tables.release(); // the outermost dispatch frees them
    }
}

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
    return AddHolder(m_tables->byName[name], function, weak);
}

std::shared_ptr<EventHandler> EventDispatcher::Subscribe(int id, const Function& function, bool weak)
{
    return AddHolder(m_tables->byId[id], function, weak);
}

void EventDispatcher::SendEvent(const EventObject& event)
{
    HolderList* list = nullptr;
    if (!event.GetName().empty()) {
        const auto found = m_tables->byName.find(event.GetName());
        if (found != m_tables->byName.end())
            list = &found->second;
    } else {
        const auto found = m_tables->byId.find(event.GetId());
        if (found != m_tables->byId.end())
            list = &found->second;
    }
    if (list == nullptr)
        return;
    // Not through the member from here on: the walk may outlive this dispatcher.
    CTables* tables = m_tables.get();
    ++tables->depth;
    const bool finished = tables->Walk(*list, event);
    const bool outermost = --tables->depth == 0;
    if (!finished) {
        if (outermost)
            delete tables;
        return;
    }
    if (outermost && !tables->dead.empty())
        tables->RemoveDead();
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
