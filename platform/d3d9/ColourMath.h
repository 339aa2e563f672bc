#pragma once

// Small integer colour helpers shared by the format conversions and the span routines.
#include <cstdint>

namespace platform::d3d9 {

inline std::uint32_t PackBgra(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t a)
{
    return b | (g << 8) | (r << 16) | (a << 24);
}

inline std::uint32_t Channel(std::uint32_t bgra, int shift)
{
    return (bgra >> shift) & 0xFFu;
}

// round(x / 255) for x up to 2 x 255 x 255.
inline std::uint32_t Div255(std::uint32_t x)
{
    return (x + 127u) / 255u;
}

inline std::uint32_t Expand5(std::uint32_t v)
{
    return (v << 3) | (v >> 2);
}

inline std::uint32_t Expand6(std::uint32_t v)
{
    return (v << 2) | (v >> 4);
}

inline std::uint32_t Expand4(std::uint32_t v)
{
    return v * 17u;
}

// The nearest of the maxValue + 1 levels of a narrower channel; expanding it again
// gives what a target of that precision keeps of the 8-bit channel.
inline std::uint32_t Reduce(std::uint32_t channel, std::uint32_t maxValue)
{
    return (channel * maxValue + 127u) / 255u;
}

// A 0..1 value as an 8-bit channel, rounded; out-of-range and NaN values saturate.
inline std::uint32_t UnitToByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    return value >= 1.0f ? 255u : static_cast<std::uint32_t>(value * 255.0f + 0.5f);
}

} // namespace platform::d3d9
