#pragma once

// Shows the news that the profile's news section receives. In this form its update does
// nothing yet.
#include "game/app/ClientDataManager.h"

namespace game {

class CNewsManager : public IClientDataManager {
public:
    void Update() override {}
};

} // namespace game
