#pragma once

// Puts a picture into an image widget so that it takes no more room than the widget had.
#include "engine/core/KeyString.h"

namespace game {

namespace ui {
class CImage;
}

// The widget's size before is remembered and the picture set. When that size or the
// picture's has a side of (almost) nothing, nothing more happens. A picture larger than
// the former box in either direction is scaled down by the larger of the two ratios,
// keeping its aspect; a smaller one keeps its own size.
void FitImage(ui::CImage& image, const zj::core::CKeyString& imageId);

} // namespace game
