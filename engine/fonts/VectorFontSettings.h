#pragma once

// The settings of a vector font, read from the attributes of the document element
// "VectorFontSettings": the size asked of FreeType, the atlas it is cached in, the effect
// used while glyphs are copied into the atlas, and the metrics, colour and scale the font
// is drawn with.
#include "engine/core/Color.h"
#include "engine/fonts/FontData.h"
#include "engine/res/KeyStringValue.h"

#include <cstddef>
#include <cstdint>

namespace zj::fonts {

struct CVectorFontSettings {
    zj::res::CAssetKey effectId;
    uint32_t charHeight = 0;
    uint32_t charWidth = 0; // 0: the same as the height
    uint32_t spacer = 0;
    uint32_t cacheSize = 0; // wanted cells, at most CGlyphAtlas::kMaxCells; 0: one page
    uint32_t faceIndex = 0;
    uint32_t atlasWidth = 0; // 0: the default page size
    uint32_t atlasHeight = 0;
    uint16_t texFormat = 1;
    zj::res::CAssetKey id;
    zj::graphics::CColor color{0xFFFFFFFFu};
    CFontMetrics metrics; // "Baseline" is the descent; ascent = pixel height - descent
    float scaleX = 1;
    float scaleY = 1;

    // Reads the document element "VectorFontSettings"; false when the text does not
    // parse or the element is not the document element. A number that is not a whole
    // decimal number in its field's range keeps its value and is logged.
    bool Load(const void* bytes, size_t size);
};

} // namespace zj::fonts
