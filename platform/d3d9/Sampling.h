#pragma once

// Texture sampling shared by the span routines and the shader sampler. Texel
// coordinates are 64-bit fixed point with 24 fractional bits; for linear filtering
// they are already moved back by half a texel, so that the integer part is the
// upper-left texel of the 2 x 2 footprint.
#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/Lanes.h"

#include <cstdint>

namespace platform::d3d9 {

enum class EFilter { Point, Linear };
enum class EAddress { Wrap, Clamp };

constexpr int kTexelFractionBits = 24;
constexpr std::int64_t kTexelOne = std::int64_t{1} << kTexelFractionBits;

struct STextureView {
    const std::uint32_t* texels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// What one sampler reads for the primitive being drawn.
struct SSamplerBinding {
    STextureView view;
    bool bound = false;
    EAddress addressU = EAddress::Wrap;
    EAddress addressV = EAddress::Wrap;
    EFilter magFilter = EFilter::Point;
    EFilter minFilter = EFilter::Point;
    EFilter filter = EFilter::Point; // the one chosen for the current primitive
};

inline EAddress ToAddress(DWORD value)
{
    return value == D3DTADDRESS_WRAP ? EAddress::Wrap : EAddress::Clamp;
}

inline EFilter ToFilter(DWORD value)
{
    return value == D3DTEXF_POINT ? EFilter::Point : EFilter::Linear;
}

// Index of a texel row or column. Wrapped coordinates are reduced into [0, size)
// beforehand (WrapCoordinate), so a wrapped index is at most size.
template <EAddress A>
inline std::int32_t AddressIndex(std::int64_t index, std::int32_t size)
{
    if constexpr (A == EAddress::Clamp)
        return static_cast<std::int32_t>(index < 0 ? 0 : index >= size ? size - 1 : index);
    else
        return static_cast<std::int32_t>(index >= size ? 0 : index);
}

inline std::int64_t WrapCoordinate(std::int64_t coordinate, std::int32_t size)
{
    const std::int64_t period = size * kTexelOne;
    const std::int64_t wrapped = coordinate % period;
    return wrapped < 0 ? wrapped + period : wrapped;
}

// Bilinear mean with 8-bit weights fx, fy on the right and lower texels: first down
// both columns, then across, each step rounded.
inline std::uint32_t Bilinear(std::uint32_t c00, std::uint32_t c10, std::uint32_t c01, std::uint32_t c11,
    std::uint32_t fx, std::uint32_t fy)
{
    const std::uint32_t top[2] = {c00, c10};
    const std::uint32_t bottom[2] = {c01, c11};
    const Lanes half = SplatLanes(128);
    const Lanes down = (LoadPixels(top) * SplatLanes(static_cast<std::uint16_t>(256 - fy)) +
                           LoadPixels(bottom) * SplatLanes(static_cast<std::uint16_t>(fy)) + half) >> 8;
    const Lanes right = __builtin_shufflevector(down, down, 4, 5, 6, 7, 0, 1, 2, 3);
    const Lanes across = (down * SplatLanes(static_cast<std::uint16_t>(256 - fx)) +
                             right * SplatLanes(static_cast<std::uint16_t>(fx)) + half) >> 8;
    std::uint32_t pixels[2];
    StorePixels(pixels, across);
    return pixels[0];
}

inline std::uint32_t FractionWeight(std::int64_t coordinate)
{
    return static_cast<std::uint32_t>(coordinate >> (kTexelFractionBits - 8)) & 0xFFu;
}

// Wrapped coordinates must be reduced into range (WrapCoordinate).
template <EFilter F, EAddress AU, EAddress AV>
inline std::uint32_t FetchTexel(const STextureView& t, std::int64_t u, std::int64_t v)
{
    const std::int64_t iu = u >> kTexelFractionBits;
    const std::int64_t iv = v >> kTexelFractionBits;
    if constexpr (F == EFilter::Point) {
        return t.texels[static_cast<std::int64_t>(AddressIndex<AV>(iv, t.height)) * t.width + AddressIndex<AU>(iu, t.width)];
    } else {
        const std::int32_t x0 = AddressIndex<AU>(iu, t.width);
        const std::int32_t x1 = AddressIndex<AU>(iu + 1, t.width);
        const std::uint32_t* row0 = t.texels + static_cast<std::int64_t>(AddressIndex<AV>(iv, t.height)) * t.width;
        const std::uint32_t* row1 = t.texels + static_cast<std::int64_t>(AddressIndex<AV>(iv + 1, t.height)) * t.width;
        return Bilinear(row0[x0], row0[x1], row1[x0], row1[x1], FractionWeight(u), FractionWeight(v));
    }
}

// The same with the sampler's states chosen at run time. An unbound sampler reads unbound.
std::uint32_t FetchTexel(const SSamplerBinding& sampler, std::int64_t u, std::int64_t v, std::uint32_t unbound);

// Texel coordinate of a texture coordinate for the sampler's chosen filter, clamped
// to a range whose stepping cannot overflow.
std::int64_t ToTexelCoordinate(double coordinate, std::int32_t size, EFilter filter);
std::int64_t ToTexelStep(double gradient, std::int32_t size);

} // namespace platform::d3d9
