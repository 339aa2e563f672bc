#pragma once

// Pictures drawn from recipes: a list of drawing steps (fills of rectangles, rounded
// rectangles, ellipses, polygons and paths; thick polylines; text with an optional outline
// and shadow), painted in order with flat colours or linear gradients; and horizontal
// strips of several such frames.
#include "tools/make_sample_content/Canvas.h"
#include "tools/make_sample_content/Rasterizer.h"

#include <json/value.h>

#include <map>
#include <string>

namespace zj::tools::sample {

// What every picture of one run shares: the fonts by name, the named step lists that
// steps may "use", and FreeType.
struct CPictureContext {
    CFreeType* freetype = nullptr;
    std::map<std::string, std::string> fonts; // name -> font file
    const Json::Value* defs = nullptr;        // object of step lists
};

// {"size": [w, h], "steps": [...]}; throws std::runtime_error naming the step at fault.
CCanvas DrawPicture(const CPictureContext& context, const Json::Value& recipe);
// {"size": [frame w, frame h], "frames": [{"steps": [...], "adjust": {...}}, ...]}, the frames
// side by side from the left.
CCanvas DrawStrip(const CPictureContext& context, const Json::Value& recipe);

} // namespace zj::tools::sample
