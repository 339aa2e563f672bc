#include "engine/core/Color.h"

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

} // namespace zj::graphics
