#include "game/ui/SceneWindows.h"

#include "game/app/GameHooks.h"
#include "game/app/Value.h"
#include "game/ui/SceneTransitionWindows.h"

#include <utility>

namespace game {

namespace {

template <typename Function, typename Creator>
void FillIfEmpty(Function& entry, Creator&& creator)
{
    if (!entry)
        entry = std::forward<Creator>(creator);
}

} // namespace

void RegisterSceneWindows(CGameHooks& hooks)
{
    // One line per scene window, added as each window is built.
    FillIfEmpty(hooks.createLogoutSceneWindow,
                [](const Value& params) { return zj::gui::CWindowPtr(new CLogoutSceneWindow(params)); });
    FillIfEmpty(hooks.createRestartingSceneWindow,
                [](const Value& params) { return zj::gui::CWindowPtr(new CRestartingSceneWindow(params)); });
}

} // namespace game
