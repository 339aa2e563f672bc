/*
 * Passes the level port maker, and each scene that needs a port, to the CPortMaker for levels.
 */
#include "game/tutorial/TutorialLevel.h"

#include "game/tutorial/PortMaker.h"

namespace game::tutorial {

using LevelPorts = CPortMaker<ITutorialLevel, CGameScene>;

void SetLevelPortMaker(LevelPortMaker maker) { LevelPorts::Set(std::move(maker)); }

std::unique_ptr<ITutorialLevel> MakeLevelPort(CGameScene* scene) { return LevelPorts::Make(scene); }

} // namespace game::tutorial
