#pragma once

// Layouts of the texture formats and their conversion to and from BGRA8 texels
// (0xAARRGGBB in a 32-bit value, so bytes blue, green, red, alpha in memory).
#include "platform/d3d9/D3D9Types.h"

#include <cstddef>
#include <cstdint>

namespace platform::d3d9 {

struct SFormatInfo {
    bool known;
    bool compressed;
    UINT bytesPerPixel;  // uncompressed formats
    UINT bytesPerBlock;  // 4 x 4 block formats
    bool renderTarget;   // may be a render target
};

SFormatInfo GetFormatInfo(D3DFORMAT format);

struct SLevelLayout {
    UINT pitch;   // bytes from one row (or row of blocks) to the next
    UINT rows;    // rows of pixels, or rows of blocks
    size_t bytes; // pitch x rows
};

// False when the level would not fit in memory arithmetic.
bool ComputeLevelLayout(D3DFORMAT format, UINT width, UINT height, UINT padding, SLevelLayout* layout);

// Decodes the pixels [x0, x1) x [y0, y1) of a level (block formats: whole blocks
// covering them, clipped to the level) into texels, which has width values per row.
void DecodePixels(D3DFORMAT format, const BYTE* level, UINT pitch, UINT width, UINT height, UINT x0, UINT y0, UINT x1,
    UINT y1, std::uint32_t* texels);

// Writes one row of texels in an uncompressed format.
void EncodeRow(D3DFORMAT format, const std::uint32_t* texels, UINT count, BYTE* row);

// The texel as a target of the uncompressed format keeps it.
std::uint32_t QuantizeToFormat(D3DFORMAT format, std::uint32_t texel);

} // namespace platform::d3d9
