/*
 * Walks the active actions once per update, and each entry is aborted, reported or updated. An
 * action that finishes during its own update stays listed until the next list update, which calls
 * its callback. Entries are taken out before foreign code runs, so that code may add to or clear
 * the list.
 */
#include "qe/actions/ActionList.h"

#include <iterator>

namespace qe::actions {

CActionList::CActionList() = default;

CActionList::~CActionList() = default;

void CActionList::Add(CAction* action, ActionCallback callback, void* user, bool start)
{
    if (action == nullptr)
        return;
    if (start)
        action->Start(0);
    m_pending.push_back(CEntry{CActionPtr(action), callback, user});
}

void CActionList::Update()
{
    std::move(m_pending.begin(), m_pending.end(), std::back_inserter(m_active));
    m_pending.clear();
    m_updating = true;
    // Callbacks and actions may add (to the pending entries) or clear; a clear empties
    // the active entries, which ends the walk.
    for (size_t i = 0; i < m_active.size();) {
        CAction* action = m_active[i].action.get();
        if (action->IsStopRequested()) {
            // The moved reference keeps the action alive for Abort after its entry is erased. The
            // index stays, since the next entry has slid into this place.
            const CActionPtr held = std::move(m_active[i].action);
            m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(i));
            held->Abort();
        } else if (action->IsFinished()) {
            const CEntry entry = std::move(m_active[i]);
            m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(i));
            if (entry.callback != nullptr && entry.user != nullptr)
                entry.callback(entry.user, entry.action.get());
        } else {
            // The extra reference keeps the action alive should its update clear the list.
            const CActionPtr held = m_active[i].action;
            held->Update();
            ++i;
        }
    }
    m_updating = false;
    m_cleared.clear();
}

void CActionList::CancelAll()
{
    for (const CEntry& entry : m_active)
        entry.action->RequestStop();
    // Pending actions are included, so the next Update aborts them without ever updating them.
    for (const CEntry& entry : m_pending)
        entry.action->RequestStop();
}

void CActionList::Clear()
{
    if (!m_updating) {
        m_active.clear();
        m_pending.clear();
        return;
    }
    // Parking the entries delays their release until the walk has ended.
    std::move(m_active.begin(), m_active.end(), std::back_inserter(m_cleared));
    std::move(m_pending.begin(), m_pending.end(), std::back_inserter(m_cleared));
    m_active.clear();
    m_pending.clear();
}

} // namespace qe::actions
