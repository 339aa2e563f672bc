#pragma once

// Two BGRA8 pixels as eight 16-bit lanes, for arithmetic on several channels at once.
// Written with the compiler's generic vector types, which it maps onto the target's
// vector instructions.
#include <cstdint>
#include <cstring>

namespace platform::d3d9 {

using Lanes = std::uint16_t __attribute__((vector_size(16)));
using Bytes8 = std::uint8_t __attribute__((vector_size(8)));

inline Lanes LoadPixels(const std::uint32_t* pixels)
{
    Bytes8 bytes;
    std::memcpy(&bytes, pixels, sizeof(bytes));
    return __builtin_convertvector(bytes, Lanes);
}

// Lanes must hold values up to 255.
inline void StorePixels(std::uint32_t* pixels, Lanes lanes)
{
    const Bytes8 bytes = __builtin_convertvector(lanes, Bytes8);
    std::memcpy(pixels, &bytes, sizeof(bytes));
}

inline Lanes SplatLanes(std::uint16_t value)
{
    return Lanes{value, value, value, value, value, value, value, value};
}

// Each pixel's alpha in all four of its lanes.
inline Lanes AlphaLanes(Lanes lanes)
{
    return __builtin_shufflevector(lanes, lanes, 3, 3, 3, 3, 7, 7, 7, 7);
}

// x / 255 rounded, exact for lanes up to 255 x 255.
inline Lanes Div255(Lanes x)
{
    const Lanes t = x + SplatLanes(128);
    return (t + (t >> 8)) >> 8;
}

inline Lanes MinLanes(Lanes a, Lanes b)
{
    return a < b ? a : b;
}

// The alpha lanes of alpha and the colour lanes of colour.
inline Lanes MergeAlpha(Lanes colour, Lanes alpha)
{
    const Lanes mask = {0, 0, 0, 0xFFFF, 0, 0, 0, 0xFFFF};
    return (colour & ~mask) | (alpha & mask);
}

} // namespace platform::d3d9
