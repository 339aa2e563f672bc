#include "game/profile/RandomRange.h"

#include "platform/crt/Rand.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace game {

int32_t RandomInRange(int32_t a, int32_t b)
{
    if (a == b)
        return a;
    // The width of far-apart bounds does not fit 32 bits.
    const int64_t width = std::llabs(static_cast<int64_t>(b) - a);
    const int64_t step = platform::crt::rand() % width;
    // Upwards from a, wrapping as 32-bit arithmetic does.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(step));
}

float RandomInRangeF(float a, float b)
{
    if (a == b)
        return a;
    // A width outside the 32-bit range is limited to it before it is truncated.
    const double limited = std::clamp(static_cast<double>(b) - static_cast<double>(a),
                                      static_cast<double>(std::numeric_limits<int32_t>::min()),
                                      static_cast<double>(std::numeric_limits<int32_t>::max()));
    const int64_t width = std::llabs(static_cast<int64_t>(std::trunc(limited)));
    if (width == 0)
        return a;
    return a + static_cast<float>(platform::crt::rand() % width);
}

} // namespace game
