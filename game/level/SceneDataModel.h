#pragma once

// What the scene manager hands from one scene to the next; the level models derive from
// it and talk to their scene and windows through its dispatcher.
#include "game/app/EventDispatcher.h"

namespace game {

class CSceneDataModel : public EventDispatcher {
public:
    CSceneDataModel() = default;
    virtual ~CSceneDataModel();
};

} // namespace game
