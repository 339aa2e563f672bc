/*
 * Reads a configured value in its widest form, limits it and only then narrows it, logging when
 * the limit changed it.
 */
#include "game/ui/ConfiguredTime.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace game::ui {

namespace {

// Works in 64 bits because narrowing first could turn a huge number into a plausible one:
// 4294967297 would become 1. The upper limit in milliseconds, 86400000, fits the 32-bit result.
int64_t Clamped(int64_t read, int64_t high, const char* name, const char* unit)
{
    const int64_t held = std::clamp<int64_t>(read, 0, high);
    if (held != read)
        zj::core::GetLog().Write("game", 2, "Configured time \"%s\" of %lld %s is held to %lld", name,
            static_cast<long long>(read), unit, static_cast<long long>(held));
    return held;
}

} // namespace

int32_t ConfiguredMilliseconds(const Value& value, const char* name)
{
    return static_cast<int32_t>(Clamped(value.AsInt64(), int64_t{kMaxConfiguredSeconds} * 1000, name, "ms"));
}

int32_t ConfiguredSeconds(const Value& value, const char* name)
{
    return static_cast<int32_t>(Clamped(value.AsInt64(), kMaxConfiguredSeconds, name, "s"));
}

float ConfiguredFractionalSeconds(const Value& value, const char* name)
{
    const float read = value.AsFloat();
    // Not-a-number is tested first, since clamp's comparisons are all false for it and would let
    // it through.
    const float held = std::isnan(read) ? 0.0f : std::clamp(read, 0.0f, static_cast<float>(kMaxConfiguredSeconds));
    if (!(held == read))
        zj::core::GetLog().Write("game", 2, "Configured time \"%s\" of %g s is held to %g", name,
            static_cast<double>(read), static_cast<double>(held));
    return held;
}

} // namespace game::ui
