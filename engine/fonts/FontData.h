#pragma once

// The font data block: one allocation holding a 48-byte header, the glyph records sorted
// by code and each glyph's kerning pairs, all little-endian. Blocks are compiled from font
// XML or come packaged; the records are viewed in place only in blocks the engine built
// itself or copied after checking them, so they are always aligned.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zj::fonts {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "font blocks are viewed in place");

inline constexpr uint32_t kFontDataMagic = 0x02544E46; // "FNT" 2
inline constexpr uint32_t kFontDataHeaderSize = 48;

struct FontDataHeader {
    uint32_t magic;
    uint32_t totalSize;
    int32_t pixelHeight;
    int32_t spaceWidth;
    int32_t lineGap;
    int32_t symbolGap;
    int32_t descent;
    int32_t paddingLeft;
    int32_t paddingRight;
    int32_t paddingTop;
    int32_t paddingBottom;
    uint32_t glyphCount;
};
static_assert(sizeof(FontDataHeader) == kFontDataHeaderSize);
static_assert(offsetof(FontDataHeader, totalSize) == 4);
static_assert(offsetof(FontDataHeader, descent) == 24);
static_assert(offsetof(FontDataHeader, paddingLeft) == 28);
static_assert(offsetof(FontDataHeader, paddingTop) == 36);
static_assert(offsetof(FontDataHeader, glyphCount) == 44);

struct FontGlyph {
    uint16_t code;
    uint8_t advance;
    uint8_t topOffset;
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
    float u0;
    float v0;
    float u1;
    float v1;
    uint32_t pairCount;
    uint32_t pairOffset; // from the start of the block
};
static_assert(sizeof(FontGlyph) == 36);
static_assert(offsetof(FontGlyph, advance) == 2);
static_assert(offsetof(FontGlyph, topOffset) == 3);
static_assert(offsetof(FontGlyph, x) == 4);
static_assert(offsetof(FontGlyph, height) == 10);
static_assert(offsetof(FontGlyph, u0) == 12);
static_assert(offsetof(FontGlyph, v1) == 24);
static_assert(offsetof(FontGlyph, pairCount) == 28);
static_assert(offsetof(FontGlyph, pairOffset) == 32);

struct FontKernPair {
    uint16_t previous;
    int16_t kerning;
};
static_assert(sizeof(FontKernPair) == 4);
static_assert(offsetof(FontKernPair, kerning) == 2);

// The metrics a font takes from the block header (ascent = pixel height - descent).
struct CFontMetrics {
    int32_t pixelHeight = 0;
    int32_t spaceWidth = 0;
    int32_t lineGap = 0;
    int32_t symbolGap = 0;
    int32_t descent = 0;
    int32_t ascent = 0;
    int32_t paddingLeft = 0;
    int32_t paddingRight = 0;
    int32_t paddingTop = 0;
    int32_t paddingBottom = 0;
};

// A glyph and its pairs, as the builder takes them.
struct CFontGlyphEntry {
    FontGlyph glyph;
    std::vector<FontKernPair> pairs;
};

// A new block from malloc (freed with free): the header from metrics, the glyphs (sorted
// by code, each with its pairs sorted by previous code) and pairBytes bytes of pair area,
// of which what the glyphs do not use stays zero. Null when the sizes do not fit 32 bits
// or memory runs out.
uint8_t* BuildFontData(const CFontMetrics& metrics, const std::vector<CFontGlyphEntry>& glyphs, uint32_t pairBytes);

// True when size bytes at data (any alignment) form a well-made block: the magic, a total
// between the header size and size, room for the glyph records, a pair area of whole
// pairs, every glyph's pairs inside it and after the pairs of the glyphs before it (so
// each pair is checked once), codes strictly ascending and each glyph's pairs ascending
// by previous code.
bool CheckFontData(const void* data, size_t size);

// a - b modulo 2^32: outside values never overflow.
int32_t WrappingSubtract(int32_t a, int32_t b);

// The header's metrics of a checked block.
CFontMetrics ReadFontDataMetrics(const uint8_t* block);

// Views of a checked block.
inline const FontDataHeader* FontDataHeaderOf(const uint8_t* block)
{
    return reinterpret_cast<const FontDataHeader*>(block);
}
inline const FontGlyph* FontDataGlyphs(const uint8_t* block)
{
    return reinterpret_cast<const FontGlyph*>(block + kFontDataHeaderSize);
}

} // namespace zj::fonts
