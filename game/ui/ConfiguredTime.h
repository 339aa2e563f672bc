#pragma once

// Times read from the configuration files, held on reading to 0 .. 24 hours, so that a
// hostile or mistyped number can neither overflow the clocks that count them down nor
// keep a screen up for good. A clamped time is named in a level-2 log line.
#include "game/app/Value.h"

#include <cstdint>

namespace game::ui {

constexpr int32_t kMaxConfiguredSeconds = 24 * 60 * 60;

// A whole number of milliseconds.
int32_t ConfiguredMilliseconds(const Value& value, const char* name);
// A whole number of seconds.
int32_t ConfiguredSeconds(const Value& value, const char* name);
// Seconds with a fraction; not-a-number counts as 0.
float ConfiguredFractionalSeconds(const Value& value, const char* name);

} // namespace game::ui
