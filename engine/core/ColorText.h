#pragma once

#include "engine/core/Color.h"

#include <string_view>

namespace zj::graphics {

// The colour of a colour text of the layouts and effect files:
// - the empty text gives (0, 0, 0, 0);
// - "#" and up to four "%hi" numbers (decimal, 0x hexadecimal or 0 octal) give alpha,
//   red, green and blue in that order, stored as read; missing ones stay 255;
// - any other text is an unsigned 32-bit decimal 0xAARRGGBB ("-1" is 0xFFFFFFFF, too
//   large a number saturates, as the C library's 32-bit conversion does); no number gives 0.
CColor CreateColorFromString(std::string_view text);

// Sets every colour of [first, last) to the packed 0xAARRGGBB value.
void FillColors(CColor* first, CColor* last, uint32_t argb);

} // namespace zj::graphics
