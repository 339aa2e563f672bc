#pragma once

// The notice the platform asks for when it finds the game's state inconsistent: a common
// dialog of the description "anti_cheat_window", its buttons the dialog's own.
#include "game/ui/CommonDialog.h"

namespace game {

class CAntiCheatWindow : public ui::CCommonDialog {
public:
    CAntiCheatWindow();
};

// Queues a new notice when show is true and the application does not suppress it. Handed
// to the platform hook by the screens that ask it for an action.
void OfferAntiCheatWindow(bool show);

} // namespace game
