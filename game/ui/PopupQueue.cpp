#include "game/ui/PopupQueue.h"

namespace game {

void PopupQueue::Push(const boost::intrusive_ptr<ui::CWindow>& window)
{
    m_queue.push_back(window);
    ShowNext();
}

void PopupQueue::ShowNext()
{
    if (!m_owner || m_owner->GetModalWindow() || m_queue.empty())
        return;
    // Taken off the queue first: showing it may push another window.
    const zj::gui::CWindowPtr next(m_queue.front().get());
    m_queue.pop_front();
    m_owner->ShowModal(next);
}

} // namespace game
