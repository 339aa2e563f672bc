/*
 * Packs signed 16-bit colour components into one 32-bit value, limiting each on the way (300 packs
 * as 255, -5 as 0), or limits them in place.
 */
#include "engine/core/Color.h"

#include <algorithm>

namespace zj::graphics {

namespace {

uint32_t ToByte(int16_t component)
{
    return component < 0 ? 0u : component > 255 ? 255u : static_cast<uint32_t>(component);
}

} // namespace

uint32_t CColor::ToArgb() const
{
    return (ToByte(a) << 24) | (ToByte(r) << 16) | (ToByte(g) << 8) | ToByte(b);
}

void CColor::Clamp()
{
    for (int16_t* component : {&r, &g, &b, &a})
        *component = std::clamp<int16_t>(*component, 0, 255);
}

} // namespace zj::graphics
