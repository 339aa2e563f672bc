#include "engine/graphics/YuvConversion.h"

#include <algorithm>
#include <cstddef>

namespace zj::graphics {

namespace {

inline uint8_t Clamp(int32_t value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

inline uint8_t AlphaFromLuma(int32_t luma)
{
    return Clamp((298 * (luma - 16)) >> 8);
}

// Converts the rows x width area; alphaRows is null for opaque pictures.
void ConvertArea(uint8_t* destination, const vpx_image_t& picture, const vpx_image_t* alpha, uint32_t rowWidth,
                 uint32_t width, uint32_t rows)
{
    const int yStride = picture.stride[VPX_PLANE_Y];
    const int uStride = picture.stride[VPX_PLANE_U];
    const int vStride = picture.stride[VPX_PLANE_V];
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* lumaRow = picture.planes[VPX_PLANE_Y] + static_cast<ptrdiff_t>(y) * yStride;
        const uint8_t* uRow = picture.planes[VPX_PLANE_U] + static_cast<ptrdiff_t>(y / 2) * uStride;
        const uint8_t* vRow = picture.planes[VPX_PLANE_V] + static_cast<ptrdiff_t>(y / 2) * vStride;
        const uint8_t* alphaRow = alpha != nullptr ? alpha->planes[VPX_PLANE_Y] +
                                                         static_cast<ptrdiff_t>(y) * alpha->stride[VPX_PLANE_Y]
                                                   : nullptr;
        uint8_t* out = destination + static_cast<size_t>(y) * rowWidth * 4;
        for (uint32_t x = 0; x < width; ++x) {
            const int32_t c = 298 * (lumaRow[x] - 16);
            const int32_t u = uRow[x / 2] - 128;
            const int32_t v = vRow[x / 2] - 128;
            out[0] = Clamp((c + 516 * u + 128) >> 8);
            out[1] = Clamp((c - 100 * u - 208 * v + 128) >> 8);
            out[2] = Clamp((c + 409 * v + 128) >> 8);
            out[3] = alphaRow != nullptr ? AlphaFromLuma(alphaRow[x]) : 255;
            out += 4;
        }
    }
}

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
