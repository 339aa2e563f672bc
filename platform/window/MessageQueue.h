#pragma once

// The message queue of the program's one thread. Records are kept in arrival order;
// a record marked sent goes to its window procedure as soon as a look into the queue
// reaches it, as messages sent by the system do.
#include "platform/window/WinUserTypes.h"

#include <deque>
#include <functional>

namespace platform::window {

class CMessageQueue {
public:
    // A move merges into the window's last queued record (sent ones aside) when that
    // is a move too, taking its point, key state and time.
    void Post(const MSG& message, bool sent = false);
    // The first record for window (null: any) with an id in [filterMin, filterMax]
    // (both 0: any); sent records met before it are removed and handed to dispatchSent.
    bool Take(MSG* out, HWND window, UINT filterMin, UINT filterMax, bool remove,
        const std::function<void(const MSG&)>& dispatchSent);
    void RemoveWindow(HWND window);
    void Clear() { m_entries.clear(); }
    bool IsEmpty() const { return m_entries.empty(); }

private:
    struct CEntry {
        MSG message;
        bool sent;
    };

    std::deque<CEntry> m_entries;
};

// Whether a record passes the window and id filter of PeekMessage.
bool MatchesFilter(const MSG& message, HWND window, UINT filterMin, UINT filterMax);

} // namespace platform::window
