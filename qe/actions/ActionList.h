#pragma once

#include "qe/actions/Action.h"

#include <vector>

namespace qe::actions {

// Called once when an action of a list has finished.
using ActionCallback = void (*)(void* user, CAction* action);

// Runs actions once per frame and reports the finished ones. Actions added are pending
// until the next Update, which moves them to the active ones first; a finished action
// calls its callback (when it has one and a user pointer) and leaves, an action asked to
// stop is aborted and leaves without a callback. Each entry holds a reference.
class CActionList {
public:
    CActionList();
    // Releases every entry without callbacks.
    ~CActionList();
    CActionList(const CActionList&) = delete;
    CActionList& operator=(const CActionList&) = delete;

    // Queues action (null is ignored); start calls its Start(0) first.
    void Add(CAction* action, ActionCallback callback, void* user, bool start = false);
    void Update();
    // Sets the stop request of every entry, active and pending.
    void CancelAll();
    // Drops every entry without Abort or callback. Called from a callback, the update
    // stops after the current entry and the entries are released after it.
    void Clear();

    bool IsEmpty() const { return m_active.empty() && m_pending.empty(); }
    size_t GetCount() const { return m_active.size() + m_pending.size(); }

private:
    struct CEntry {
        CActionPtr action;
        ActionCallback callback;
        void* user;
    };

    std::vector<CEntry> m_active;
    std::vector<CEntry> m_pending;
    // Entries cleared while the list updates, released when the update ends.
    std::vector<CEntry> m_cleared;
    bool m_updating = false;
};

} // namespace qe::actions
