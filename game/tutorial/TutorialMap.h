#pragma once

// The one door through which tutorial code reaches the world map window and the shop
// open over it. The context owns the port of the map it is bound to.
#include "platform/os/WinTypes.h"

#include <functional>
#include <memory>
#include <string>

namespace zj::gui {
class CBaseWidget;
}

namespace game {
class CMapWindow;
}

namespace game::tutorial {

class ITutorialMap {
public:
    // Asked first on every press with its screen point; true swallows the press.
    using PressHook = std::function<bool(const platform::POINT&)>;

    virtual ~ITutorialMap() = default;

    // An empty hook removes it. The window calls a copy, so a hook may replace itself.
    virtual void SetPressHook(PressHook hook) = 0;
    // While the topmost window is the shop: "category: garage" its garage category
    // button, "shop: upgrade car button" the car's upgrade button; otherwise null.
    virtual zj::gui::CBaseWidget* FindShopWidget(const std::string& name) = 0;
};

using MapPortMaker = std::function<std::unique_ptr<ITutorialMap>(CMapWindow*)>;

// Replaces the maker; an empty one leaves every map without a port.
void SetMapPortMaker(MapPortMaker maker);
// The port over the map window; null for a null window or while no maker is set.
std::unique_ptr<ITutorialMap> MakeMapPort(CMapWindow* map);

} // namespace game::tutorial
