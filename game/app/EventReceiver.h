#pragma once

// A ready-made event receiver that dispatches application events to named handlers.
// It registers with the application for exactly its lifetime (nothing without one).
// Handlers may add and remove handlers, send further events that reach this receiver,
// and destroy the receiver, while they run.
#include "game/app/api/Event.h"

#include <functional>
#include <list>
#include <memory>
#include <string>

namespace game {

class CEventReceiver : public api::IEvent {
public:
    using Handler = std::function<void(const Value&)>;
    using Callback = std::function<void()>;

    CEventReceiver();
    ~CEventReceiver() override;
    CEventReceiver(const CEventReceiver&) = delete;
    CEventReceiver& operator=(const CEventReceiver&) = delete;

    // Appends an entry for name; several entries may share a name and all answer. A once
    // entry is erased right after its first call.
    void AddEventHandler(const char* name, Handler handler, bool once);
    void AddEventCallback(const char* name, Callback callback, bool once);
    // Erases every entry of name. An entry whose function is running is kept, made once,
    // and erased when its last running call returns.
    void RemoveEventHandler(const char* name);
    // The same for every entry.
    void RemoveAllEventHandlers();

    void Update() override {}
    void ReceiveEvent(const Value& event) override;

private:
    struct CEntry {
        Handler handler;
        Callback callback;
        std::string name;
        bool once;
        int running; // calls of this entry on the stack, at any nesting depth
    };
    // Shared with the dispatches on the stack, so that a handler destroying the receiver
    // leaves them entries that are still valid and a flag that ends their walk.
    struct CState {
        std::list<CEntry> entries;
        bool alive = true;
    };
    void AddEntry(const char* name, Handler handler, Callback callback, bool once);
    // Erases the entries that pass, apart from running ones, which are made once.
    template <typename Pred>
    void RemoveWhere(Pred pred);

    std::shared_ptr<CState> m_state;
};

} // namespace game
