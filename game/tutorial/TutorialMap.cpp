/*
 * Passes the map port maker, and each window needing a port, to the CPortMaker for maps.
 */
#include "game/tutorial/TutorialMap.h"

#include "game/tutorial/PortMaker.h"

namespace game::tutorial {

using MapPorts = CPortMaker<ITutorialMap, CMapWindow>;

void SetMapPortMaker(MapPortMaker maker) { MapPorts::Set(std::move(maker)); }

std::unique_ptr<ITutorialMap> MakeMapPort(CMapWindow* map) { return MapPorts::Make(map); }

} // namespace game::tutorial
