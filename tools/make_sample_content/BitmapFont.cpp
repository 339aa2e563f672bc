/*
 * Renders the characters a recipe asks for into one RGBA texture and writes the XML that gives
 * their places and spacing. Characters become CGlyph records, packing sets their positions and the
 * texture's height, and pixels and XML are then made from the same list. The steps share one
 * FreeType face, whose pixel size must be set before glyphs are rendered or kerning is read, as
 * both are measured at that size.
 */
#include "tools/make_sample_content/BitmapFont.h"

#include "tools/make_sample_content/RecipeValues.h"

#include <algorithm>
#include <stdexcept>

namespace zj::tools::sample {

namespace {

constexpr int kMaxGlyphs = 4096;

struct CGlyph {
    char32_t code = 0;
    int advance = 0;
    int topOffset = 0;
    int width = 0;  // the cell: left bearing and bitmap
    int height = 0;
    int left = 0;   // the bitmap's offset in the cell
    std::vector<uint8_t> coverage; // bitmap rows, bitmap width wide
    int bitmapWidth = 0;
    int x = 0, y = 0; // place in the texture
};

std::string Utf8(char32_t code)
{
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // U+00E9 becomes 0xC3 0xA9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// The character as an XML attribute value.
std::string Attribute(char32_t code)
{
    switch (code) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    default: return Utf8(code);
    }
}

std::vector<char32_t> ReadCodes(const Json::Value& ranges)
{
    if (!ranges.isArray() || ranges.empty())
        throw std::runtime_error("bitmap font: ranges are a list of [first, last]");
    std::vector<char32_t> codes;
    for (const Json::Value& range : ranges) {
        const std::vector<double> ends = ReadNumbers(range, 2, "bitmap font range");
        if (ends[0] < 32 || ends[1] < ends[0] || ends[1] > 0xFFFF)
            throw std::runtime_error("bitmap font: a range runs from 32 up to at most 0xFFFF");
        // char32_t has room beyond 0xFFFF, so the loop also ends for a range that reaches the top.
        for (auto code = static_cast<char32_t>(ends[0]); code <= static_cast<char32_t>(ends[1]); ++code)
            codes.push_back(code);
        // Checked after each range and before duplicates go, so overlapping ranges count twice.
        // One range adds at most 65504 codes before the check.
        if (codes.size() > kMaxGlyphs)
            throw std::runtime_error("bitmap font: more than " + std::to_string(kMaxGlyphs) + " characters");
    }
    // unique drops equal neighbours only, hence the sort first. Each character then gets one cell
    // and one Char entry.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

CGlyph RasteriseGlyph(FT_Face face, char32_t code, int ascender)
{
    const FT_UInt index = FT_Get_Char_Index(face, code);
    // FreeType returns index 0 for a character the font lacks; loading it would draw the font's
    // missing-glyph shape instead.
    if (index == 0)
        throw std::runtime_error("bitmap font: the font has no glyph for U+" + std::to_string(static_cast<unsigned>(code)));
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0)
        throw std::runtime_error("bitmap font: FreeType cannot render U+" + std::to_string(static_cast<unsigned>(code)));
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    CGlyph glyph;
    glyph.code = code;
    // FreeType's advance is in 1/64 pixel, and adding 32 rounds to the nearest: 10.5 pixels are
    // 672, plus 32 is 704, and 704 >> 6 is 11.
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    // The font format has no left bearing: the cell starts at the pen, so the bearing is
    // part of the cell (a glyph reaching left of the pen is moved right onto it).
    glyph.left = std::max(0, slot->bitmap_left);
    glyph.bitmapWidth = static_cast<int>(bitmap.width);
    // A glyph without pixels, such as a space, gets width 0, by which Pack skips it. Its advance
    // still goes into the XML.
    glyph.width = bitmap.width > 0 ? glyph.left + glyph.bitmapWidth : 0;
    glyph.height = static_cast<int>(bitmap.rows);
    // Distance from the top of the line down to the bitmap: an ascender of 20 and a bitmap_top of
    // 14 give 6. A glyph rising above the ascender is held at 0.
    glyph.topOffset = std::max(0, ascender - slot->bitmap_top);
    // The face's glyph slot is reused by the next load, so the pixels are copied out. They go row
    // by row because pitch, the step between rows, can exceed the width.
    glyph.coverage.resize(static_cast<size_t>(bitmap.width) * bitmap.rows);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        std::copy(line, line + bitmap.width, glyph.coverage.begin() + static_cast<ptrdiff_t>(row) * bitmap.width);
    }
    return glyph;
}

// Rows of glyphs left to right; the height grows to the next power of two.
int Pack(std::vector<CGlyph>& glyphs, int width, int gap)
{
    int x = gap;
    int y = gap;
    int rowHeight = 0;
    for (CGlyph& glyph : glyphs) {
        if (glyph.width == 0)
            continue;
        // Tested before wrapping, because a new row would not help a glyph that is too wide for an
        // empty one.
        if (glyph.width + 2 * gap > width)
            throw std::runtime_error("bitmap font: a glyph is wider than the texture");
        // With width 64, gap 1 and glyphs 20 wide, x runs 1, 22, 43; the third fits exactly, as 43
        // + 20 + 1 is 64, and the fourth starts a new row.
        if (x + glyph.width + gap > width) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        glyph.x = x;
        glyph.y = y;
        x += glyph.width + gap;
        rowHeight = std::max(rowHeight, glyph.height);
    }
    // Includes the last row and the gap below it. A used height of 70 gives a texture 128 high,
    // while 64 stays 64.
    const int used = y + rowHeight + gap;
    int height = 1;
    while (height < used)
        height *= 2;
    return height;
}

std::string KerningPairs(FT_Face face, const std::vector<CGlyph>& glyphs)
{
    std::string xml;
    if (!FT_HAS_KERNING(face))
        return xml;
    // Order matters in a pair, so "AV" and "VA" are looked up separately. The work grows with the
    // square of the glyph count.
    for (const CGlyph& left : glyphs) {
        const FT_UInt leftIndex = FT_Get_Char_Index(face, left.code);
        for (const CGlyph& right : glyphs) {
            FT_Vector kern{};
            if (FT_Get_Kerning(face, leftIndex, FT_Get_Char_Index(face, right.code), FT_KERNING_DEFAULT, &kern) != 0)
                continue;
            const long pixels = kern.x / 64; // whole pixels, as the default mode rounds them
            if (pixels != 0)
                xml += "  <Pair Chars=\"" + Attribute(left.code) + Attribute(right.code) + "\" Value=\"" +
                       std::to_string(pixels) + "\"/>\n";
        }
    }
    return xml;
}

} // namespace

CBitmapFont MakeBitmapFont(CFreeType& freetype, const std::string& fontFile, const Json::Value& recipe)
{
    FT_Face face = freetype.Face(fontFile);
    const int size = static_cast<int>(ReadNumber(recipe["size"], "bitmap font size", 4, 256));
    const int gap = static_cast<int>(ReadNumber(recipe["gap"], "bitmap font gap", 0, 16));
    const int lineGap = static_cast<int>(ReadNumber(recipe["line_gap"], "bitmap font line_gap", 0, 256));
    CBitmapFont font;
    font.textureWidth = static_cast<int>(ReadNumber(recipe["texture_width"], "bitmap font texture_width", 64, 4096));
    // A width of 0 tells FreeType to use the same value as the height.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0)
        throw std::runtime_error("bitmap font: the font cannot take the size " + std::to_string(size));
    const int ascender = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
    // FreeType gives the descender as negative below the baseline, so it is negated before
    // rounding: -320 becomes 5 pixels. Ascender plus descender is the PixHeight in the XML.
    const int descender = static_cast<int>((-face->size->metrics.descender + 32) >> 6);
    std::vector<CGlyph> glyphs;
    for (char32_t code : ReadCodes(recipe["ranges"]))
        glyphs.push_back(RasteriseGlyph(face, code, ascender));
    font.textureHeight = Pack(glyphs, font.textureWidth, gap);
    // The height is a power of two, so the first one refused is 8192. Checking here keeps the
    // buffer below within 4096 x 4096 x 4 bytes.
    if (font.textureHeight > 4096)
        throw std::runtime_error("bitmap font: the glyphs need a texture higher than 4096");

    // White everywhere, so filtering never darkens an edge; the coverage is the alpha.
    font.rgba.assign(static_cast<size_t>(font.textureWidth) * static_cast<size_t>(font.textureHeight) * 4, 255);
    for (size_t i = 3; i < font.rgba.size(); i += 4)
        font.rgba[i] = 0;
    // Stays 0 when the ranges leave out the space character.
    int space = 0;
    std::string chars;
    for (const CGlyph& glyph : glyphs) {
        if (glyph.code == ' ')
            space = glyph.advance;
        for (int row = 0; row < glyph.height; ++row) {
            for (int column = 0; column < glyph.bitmapWidth; ++column) {
                // Index of the pixel's alpha byte, the fourth of its four. In a texture 64 wide,
                // column 5 of row 2 is at (2 * 64 + 5) * 4 + 3 = 535. Adding glyph.left keeps the
                // bearing's columns transparent.
                const size_t at = (static_cast<size_t>(glyph.y + row) * static_cast<size_t>(font.textureWidth) +
                                   static_cast<size_t>(glyph.x + glyph.left + column)) * 4 + 3;
                font.rgba[at] = glyph.coverage[static_cast<size_t>(row) * static_cast<size_t>(glyph.bitmapWidth) + static_cast<size_t>(column)];
            }
        }
        // Rect holds left, top, right and bottom, the last two exclusive: a cell 20 wide at x 1
        // runs from 1 to 21.
        chars += "  <Char Code=\"" + Attribute(glyph.code) + "\" Width=\"" + std::to_string(glyph.advance) + "\" Rect=\"" +
                 std::to_string(glyph.x) + " " + std::to_string(glyph.y) + " " + std::to_string(glyph.x + glyph.width) + " " +
                 std::to_string(glyph.y + glyph.height) + "\" TopOffset=\"" + std::to_string(glyph.topOffset) + "\"/>\n";
    }
    font.xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<Font Version=\"2\" Padding=\"0 0 0 0\" PixHeight=\"" + std::to_string(ascender + descender) +
               "\" Baseline=\"" + std::to_string(ascender) + "\" Space=\"" + std::to_string(space) +
               "\" SymbolGap=\"0\" LineGap=\"" + std::to_string(lineGap) + "\">\n" + chars + KerningPairs(face, glyphs) +
               "</Font>\n";
    return font;
}

} // namespace zj::tools::sample
