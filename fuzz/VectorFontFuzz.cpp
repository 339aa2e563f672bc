// Vector font files, as packages carry them: opened at 24 pixels, then glyphs of the
// Latin, Cyrillic and private ranges rasterised into the atlas cells and kerned.
#include "engine/fonts/VectorFont.h"
#include "engine/fonts/VectorFontSettings.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/res/KeyStringValue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The atlas pages are surfaces of the graphics factory (without a device here).
    static zj::res::CGraphicsFactory* const factory = zj::res::CreateGraphicsFactory();
    (void)factory;
    zj::fonts::CVectorFontSettings settings;
    settings.id = zj::res::MakeKey("fuzz");
    settings.charHeight = 24;
    settings.cacheSize = 16;
    zj::fonts::CVectorFont font;
    if (!font.Load(data, size, settings))
        return 0;
    uint16_t previous = 0;
    for (const uint16_t code : {uint16_t{'A'}, uint16_t{'V'}, uint16_t{'g'}, uint16_t{0x416}, uint16_t{0xE000},
                                uint16_t{0xFFFF}, uint16_t{'W'}}) {
        zj::fonts::CFont::GlyphRef glyph;
        if (font.GetGlyph(glyph, code))
            font.GetKerning(glyph.glyph, previous);
        previous = code;
    }
    return 0;
}
