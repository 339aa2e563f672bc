#pragma once

#include <cstdint>

namespace zj::graphics {

// A colour as four signed 16-bit components, nominally 0 to 255 each; the device takes
// it packed as 0xAARRGGBB.
class CColor {
public:
    explicit constexpr CColor(uint32_t argb)
        : r(static_cast<int16_t>((argb >> 16) & 0xFF))
        , g(static_cast<int16_t>((argb >> 8) & 0xFF))
        , b(static_cast<int16_t>(argb & 0xFF))
        , a(static_cast<int16_t>(argb >> 24))
    {
    }

    // Components outside 0..255 are clamped, so one never spills into its neighbour.
    uint32_t ToArgb() const;
    // Each component held to 0..255.
    void Clamp();

    int16_t r;
    int16_t g;
    int16_t b;
    int16_t a;
};

} // namespace zj::graphics
