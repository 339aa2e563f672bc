#pragma once

// Opens the window for a shortage the profile reports (stars, crystals, lives) or for a
// request of lives, as an application event receiver of its owner window's lifetime. The
// windows come from the game's hook entries and are queued behind the waiting ones.
#include "game/app/api/Event.h"

namespace game {

class CNoResourcesHelper : public api::IEvent {
public:
    // Registered through the application link, so an application that is gone first has
    // already dropped it; nothing without a link.
    CNoResourcesHelper();
    ~CNoResourcesHelper() override;
    CNoResourcesHelper(const CNoResourcesHelper&) = delete;
    CNoResourcesHelper& operator=(const CNoResourcesHelper&) = delete;

    void Update() override {}
    void ReceiveEvent(const Value& event) override;
};

} // namespace game
