#pragma once

// The game application's calls into parts of the game that are built elsewhere (the
// registries of game widgets, game objects and map classes, the window names, the
// tutorial registry), gathered in one table. Each part fills its own entry; an empty
// entry is skipped. Tests fill them with recorders.
#include <cstdint>
#include <functional>
#include <memory>

namespace game {

namespace ui {
class CWindow;
}
namespace profile {
struct LifePackage;
}

struct CGameHooks {
    std::function<void()> registerGameWidgets;
    std::function<void()> registerGameObjects;
    std::function<void()> registerMapClasses;
    std::function<void()> registerUpgradeWidgets;
    std::function<void()> initWindowNameList;
    // Creates the tutorial registry on first use.
    std::function<void()> tutorialRegistryGetInstance;
    // The notices after a purchase: a new window (no reference taken yet) for the windows
    // manager's queue, or null.
    std::function<ui::CWindow*(int32_t packIndex, int32_t amount)> makeBuyDiamondsNotice;
    std::function<ui::CWindow*(const std::shared_ptr<profile::LifePackage>& package)> makeBuyLivesNotice;
    // Writes made-up entries into the sticker leaderboards; called only with cheats on.
    std::function<void()> fillFakeStickersLeaderboard;
};

CGameHooks& GetGameHooks();

} // namespace game
