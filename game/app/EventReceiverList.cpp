/*
 * Keeps the receivers in a linked list and calls them for events and frame updates. Transmit and
 * UpdateAll both go through Walk, whose depth counter tells Remove and Clear whether they may
 * erase nodes or only mark them.
 */
#include "game/app/EventReceiverList.h"

#include "game/app/Value.h"
#include "game/app/api/Event.h"

#include <iterator>

namespace game {

std::list<CEventReceiverList::CEntry>::const_iterator CEventReceiverList::Find(const api::IEvent* receiver) const
{
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        // A receiver removed and added again during one walk has a marked entry and a fresh one;
        // passing over the marked one lets Add append the fresh one.
        if (it->receiver == receiver && !it->removed)
            return it;
    }
    return m_entries.end();
}

void CEventReceiverList::Add(api::IEvent* receiver)
{
    if (receiver && Find(receiver) == m_entries.end())
        m_entries.push_back({receiver, false});
}

void CEventReceiverList::Remove(api::IEvent* receiver)
{
    for (auto it = m_entries.begin(); receiver && it != m_entries.end(); ++it) {
        if (it->receiver != receiver || it->removed)
            continue;
        if (m_walkDepth == 0) {
            m_entries.erase(it);
        } else {
            it->removed = true; // a walk may stand on this node; the outermost walk sweeps it
            m_sweepPending = true;
        }
        return;
    }
}

bool CEventReceiverList::Contains(const api::IEvent* receiver) const
{
    return Find(receiver) != m_entries.end();
}

int CEventReceiverList::Size() const
{
    // Marked entries stay in the list during a walk, so they are left out: three entries with one
    // marked give 2.
    int count = 0;
    for (const CEntry& entry : m_entries)
        count += entry.removed ? 0 : 1;
    return count;
}

void CEventReceiverList::Clear()
{
    if (m_walkDepth == 0) {
        m_entries.clear();
        return;
    }
    for (CEntry& entry : m_entries)
        entry.removed = true;
    m_sweepPending = true;
}

template <typename Call>
void CEventReceiverList::Walk(Call call)
{
    ++m_walkDepth;
    // Nodes are only erased by the sweep below, so the iterator stays valid across calls
    // whatever the receivers do; the next one is taken after each call.
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        // The mark is tested before the pointer is followed, because a removed receiver may
        // already be destroyed.
        if (!it->removed)
            call(*it->receiver);
    }
    // A receiver that transmits inside its own call starts a nested walk; that one takes the depth
    // from 2 to 1 and sweeps nothing, as the outer walk still stands on a node.
    if (--m_walkDepth == 0 && m_sweepPending) {
        m_sweepPending = false;
        m_entries.remove_if([](const CEntry& entry) { return entry.removed; });
    }
}

void CEventReceiverList::Transmit(const Value& event)
{
    if (!event.HasKey("id"))
        return;
    Walk([&event](api::IEvent& receiver) { receiver.ReceiveEvent(event); });
}

void CEventReceiverList::UpdateAll()
{
    Walk([](api::IEvent& receiver) { receiver.Update(); });
}

} // namespace game
