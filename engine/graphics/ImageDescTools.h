#pragma once

// Helpers over the image descriptions for images made at run time and for the copies
// that textures and surfaces keep.
#include "engine/res/AnimImageAssetDesc.h"
#include "engine/res/ImageAssetDesc.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zj::graphics {

// An owned copy of the same class (animated or still).
std::unique_ptr<zj::res::CImageAssetDesc> CloneImageDesc(const zj::res::CImageAssetDesc& desc);
// The "internal_format" word of an engine pixel format, or null outside the table.
const char* PixelFormatName(int32_t format);
// Stores a pixel format in a description as its "internal_format" word does.
bool SetInternalFormat(zj::res::CImageAssetDesc& desc, int32_t format);

// The frames and sequence of an animated description made at run time.
struct CFrameLayout {
    uint16_t frameWidth = 0;
    uint16_t frameHeight = 0;
    struct CFrame {
        int16_t x;
        int16_t y;
        uint16_t delay;
    };
    // One frame per sequence item, item i showing frame i.
    std::vector<CFrame> frames;
};

// Fills "frames", "sequence" (type "loop") and "initial_frame_size" through the
// description's animation data reader; false when it refuses them.
bool SetFrameLayout(zj::res::CAnimImageAssetDescV3& desc, const CFrameLayout& layout);

} // namespace zj::graphics
