#pragma once

// Decoded VP8 pictures (YUV 4:2:0) to 32-bit BGRA, integer-only. The destination is
// rowWidth x rows pixels; only the part of the picture inside it is written, so a
// picture larger than the buffer is cropped and a smaller one fills its top-left part.
#include <vpx/vpx_image.h>

#include <cstdint>

namespace zj::graphics {

void ConvertYuvToBgra(uint8_t* destination, const vpx_image_t* picture, uint32_t rowWidth, uint32_t rows);
// Colour from picture, alpha from the luma of alphaPicture at the same pixel; only the
// area inside the destination and both pictures is written.
void ConvertYuvToBgraWithAlpha(uint8_t* destination, const vpx_image_t* picture, const vpx_image_t* alphaPicture,
                               uint32_t rowWidth, uint32_t rows);

} // namespace zj::graphics
