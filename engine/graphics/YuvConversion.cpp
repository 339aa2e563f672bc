/*
 * Converts planar pictures with integer factors scaled by 256, so each sum is shifted right by 8.
 * The public functions refuse null planes and cut the area to the smallest of the sizes,
 * ConvertArea finds the rows of each plane, ConvertRow works out the colour terms and StorePixel
 * clamps them through a table. That table is filled by a constructor at start-up, so static
 * initialisers in other files must not convert pictures.
 */
#include "engine/graphics/YuvConversion.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace zj::graphics {

namespace {

inline uint8_t Clamp(int32_t value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// Stretches the luma range 16 to 235 over the alpha range: 16 and below give 0, 126 gives 128, 235
// gives 254, and 236 and above give 255.
inline uint8_t AlphaFromLuma(int32_t luma)
{
    return Clamp((298 * (luma - 16)) >> 8);
}

// Every (C + chroma term) >> 8 lies in [-kClampOffset, kClampOffset): the extremes are
// (298 (0 - 16) - 516 x 128 + 128) >> 8 = -277 and (298 (255 - 16) + 516 x 127 + 128) >> 8
// = 534.
constexpr int32_t kClampOffset = 1024;
// Blue has the largest chroma factor, 516, so its extremes bound green and red too. If a factor in
// ConvertRow changes, these checks must follow, since they keep the table index in range.
static_assert(((298 * (0 - 16) - 516 * 128 + 128) >> 8) >= -kClampOffset);
static_assert(((298 * (255 - 16) + 516 * 127 + 128) >> 8) < kClampOffset);

struct SClampTable {
    uint8_t values[2 * kClampOffset];
    SClampTable()
    {
        // Entry i holds the clamped value of i - 1024: entry 747 (-277) is 0 and entry 1558 (534)
        // is 255.
        for (int32_t i = 0; i < 2 * kClampOffset; ++i)
            values[i] = Clamp(i - kClampOffset);
    }
};
const SClampTable kClampTable;

inline void StorePixel(uint8_t* out, int32_t c, int32_t blue, int32_t green, int32_t red, uint8_t alpha)
{
    // Pointing at the middle of the table lets negative sums index it directly, without a branch
    // for each channel.
    const uint8_t* clamp = kClampTable.values + kClampOffset;
    const uint32_t pixel = uint32_t{clamp[(c + blue) >> 8]} | uint32_t{clamp[(c + green) >> 8]} << 8 |
                           uint32_t{clamp[(c + red) >> 8]} << 16 | uint32_t{alpha} << 24;
    std::memcpy(out, &pixel, 4); // bytes blue, green, red, alpha on this little-endian target
}

// One row of width pixels; the chroma terms are worked out once per pair of pixels.
void ConvertRow(uint8_t* out, const uint8_t* luma, const uint8_t* uRow, const uint8_t* vRow, const uint8_t* alphaRow,
                uint32_t width)
{
    for (uint32_t x = 0; x < width; x += 2) {
        const int32_t u = uRow[x / 2] - 128;
        const int32_t v = vRow[x / 2] - 128;
        // The 128 in each term rounds the later shift by 8; luma 235 with neutral chroma gives
        // (65262 + 128) >> 8 = 255.
        const int32_t blue = 516 * u + 128;
        const int32_t green = -100 * u - 208 * v + 128;
        const int32_t red = 409 * v + 128;
        // An odd width leaves one pixel for the last chroma sample: width 5 is done as 2, 2 and 1.
        const uint32_t pair = width - x < 2 ? 1 : 2;
        for (uint32_t k = 0; k < pair; ++k) {
            const uint8_t alpha = alphaRow != nullptr ? AlphaFromLuma(alphaRow[x + k]) : 255;
            StorePixel(out, 298 * (luma[x + k] - 16), blue, green, red, alpha);
            out += 4;
        }
    }
}

// Converts the rows x width area; alpha is null for opaque pictures.
void ConvertArea(uint8_t* destination, const vpx_image_t& picture, const vpx_image_t* alpha, uint32_t rowWidth,
                 uint32_t width, uint32_t rows)
{
    for (uint32_t y = 0; y < rows; ++y) {
        // The signed cast keeps a negative stride, which libvpx uses for flipped pictures, from
        // turning into a huge unsigned offset.
        const uint8_t* luma = picture.planes[VPX_PLANE_Y] + static_cast<ptrdiff_t>(y) * picture.stride[VPX_PLANE_Y];
        const uint8_t* uRow = picture.planes[VPX_PLANE_U] + static_cast<ptrdiff_t>(y / 2) * picture.stride[VPX_PLANE_U];
        const uint8_t* vRow = picture.planes[VPX_PLANE_V] + static_cast<ptrdiff_t>(y / 2) * picture.stride[VPX_PLANE_V];
        const uint8_t* alphaRow =
            alpha != nullptr ? alpha->planes[VPX_PLANE_Y] + static_cast<ptrdiff_t>(y) * alpha->stride[VPX_PLANE_Y]
                             : nullptr;
        // Rows are rowWidth pixels apart even when fewer are written, so the rest of each row
        // keeps its old content.
        ConvertRow(destination + static_cast<size_t>(y) * rowWidth * 4, luma, uRow, vRow, alphaRow, width);
    }
}

// A null picture, as a stream has before its first decoded frame, makes the conversion return with
// the destination unchanged.
bool IsConvertible(const vpx_image_t* picture)
{
    return picture != nullptr && picture->planes[VPX_PLANE_Y] != nullptr &&
           picture->planes[VPX_PLANE_U] != nullptr && picture->planes[VPX_PLANE_V] != nullptr;
}

} // namespace

void ConvertYuvToBgra(uint8_t* destination, const vpx_image_t* picture, uint32_t rowWidth, uint32_t rows)
{
    if (destination == nullptr || !IsConvertible(picture))
        return;
    ConvertArea(destination, *picture, nullptr, rowWidth, std::min<uint32_t>(picture->d_w, rowWidth),
                std::min<uint32_t>(picture->d_h, rows));
}

void ConvertYuvToBgraWithAlpha(uint8_t* destination, const vpx_image_t* picture, const vpx_image_t* alphaPicture,
                               uint32_t rowWidth, uint32_t rows)
{
    if (destination == nullptr || !IsConvertible(picture) || alphaPicture == nullptr ||
        alphaPicture->planes[VPX_PLANE_Y] == nullptr)
        return;
    const uint32_t width = std::min({picture->d_w, alphaPicture->d_w, rowWidth});
    const uint32_t height = std::min({picture->d_h, alphaPicture->d_h, rows});
    ConvertArea(destination, *picture, alphaPicture, rowWidth, width, height);
}

} // namespace zj::graphics
