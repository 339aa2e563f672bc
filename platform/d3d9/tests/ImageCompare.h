/*
 * Takes packed 32-bit pixels apart into channels, builds them from real-valued channels and
 * compares two of them channel by channel, so a test can accept small rounding differences.
 */
#pragma once

// Pixel comparisons with a stated tolerance per 8-bit channel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace d3d9tests {

inline int ChannelOf(std::uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFFu);
}

// An 0xAARRGGBB value from four channel values in 0..255, rounded.
inline std::uint32_t ArgbOf(double a, double r, double g, double b)
{
    // Clamping comes first, so 300 becomes 255 and cannot spill into the neighbouring channel;
    // 127.5 becomes 128.
    const auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(v < 0 ? 0 : v > 255 ? 255 : v)); };
    return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

inline ::testing::AssertionResult WithinTolerance(std::uint32_t actual, std::uint32_t expected, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        // A difference equal to the tolerance still passes.
        if (std::abs(ChannelOf(actual, shift) - ChannelOf(expected, shift)) > tolerance) {
            return ::testing::AssertionFailure() << std::hex << "actual 0x" << actual << ", expected 0x" << expected
                                                 << " (tolerance " << std::dec << tolerance << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace d3d9tests
