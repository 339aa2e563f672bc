#include "game/tutorial/TutorialMap.h"

#include <utility>

namespace game::tutorial {

namespace {

MapPortMaker& Maker()
{
    static MapPortMaker maker;
    return maker;
}

} // namespace

void SetMapPortMaker(MapPortMaker maker) { Maker() = std::move(maker); }

std::unique_ptr<ITutorialMap> MakeMapPort(CMapWindow* map)
{
    if (!map || !Maker())
        return nullptr;
    return Maker()(map);
}

} // namespace game::tutorial
