/*
 * Fits the fixed design size into the window and condenses a mode's values into one number.
 * ComputeAspect first finds the part of the window the picture uses, then derives the bars and the
 * scale from it; such a CAspect is also part of the record that HashModeRecord covers. The hash
 * runs over bytes written out one by one, so neither struct padding nor the machine's byte order
 * can change it.
 */
#include "engine/graphics/Aspect.h"

#include "engine/core/Crc32.h"

#include <cstring>

namespace zj::graphics {

namespace {

constexpr float kSameRatio = 0.001f;

void PutLittleEndian(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    // memcpy reads the bit pattern without breaking the aliasing rules, as a pointer cast would.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

CAspect ComputeAspect(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t windowWidth, uint32_t windowHeight,
    bool keepAspect)
{
    CAspect aspect{{1, 1}, {0, 0}};
    // Either source side 0 would divide by zero below.
    if (sourceWidth == 0 || sourceHeight == 0 || (sourceWidth == windowWidth && sourceHeight == windowHeight) ||
        windowWidth == 0 || windowHeight == 0)
        return aspect;
    const float sourceRatio = static_cast<float>(sourceWidth) / static_cast<float>(sourceHeight);
    const float windowRatio = static_cast<float>(windowWidth) / static_cast<float>(windowHeight);
    float usedWidth = static_cast<float>(windowWidth);
    float usedHeight = static_cast<float>(windowHeight);
    if (keepAspect) {
        if (windowRatio - sourceRatio > kSameRatio) {
            // Example: 800 x 600 in 1920 x 1080 gives width 1440, offset.x 240 and scale 1.8 on
            // both axes. The window is the wider shape here, so the unsigned difference below
            // cannot wrap.
            const auto width = static_cast<uint32_t>(static_cast<float>(windowHeight) * sourceRatio);
            aspect.offset.x = static_cast<float>(windowWidth - width) * 0.5f;
            usedWidth = static_cast<float>(width);
        } else if (sourceRatio - windowRatio > kSameRatio) {
            const auto height = static_cast<uint32_t>(static_cast<float>(windowWidth) / sourceRatio);
            aspect.offset.y = static_cast<float>(windowHeight - height) * 0.5f;
            usedHeight = static_cast<float>(height);
        }
    }
    aspect.scale.x = usedWidth / static_cast<float>(sourceWidth);
    aspect.scale.y = usedHeight / static_cast<float>(sourceHeight);
    return aspect;
}

uint32_t HashModeRecord(const CModeRecord& record)
{
    // The order here decides the hash: moving an entry changes the result for the same mode.
    const uint32_t values[10] = {record.keepAspect ? 1u : 0u, record.fullscreen ? 1u : 0u, record.width, record.height,
        record.sourceWidth, record.sourceHeight, FloatBits(record.aspect.scale.x), FloatBits(record.aspect.scale.y),
        FloatBits(record.aspect.offset.x), FloatBits(record.aspect.offset.y)};
    uint8_t bytes[40];
    for (int i = 0; i < 10; ++i)
        PutLittleEndian(bytes + 4 * i, values[i]);
    return zj::core::Crc32(bytes, sizeof bytes);
}

} // namespace zj::graphics
