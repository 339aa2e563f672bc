#pragma once

// The activity window that the waiting handler shows while the game waits.
#include "game/ui/Window.h"

namespace game {

class CWaitingHandlerWindow : public ui::CWindow {
public:
    // Built from the layout "activity_window", whose name it takes.
    CWaitingHandlerWindow();
};

} // namespace game
