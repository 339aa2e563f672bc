#pragma once

// Whole-step random draws from the runtime's generator (platform::crt::rand), shared by
// level play, the cheat panel, the sticker windows and the fake leaderboards.
#include <cstdint>

namespace game {

// a when a == b; otherwise a + (r mod |b - a|): from a upwards, b never reached, also
// when b is below a.
int32_t RandomInRange(int32_t a, int32_t b);
// a when the bounds are less than one apart; otherwise a + k for a whole k from 0 up to
// |trunc(b - a)| - 1.
float RandomInRangeF(float a, float b);

} // namespace game
