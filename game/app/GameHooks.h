#pragma once

// The game application's calls into parts of the game that are built elsewhere (the
// window names, the tutorial registry, the scene windows, the purchase notices),
// gathered in one table. Each part fills its own entry; an empty
// entry is skipped. Tests fill them with recorders.
#include "engine/gui/BaseWindow.h"
#include "engine/res/HeldPackages.h"
#include "game/profile/ClientTournament.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace game {

class CSceneDataModel;
class Value;
namespace ui {
class CWidget;
class CWindow;
}
namespace profile {
class CClientNews;
struct LifePackage;
struct UpgradeLevel;
}
namespace tournament {
class CRewardBunch;
}

struct CGameHooks {
    std::function<void()> initWindowNameList;

    // The scene windows the scene manager makes, one per scene type; an empty entry makes
    // no window and leaves the request pending.
    std::function<zj::gui::CWindowPtr()> createSplashWindow;
    std::function<zj::gui::CWindowPtr(const Value& params)> createStartWindow;
    std::function<zj::gui::CWindowPtr()> createStartComicsWindow;
    std::function<zj::gui::CWindowPtr(const Value& params)> createMapWindow;
    std::function<zj::gui::CWindowPtr(std::shared_ptr<CSceneDataModel> model)> createGameWindow;
    std::function<zj::gui::CWindowPtr(const Value& params)> createLogoutSceneWindow;
    std::function<zj::gui::CWindowPtr(const Value& params)> createRestartingSceneWindow;
    // The load window that stands in for a scene until its packages are loaded.
    std::function<zj::gui::CWindowPtr(int sceneType, const Value& params, const zj::res::CHolderList& packages)>
        createLoadWindow;

    // The notices after a purchase: a new window (no reference taken yet) for the windows
    // manager's queue, or null.
    std::function<ui::CWindow*(int32_t packIndex, int32_t amount)> makeBuyDiamondsNotice;
    std::function<ui::CWindow*(const std::shared_ptr<profile::LifePackage>& package)> makeBuyLivesNotice;
    // Writes made-up entries into the sticker leaderboards; called only with cheats on.
    std::function<void()> fillFakeStickersLeaderboard;
    // Tells the server, through the news section, that the player has seen the news item.
    std::function<void(profile::CClientNews& news, int32_t newsId)> markNewsShown;

    // The map window's quest windows: the quests panel and the rate-app finish popup, new
    // windows with no reference taken; and the task-start opener over a window, true when
    // the start counts as shown.
    std::function<ui::CWindow*()> makeQuestsPanel;
    std::function<ui::CWindow*(const Value& quest)> makeRateAppTaskFinishPopup;
    std::function<bool(ui::CWindow& window, const Value& quest)> tryShowTaskStartPopup;
    // The messenger's send-present window, a new window with no reference taken.
    std::function<ui::CWindow*()> makeSendPresentWindow;

    // The shortage windows the no-resources helper queues: new windows with no reference
    // taken, or null. The counts are the shortfall the profile reported.
    std::function<ui::CWindow*(int32_t count)> makeNoStarsPopup;
    std::function<ui::CWindow*(int32_t count)> makeNoDiamondsPopup;
    std::function<ui::CWindow*()> makeMoreLivesPopup;
    std::function<ui::CWindow*()> makeMoreLivesRegenerationPopup;
    std::function<ui::CWindow*()> makeAskLivesWindow;
    // The HUD's windows: no more stars, buying lives and buying crystals; new windows with
    // no reference taken, or null.
    std::function<ui::CWindow*()> makeNoMoreStarsWindow;
    std::function<ui::CWindow*()> makeBuyLivesWindow;
    std::function<ui::CWindow*()> makeBillingWindow;
    // The level bullets of an upgrade (its level among the building's level records, and
    // the extra levels shown), a new widget with no reference taken, or null.
    std::function<ui::CWidget*(int32_t level, const std::vector<std::unique_ptr<profile::UpgradeLevel>>& levels,
        int32_t extra)>
        makeUpgradeBullets;

    // The window telling that a social send failed with the error code, a new window with
    // no reference taken; empty, a failed send shows nothing.
    std::function<ui::CWindow*(int32_t error)> makeSendMessageErrorWindow;
    // The window that shows an earlier tournament's reward and claims it as it closes, a
    // new window with no reference taken.
    std::function<ui::CWindow*(std::shared_ptr<tournament::CRewardBunch> reward)> makeTournamentFinishWindow;
    // The tournament level's buy-time window for the offer, a new window with no reference
    // taken: onBought gets the bought seconds, onFinish runs as it closes.
    std::function<ui::CWindow*(const profile::CClientTournament::TimeSlot& offer, std::function<void()> onFinish,
        std::function<void(int32_t)> onBought)>
        makeBuyTournamentLevelTimeWindow;
};

CGameHooks& GetGameHooks();

} // namespace game
