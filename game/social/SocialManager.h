#pragma once

// The social features' manager: an application-event receiver for the game's lifetime.
// In this form it registers and unregisters itself and does nothing else yet.
#include "game/app/api/Event.h"

namespace game {

class CSocialManager : public api::IEvent {
public:
    CSocialManager();
    ~CSocialManager() override;
    CSocialManager(const CSocialManager&) = delete;
    CSocialManager& operator=(const CSocialManager&) = delete;

    void Update() override {}
    void ReceiveEvent(const Value& /*event*/) override {}
    // Empties the avatar image cache.
    void ClearAvatarCache() {}
};

} // namespace game
