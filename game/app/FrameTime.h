#pragma once

// The frame time that the game's timers add up: the last frame delta, in milliseconds,
// of the application's time manager.
#include <cstdint>

namespace game::helpers {

// False without an application; *milliseconds is then 0.
bool GetFrameTime(int32_t* milliseconds);

} // namespace game::helpers
