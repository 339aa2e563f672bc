/*
 * Keeps the one shared record in a function-local static.
 */
#include "game/ui/LevelStartSnapshot.h"

namespace game {

LevelStartSnapshot& GetLevelStartSnapshot()
{
    static LevelStartSnapshot snapshot;
    return snapshot;
}

} // namespace game
