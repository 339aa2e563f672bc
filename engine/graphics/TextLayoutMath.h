#pragma once

// Conversions of the text layout that never overflow: font metrics and boxes come from
// packages and callers, so sums are made in 64 bits and held to the 32-bit range.
#include "engine/core/Color.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace zj::graphics {

inline int32_t SaturateInt32(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Truncated toward zero and held to the 32-bit range; not a number gives 0.
inline int32_t SaturatingTrunc(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// No component, counting only the low byte of alpha, is set.
inline bool IsAllZero(const CColor& color)
{
    return color.r == 0 && color.g == 0 && color.b == 0 && (color.a & 0xFF) == 0;
}

} // namespace zj::graphics
