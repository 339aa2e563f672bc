#pragma once

// The outlines of a line of text in a font file at a pixel size, as a path: the glyphs'
// own lines and Bezier arcs as FreeType loads them, unhinted, kerned by the font.
#include "tools/make_sample_content/Geometry.h"
#include "tools/make_sample_content/Rasterizer.h"

#include <string>

namespace zj::tools::sample {

struct CTextRun {
    CPath path;      // baseline at y = 0, starting at x = 0
    double advance = 0; // the pen's travel over the whole text
    double ascent = 0;  // the font's ascender at this size
};

CTextRun LayOutText(CFreeType& freetype, const std::string& fontFile, const std::u32string& text, double size,
                    double letterSpacing);

// UTF-8 to code points; throws for text that is not UTF-8.
std::u32string DecodeUtf8(const std::string& text);

} // namespace zj::tools::sample
