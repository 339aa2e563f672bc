#pragma once

// The application's list of event receivers, in registration order. It does not own
// them. A receiver may add or remove itself or others, or destroy itself, while the list
// is being walked: removals are marked and swept when the outermost walk ends, and
// receivers added during a walk are reached in the same walk. Main thread only.
#include <list>

namespace game {

class Value;
namespace api {
class IEvent;
}

class CEventReceiverList {
public:
    // Null and already listed receivers are ignored.
    void Add(api::IEvent* receiver);
    // Null and unknown receivers are ignored.
    void Remove(api::IEvent* receiver);
    // Every receiver's ReceiveEvent, when the event has the member "id" (of any type).
    void Transmit(const Value& event);
    // Every receiver's Update, once per frame.
    void UpdateAll();
    // Forgets every receiver without notifying any.
    void Clear();
    bool Contains(const api::IEvent* receiver) const;
    int Size() const;

private:
    struct CEntry {
        api::IEvent* receiver;
        bool removed;
    };
    template <typename Call>
    void Walk(Call call);
    // The listed entry of receiver that is not marked removed.
    std::list<CEntry>::const_iterator Find(const api::IEvent* receiver) const;

    std::list<CEntry> m_entries;
    int m_walkDepth = 0;
    bool m_sweepPending = false;
};

} // namespace game
