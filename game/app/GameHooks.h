#pragma once

// The game application's calls into parts of the game that are built elsewhere (the
// registries of game widgets, game objects and map classes, the window names, the
// tutorial registry), gathered in one table. Each part fills its own entry; an empty
// entry is skipped. Tests fill them with recorders.
#include <functional>

namespace game {

struct CGameHooks {
    std::function<void()> registerGameWidgets;
    std::function<void()> registerGameObjects;
    std::function<void()> registerMapClasses;
    std::function<void()> registerUpgradeWidgets;
    std::function<void()> initWindowNameList;
    // Creates the tutorial registry on first use.
    std::function<void()> tutorialRegistryGetInstance;
};

CGameHooks& GetGameHooks();

} // namespace game
