#include "game/app/EventReceiver.h"

#include "game/app/ApplicationLink.h"
#include "game/app/EventReceiverList.h"
#include "game/app/Value.h"

#include <iterator>
#include <utility>

namespace game {

namespace {

CEventReceiverList* LinkedReceivers()
{
    const CApplicationLink* link = GetApplicationLink();
    return link ? link->receivers : nullptr;
}

} // namespace

CEventReceiver::CEventReceiver() : m_state(std::make_shared<CState>())
{
    if (CEventReceiverList* receivers = LinkedReceivers())
        receivers->Add(this);
}

CEventReceiver::~CEventReceiver()
{
    if (CEventReceiverList* receivers = LinkedReceivers())
        receivers->Remove(this);
    // A dispatch still on the stack owns the entries from here and stops after its call.
    m_state->alive = false;
}

void CEventReceiver::AddEntry(const char* name, Handler handler, Callback callback, bool once)
{
    m_state->entries.push_back({std::move(handler), std::move(callback), name ? name : "", once, 0});
}

void CEventReceiver::AddEventHandler(const char* name, Handler handler, bool once)
{
    AddEntry(name, std::move(handler), nullptr, once);
}

void CEventReceiver::AddEventCallback(const char* name, Callback callback, bool once)
{
    AddEntry(name, nullptr, std::move(callback), once);
}

template <typename Pred>
void CEventReceiver::RemoveWhere(Pred pred)
{
    std::list<CEntry>& entries = m_state->entries;
    for (auto it = entries.begin(); it != entries.end();) {
        if (!pred(*it)) {
            ++it;
        } else if (it->running > 0) {
            it->once = true;
            ++it;
        } else {
            it = entries.erase(it);
        }
    }
}

void CEventReceiver::RemoveEventHandler(const char* name)
{
    const std::string key = name ? name : "";
    RemoveWhere([&key](const CEntry& entry) { return entry.name == key; });
}

void CEventReceiver::RemoveAllEventHandlers()
{
    RemoveWhere([](const CEntry&) { return true; });
}

void CEventReceiver::ReceiveEvent(const Value& event)
{
    const std::string& name = event["id"].AsString();
    const std::shared_ptr<CState> state = m_state;
    std::list<CEntry>& entries = state->entries;
    // Only running entries are never erased, and the walk stands only on the running one,
    // so entries appended during a call are reached and erased ones are skipped.
    for (auto it = entries.begin(); it != entries.end();) {
        // A once entry already running further up the stack has had its one call.
        if (it->name != name || (it->once && it->running > 0) || (!it->handler && !it->callback)) {
            ++it;
            continue;
        }
        ++it->running;
        if (it->handler)
            it->handler(event);
        else
            it->callback();
        --it->running;
        if (!state->alive)
            return; // the receiver is gone; the entries go with the last dispatch
        const auto next = std::next(it);
        if (it->once && it->running == 0)
            entries.erase(it);
        it = next;
    }
}

} // namespace game
