#pragma once

// How the fixed design size maps onto the window: a scale and a letterbox offset.
#include "engine/core/Geometry.h"

#include <cstdint>

namespace zj::graphics {

struct CAspect {
    zj::misc::CVector2 scale;  // design units to window pixels
    zj::misc::CVector2 offset; // letterbox bars, window pixels
};

// The scale and offset for a source (design) size in a window. With keepAspect the
// picture keeps its proportions between bars on the sides that are too long; ratios
// within 0.001 of each other count as equal. Scale 1 and no offset when either
// source side or either window side is 0, or when the sizes are equal.
CAspect ComputeAspect(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t windowWidth, uint32_t windowHeight,
    bool keepAspect);

// The values the renderer's mode hash covers, in their hashed order.
struct CModeRecord {
    bool keepAspect;
    bool fullscreen;
    uint32_t width;
    uint32_t height;
    uint32_t sourceWidth;
    uint32_t sourceHeight;
    CAspect aspect;
};

// CRC-32 of the record as ten little-endian 32-bit values (floats as their bit patterns).
uint32_t HashModeRecord(const CModeRecord& record);

} // namespace zj::graphics
