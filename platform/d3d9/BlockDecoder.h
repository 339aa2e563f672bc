#pragma once

// Decoding of the 4 x 4 block compressed formats into BGRA8 texels, row by row.
#include <cstdint>

namespace platform::d3d9 {

// An 8-byte block: two R5G6B5 end points and 2-bit indices. With the first end point
// greater, four opaque colours; otherwise three and transparent black. The
// interpolated colours come from the 8-bit expanded end points, rounded to nearest.
void DecodeDxt1Block(const std::uint8_t* block, std::uint32_t texels[16]);
// 8 bytes of 4-bit alpha, then a colour block read with four colours.
void DecodeDxt3Block(const std::uint8_t* block, std::uint32_t texels[16]);
// Two alpha end points with 3-bit indices (eight alphas, or six with 0 and 255), then
// a colour block read with four colours.
void DecodeDxt5Block(const std::uint8_t* block, std::uint32_t texels[16]);

} // namespace platform::d3d9
