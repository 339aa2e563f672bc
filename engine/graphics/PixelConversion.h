#pragma once

#include <cstdint>

namespace zj::graphics {

// The formats whose data is turned into BGRA8 before upload, as no device format keeps
// their channel order: "RGBA8", "RGBA4" and "RGBA5551".
bool NeedsConversionToBgra8(int32_t format);
// One row of width pixels of such a format into BGRA8 bytes. 16-bit pixels are little
// endian with red in the highest bits and alpha in the lowest.
void ConvertRowToBgra8(const uint8_t* source, int32_t format, uint32_t width, uint8_t* destination);

} // namespace zj::graphics
