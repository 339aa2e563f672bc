#pragma once

// Windows waiting to be shown, one at a time, as modal children of the window that holds
// the queue as a member: the next one goes up once the owner has no modal child.
#include "game/ui/Window.h"

#include <list>

namespace game {

class PopupQueue {
public:
    explicit PopupQueue(zj::gui::CBaseWindow* owner) : m_owner(owner) {}
    PopupQueue(const PopupQueue&) = delete;
    PopupQueue& operator=(const PopupQueue&) = delete;

    // Appends the window and tries to show the next one.
    void Push(const boost::intrusive_ptr<ui::CWindow>& window);
    // The oldest waiting window shown over the owner, when the owner has no modal child.
    // Called every frame by the owner.
    void ShowNext();
    bool IsEmpty() const { return m_queue.empty(); }

private:
    zj::gui::CBaseWindow* m_owner;
    std::list<boost::intrusive_ptr<ui::CWindow>> m_queue;
};

} // namespace game
