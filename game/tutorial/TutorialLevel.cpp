#include "game/tutorial/TutorialLevel.h"

#include <utility>

namespace game::tutorial {

namespace {

LevelPortMaker& Maker()
{
    static LevelPortMaker maker;
    return maker;
}

} // namespace

void SetLevelPortMaker(LevelPortMaker maker) { Maker() = std::move(maker); }

std::unique_ptr<ITutorialLevel> MakeLevelPort(CGameScene* scene)
{
    if (!scene || !Maker())
        return nullptr;
    return Maker()(scene);
}

} // namespace game::tutorial
