/*
 * Connects the application's hook table to the concrete window classes, so that code holding the
 * table can create windows without knowing their types. Each creator builds a new window when its
 * entry is called, not at registration.
 */
#include "game/ui/SceneWindows.h"

#include "game/app/GameHooks.h"
#include "game/app/Value.h"
#include "game/map/QuestPopups.h"
#include "game/map/QuestsPanel.h"
#include "game/tournament/TournamentFinishWindow.h"
#include "game/ui/LoadWindow.h"
#include "game/ui/SceneTransitionWindows.h"
#include "game/ui/SplashWindow.h"
#include "game/ui/StartComicsWindow.h"
#include "game/ui/StartWindow.h"

#include <utility>

namespace game {

namespace {

template <typename Function, typename Creator>
void FillIfEmpty(Function& entry, Creator&& creator)
{
    // An entry that is already set stays as it is, so a second registration changes nothing and a
    // custom creator must be in place before the first or overwrite the entry later.
    if (!entry)
        entry = std::forward<Creator>(creator);
}

} // namespace

void RegisterSceneWindows(CGameHooks& hooks)
{
    // One line per scene window, added as each window is built.
    FillIfEmpty(hooks.createSplashWindow, [] { return zj::gui::CWindowPtr(new CSplashWindow()); });
    FillIfEmpty(hooks.createStartWindow,
                [](const Value& params) { return zj::gui::CWindowPtr(new CStartWindow(params)); });
    FillIfEmpty(hooks.createStartComicsWindow, [] { return zj::gui::CWindowPtr(new CStartComicsWindow()); });
    FillIfEmpty(hooks.createLoadWindow, [](int sceneType, const Value& params, const zj::res::CHolderList& packages) {
        return zj::gui::CWindowPtr(new CLoadWindow(sceneType, params, packages));
    });
    FillIfEmpty(hooks.createLogoutSceneWindow,
                [](const Value& params) { return zj::gui::CWindowPtr(new CLogoutSceneWindow(params)); });
    FillIfEmpty(hooks.createRestartingSceneWindow,
                [](const Value& params) { return zj::gui::CWindowPtr(new CRestartingSceneWindow(params)); });
    // The map window's quest windows.
    FillIfEmpty(hooks.makeQuestsPanel, []() -> ui::CWindow* { return new CQuestsPanel(); });
    // The scene creators above wrap their window in a CWindowPtr; the make entries return the bare
    // pointer, and the caller has to take it over.
    FillIfEmpty(hooks.makeRateAppTaskFinishPopup,
                [](const Value& quest) -> ui::CWindow* { return new CRateAppTaskFinishPopup(quest); });
    FillIfEmpty(hooks.tryShowTaskStartPopup, TryShowTaskStartPopup);
    // The map window's tournament reward window.
    FillIfEmpty(hooks.makeTournamentFinishWindow, [](std::shared_ptr<tournament::CRewardBunch> reward) -> ui::CWindow* {
        // The shared pointer arrives by value, so moving it on spares a second change of the
        // reference count.
        return new CTournamentFinishWindow(std::move(reward));
    });
}

} // namespace game
