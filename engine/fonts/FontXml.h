#pragma once

// Font XML: a "Font" element with the metrics, a "Char" element per glyph and a "Pair"
// element per kerning pair, compiled into a font data block.
#include <cstddef>

namespace zj::fonts {

class CFont;

// Parses length bytes of text and installs the new block, owned, and its metrics in the
// font, whose texture must be set before. Malformed XML is not reported: whatever was
// read is used. False, with the font left as it was, when the font has no texture (or
// one of no size).
bool CompileFontXml(CFont& font, const char* text, size_t length);

} // namespace zj::fonts
