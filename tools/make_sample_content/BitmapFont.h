#pragma once

// A bitmap font made from a font file: every character of the recipe's ranges rasterised
// by FreeType (hinted, anti-aliased), packed into rows of a glyph texture (white, the
// coverage in alpha), and described by a font XML document ("Font", "Char", "Pair") with
// the kerning pairs FreeType gives for the characters covered.
#include "tools/make_sample_content/Rasterizer.h"

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zj::tools::sample {

struct CBitmapFont {
    int textureWidth = 0;
    int textureHeight = 0;
    std::vector<uint8_t> rgba;
    std::string xml;
};

// {"font": file, "size": pixels, "texture_width": w, "gap": pixels between glyphs,
//  "line_gap": pixels, "ranges": [[first, last], ...]}
CBitmapFont MakeBitmapFont(CFreeType& freetype, const std::string& fontFile, const Json::Value& recipe);

} // namespace zj::tools::sample
