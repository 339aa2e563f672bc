#include "platform/window/MessageQueue.h"

#include <algorithm>

namespace platform::window {

bool MatchesFilter(const MSG& message, HWND window, UINT filterMin, UINT filterMax)
{
    if (window != nullptr && message.hwnd != window)
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return message.message >= filterMin && message.message <= filterMax;
}

void CMessageQueue::Post(const MSG& message, bool sent)
{
    // A moving mouse makes moves faster than the program takes them; like Windows, the
    // queue keeps one pending move per window, the latest. Presses and releases in
    // between keep their moves apart, so the order of events survives.
    if (!sent && message.message == WM_MOUSEMOVE) {
        const auto last = std::find_if(m_entries.rbegin(), m_entries.rend(),
            [&](const CEntry& entry) { return !entry.sent && entry.message.hwnd == message.hwnd; });
        if (last != m_entries.rend() && last->message.message == WM_MOUSEMOVE) {
            last->message.wParam = message.wParam;
            last->message.lParam = message.lParam;
            last->message.time = message.time;
            last->message.pt = message.pt;
            return;
        }
    }
    m_entries.push_back({message, sent});
}

bool CMessageQueue::Take(MSG* out, HWND window, UINT filterMin, UINT filterMax, bool remove,
    const std::function<void(const MSG&)>& dispatchSent)
{
    for (;;) {
        const auto found = std::find_if(m_entries.begin(), m_entries.end(),
            [&](const CEntry& entry) { return entry.sent || MatchesFilter(entry.message, window, filterMin, filterMax); });
        if (found == m_entries.end())
            return false;
        const CEntry entry = *found;
        if (entry.sent) {
            // The procedure may post or look again, so the entry leaves first.
            m_entries.erase(found);
            dispatchSent(entry.message);
            continue;
        }
        *out = entry.message;
        if (remove)
            m_entries.erase(found);
        return true;
    }
}

void CMessageQueue::RemoveWindow(HWND window)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                        [&](const CEntry& entry) { return entry.message.hwnd == window; }),
        m_entries.end());
}

} // namespace platform::window
