/*
 * Converts text into one path of glyph outlines. DecodeUtf8 gives the code points; LayOutText
 * walks them with a pen, adding kerning, advance and letter spacing, and has FreeType replay each
 * outline through four callbacks. The callbacks share a CDecomposer, which places the points at
 * the pen and appends them to the run's path.
 */
#include "tools/make_sample_content/TextPath.h"

#include FT_OUTLINE_H

#include <cmath>
#include <stdexcept>

namespace zj::tools::sample {

namespace {

struct CDecomposer {
    CPath* path;
    double penX;
    CPoint last;

    // FreeType's units are 1/64 pixel with y upwards, while the path has y downwards. With the pen
    // at 5, the point (640, 320) becomes (15, -5).
    CPoint Map(const FT_Vector* v) const { return {penX + v->x / 64.0, -v->y / 64.0}; }
};

// FreeType calls this at the start of each contour. Here and in the other callbacks 0 means go on;
// any other value would end the decomposition with an error.
int MoveTo(const FT_Vector* to, void* user)
{
    auto* d = static_cast<CDecomposer*>(user);
    d->last = d->Map(to);
    d->path->MoveTo(d->last, true);
    return 0;
}

int LineTo(const FT_Vector* to, void* user)
{
    auto* d = static_cast<CDecomposer*>(user);
    d->last = d->Map(to);
    d->path->LineTo(d->last);
    return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* d = static_cast<CDecomposer*>(user);
    d->last = d->Map(to);
    d->path->QuadTo(d->Map(control), d->last);
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* d = static_cast<CDecomposer*>(user);
    d->last = d->Map(to);
    d->path->CubicTo(d->Map(c1), d->Map(c2), d->last);
    return 0;
}

} // namespace

// The lead byte tells how many bytes follow, and each of those adds six bits. For the bytes C3 A9
// the lead gives 3, and 3 * 64 + 0x29 is 233, or U+00E9.
std::u32string DecodeUtf8(const std::string& text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            extra = 3;
        } else {
            throw std::runtime_error("text that is not UTF-8");
        }
        // The text ends in the middle of a character.
        if (i + static_cast<size_t>(extra) >= text.size())
            throw std::runtime_error("text that is not UTF-8");
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                throw std::runtime_error("text that is not UTF-8");
            code = (code << 6) | (next & 0x3F);
        }
        out.push_back(code);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

CTextRun LayOutText(CFreeType& freetype, const std::string& fontFile, const std::u32string& text, double size,
                    double letterSpacing)
{
    FT_Face face = freetype.Face(fontFile);
    // At 72 dots per inch a point equals a pixel, so size is in pixels, passed in 1/64 units. The
    // size is state of the face, so it is set before any metrics or glyphs are read.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72) != 0)
        throw std::runtime_error("the font cannot take the size " + std::to_string(size));
    CTextRun run;
    run.ascent = face->size->metrics.ascender / 64.0;
    FT_Outline_Funcs funcs{};
    funcs.move_to = MoveTo;
    funcs.line_to = LineTo;
    funcs.conic_to = ConicTo;
    funcs.cubic_to = CubicTo;
    // 0 can stand for "no glyph yet" because a character whose index is 0 throws below.
    FT_UInt previous = 0;
    double pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const FT_UInt index = FT_Get_Char_Index(face, text[i]);
        if (index == 0)
            throw std::runtime_error("the font has no glyph for U+" + std::to_string(static_cast<unsigned>(text[i])));
        // Kerning belongs to the pair, so it moves the pen before the second glyph is placed. If
        // the lookup fails, the pair just stays unkerned.
        if (previous != 0 && FT_HAS_KERNING(face)) {
            FT_Vector kern{};
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &kern) == 0)
                pen += kern.x / 64.0;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            throw std::runtime_error("the font cannot load a glyph");
        // The face has a single glyph slot that the next load overwrites, so the outline is copied
        // into the path now. A space has no contours and only moves the pen.
        CDecomposer decomposer{&run.path, pen, {}};
        if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &decomposer) != 0)
            throw std::runtime_error("the font's glyph outline cannot be read");
        pen += face->glyph->advance.x / 64.0;
        // Spacing goes between glyphs, not after the last: three advances of 10 with a spacing of
        // 2 make 34.
        if (i + 1 < text.size())
            pen += letterSpacing;
        previous = index;
    }
    run.advance = pen;
    return run;
}

} // namespace zj::tools::sample
