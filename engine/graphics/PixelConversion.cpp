/*
 * Rewrites rows of RGBA pixels as four BGRA bytes each, widening 4- and 5-bit channels so that
 * their full range maps to 0-255.
 */
#include "engine/graphics/PixelConversion.h"

#include "engine/graphics/Surface.h"

namespace zj::graphics {

namespace {

// 17 repeats the four bits in both halves of the byte: 0xF gives 255, 0x8 gives 136.
uint8_t Expand4(uint32_t value) { return static_cast<uint8_t>((value & 0xF) * 17); }

uint8_t Expand5(uint32_t value)
{
    value &= 0x1F;
    // The top bits refill the low ones: 31 gives 248 | 7 = 255, 16 gives 128 | 4 = 132.
    return static_cast<uint8_t>(value << 3 | value >> 2);
}

void Put(uint8_t* out, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    out[0] = blue;
    out[1] = green;
    out[2] = red;
    out[3] = alpha;
}

} // namespace

bool NeedsConversionToBgra8(int32_t format)
{
    return format == PixelFormatRGBA8 || format == PixelFormatRGBA4 || format == PixelFormatRGBA5551;
}

// Anything but RGBA8 and RGBA4 is read as RGBA5551, so the format must be checked beforehand.
void ConvertRowToBgra8(const uint8_t* source, int32_t format, uint32_t width, uint8_t* destination)
{
    for (uint32_t x = 0; x < width; ++x, destination += 4) {
        if (format == PixelFormatRGBA8) {
            const uint8_t* p = source + 4 * x;
            Put(destination, p[0], p[1], p[2], p[3]);
            continue;
        }
        const uint32_t value = source[2 * x] | source[2 * x + 1] << 8;
        if (format == PixelFormatRGBA4)
            Put(destination, Expand4(value >> 12), Expand4(value >> 8), Expand4(value >> 4), Expand4(value));
        else
            Put(destination, Expand5(value >> 11), Expand5(value >> 6), Expand5(value >> 1), (value & 1) ? 255 : 0);
    }
}

} // namespace zj::graphics
