#pragma once

// Announces the start and end of quest tasks from the data of the profile's quests
// section. In this form its update does nothing yet.
#include "game/app/ClientDataManager.h"

namespace game {

class CQuestsManager : public IClientDataManager {
public:
    void Update() override {}
};

} // namespace game
