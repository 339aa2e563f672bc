/*
 * Holds the one hook table, built on the first call and shared by its callers.
 */
#include "game/app/GameHooks.h"

namespace game {

CGameHooks& GetGameHooks()
{
    static CGameHooks hooks;
    return hooks;
}

} // namespace game
