#pragma once

// Opens the windows that parts of the game hand it, one per frame in arrival order, each
// as a modal window of the topmost window (the end of the root's modal chain), on a frame
// when that window can take one: not removed and not closing.
// The queue holds a counted reference to each waiting window: a window that nobody else
// holds goes with the manager unopened.
#include "engine/core/RefCountedObj.h"

#include <list>

namespace game {

namespace ui {
class CWindow;
}

class CWindowsManager {
public:
    CWindowsManager();
    CWindowsManager(const CWindowsManager&) = delete;
    CWindowsManager& operator=(const CWindowsManager&) = delete;
    virtual ~CWindowsManager();

    // Null is ignored.
    void EnqueueWindow(ui::CWindow* window);
    bool IsEmpty() const { return m_queue.empty(); }
    // Opens the first waiting window over the topmost one unless there is none or it is
    // closing or removed.
    void Update();

private:
    std::list<zj::misc::CRefPtr<ui::CWindow>> m_queue;
};

} // namespace game
