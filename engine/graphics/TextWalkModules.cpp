// The walk modules of the text render: what drawing, measuring, character rectangles
// and hit tests do at each step of the layout walk.
#include "engine/fonts/Font.h"
#include "engine/graphics/Clipping.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/TextLayoutMath.h"
#include "engine/graphics/TextRender.h"
#include "engine/graphics/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zj::graphics {

using zj::misc::CVector2;

namespace {

bool IsBaselineLine(const CTextRender::WalkState& state, int32_t line)
{
    return line == 0 && (state.flags & CTextRender::kBaseline) != 0;
}

// The height of a line's band: the line height, less the ascent on a raised first line.
float BandHeight(const CTextRender::WalkState& state, int32_t line)
{
    // With a line height of 20 and an ascent of 12, a raised first line has a band of 8 and the
    // other lines have 20.
    return IsBaselineLine(state, line) ? state.lineHeight - static_cast<float>(state.font->GetAscent())
                                       : state.lineHeight;
}

// c x s / 255 truncated in single precision, component by component, unclamped.
float Modulated(float c, int16_t s) { return std::trunc(c * static_cast<float>(s) / 255.0f); }

// The limits are tested before the cast because converting a negative or too large float to an
// unsigned integer is undefined. They also keep one channel from spilling into its neighbour when
// GlyphColor packs them.
uint32_t ClampedByte(float value) { return value <= 0 ? 0u : value >= 255 ? 255u : static_cast<uint32_t>(value); }

// The text colour modulated by the current colour, then by the font's, packed as ARGB.
uint32_t GlyphColor(const CColor& text, const CColor& current, const CColor& font)
{
    // Only the final product is clamped, so an intermediate above 255 still counts: 255 with a
    // current channel of 510 gives 510, and a font channel of 100 brings that to 200. Clamping in
    // between would give 100.
    auto channel = [](int16_t t, int16_t c, int16_t f) {
        return ClampedByte(Modulated(Modulated(static_cast<float>(t), c), f));
    };
    return channel(text.a, current.a, font.a) << 24 | channel(text.r, current.r, font.r) << 16 |
        channel(text.g, current.g, font.g) << 8 | channel(text.b, current.b, font.b);
}

// The corners run round the rectangle from the top left: top right, bottom right, bottom left.
void FillRect(CRenderer& renderer, float x, float y, float width, float height, const CColor& color)
{
    const CVector2 corners[4] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    renderer.FillQuad(corners, color);
}

CRenderVertex Vertex(float x, float y, float u, float v, uint32_t color) { return {x, y, 0.0f, 1.0f, color, 0, u, v}; }

} // namespace

// The defaults answer true, so a module overrides just the steps it needs and an inherited step
// cannot stop the walk.
bool CTextRender::WalkModule::Begin(WalkState&) { return true; }
bool CTextRender::WalkModule::OnLineStart(WalkState&, int32_t, int32_t) { return true; }
bool CTextRender::WalkModule::OnLine(WalkState&, int32_t, int32_t, int32_t, int32_t) { return true; }
bool CTextRender::WalkModule::OnChar(WalkState&, const CharInfo&) { return true; }
bool CTextRender::WalkModule::End(WalkState&) { return true; }

bool CTextRender::WalkModuleNormalRender::Begin(WalkState& state)
{
    // The module object is reused between operations, so quads from the last walk must go first.
    // Both colours are worked out once here; a change of the stack's or font's colour during the
    // walk does not reach the glyphs.
    m_quads.clear();
    const CColor& current = stack->GetColor();
    m_normalColor = GlyphColor(*state.textColor, current, state.font->GetColor());
    m_selectedColor = GlyphColor(*state.selectedTextColor, current, state.font->GetColor());
    m_line = 0;
    return true;
}

bool CTextRender::WalkModuleNormalRender::OnLine(WalkState& state, int32_t line, int32_t y, int32_t x, int32_t width)
{
    // OnChar is not told its line, so the number is kept for its baseline test.
    m_line = line;
    if (!IsAllZero(*state.backgroundColor)) {
        const CTextBox& box = *state.box;
        // The fill is issued during the walk while glyph quads wait for End, so a background is
        // not issued over glyphs of an earlier line. The sums are made in 64 bits because box and
        // line offsets together can exceed int32_t.
        FillRect(*renderer, static_cast<float>(int64_t{box.x} + x), static_cast<float>(int64_t{box.y} + y),
            static_cast<float>(width), BandHeight(state, line), *state.backgroundColor);
    }
    return true;
}

bool CTextRender::WalkModuleNormalRender::OnChar(WalkState& state, const CharInfo& info)
{
    if (info.texture == nullptr || info.glyph == nullptr || info.texture->GetSurface() == nullptr ||
        info.texture->GetSurface()->GetTexture() == nullptr)
        return true; // laid out, not drawn
    const CTextBox& box = *state.box;
    const zj::fonts::FontGlyph& glyph = *info.glyph;
    // On a raised first line the box's y is the baseline, so the glyph moves up by the ascent,
    // less the top padding. With y 100, line offset 0, top offset 3, padding 2 and ascent 12, the
    // top is 100 + 3 + 2 - 12 = 93.
    int64_t top = int64_t{box.y} + info.y + glyph.topOffset;
    if (IsBaselineLine(state, m_line))
        top += int64_t{state.font->GetPaddingTop()} - state.font->GetAscent();
    // The glyph image includes the left padding, so it starts that far left of the character's
    // cell.
    const int64_t left = int64_t{box.x} + info.x - state.font->GetPaddingLeft();
    const auto x0 = static_cast<float>(left);
    const auto y0 = static_cast<float>(top);
    const auto x1 = static_cast<float>(left + glyph.width);
    const auto y1 = static_cast<float>(top + glyph.height);
    // Both ends are inclusive: a selection from 2 to 4 recolours three characters.
    const bool selected = state.selectionStart <= info.index && info.index <= state.selectionEnd;
    const uint32_t color = selected ? m_selectedColor : m_normalColor;
    // Two triangles share the diagonal from top right to bottom left and have the same winding.
    // The texture pointer is stored as it is, so the texture must stay alive until End.
    m_quads.push_back({{Vertex(x0, y0, glyph.u0, glyph.v0, color), Vertex(x1, y0, glyph.u1, glyph.v0, color),
                          Vertex(x0, y1, glyph.u0, glyph.v1, color), Vertex(x0, y1, glyph.u0, glyph.v1, color),
                          Vertex(x1, y0, glyph.u1, glyph.v0, color), Vertex(x1, y1, glyph.u1, glyph.v1, color)},
        info.texture});
    return true;
}

bool CTextRender::WalkModuleNormalRender::End(WalkState& state)
{
    // A vector font draws the glyphs it made for this text into its atlas first.
    state.font->FlushPendingGlyphs(*renderer);
    // Each quad is copied into a scratch array with room for kMaxClippedVertices, so
    // AppendTextured is not handed the six vertices of a stored quad, which leave no spare room.
    CRenderVertex vertices[kMaxClippedVertices];
    for (const CGlyphQuad& quad : m_quads) {
        std::copy(std::begin(quad.vertices), std::end(quad.vertices), vertices);
        renderer->AppendTextured(quad.texture, vertices, 6);
    }
    return true;
}

bool CTextRender::WalkModuleSelectionRender::Begin(WalkState&)
{
    // A run left open by an earlier walk would otherwise be filled at the first OnLine of this
    // one.
    m_open = false;
    m_line = 0;
    return true;
}

// Fills the pending run, if there is one. It is called at a new line, at an unselected character
// and at End; clearing the flag keeps a run from being filled twice.
void CTextRender::WalkModuleSelectionRender::Close(const WalkState& state)
{
    if (!m_open)
        return;
    m_open = false;
    FillRect(*renderer, m_rect.x, m_rect.y, m_rect.width, m_rect.height, *state.selectionColor);
}

bool CTextRender::WalkModuleSelectionRender::OnLine(WalkState& state, int32_t line, int32_t, int32_t, int32_t)
{
    Close(state); // a run that reached the end of the previous line
    m_line = line;
    return true;
}

bool CTextRender::WalkModuleSelectionRender::OnChar(WalkState& state, const CharInfo& info)
{
    if (info.index < state.selectionStart || info.index > state.selectionEnd) {
        Close(state);
        return true;
    }
    const CTextBox& box = *state.box;
    // A character without a glyph counts as zero wide but does not break the run.
    const float advance = info.glyph != nullptr ? info.glyph->advance : 0;
    const auto left = static_cast<float>(int64_t{box.x} + info.x);
    if (m_open) {
        // The width is measured from the run's left edge to this character's right edge rather
        // than summed, so gaps between cells are covered too. A run from 10 that reaches a
        // character at 30 with advance 8 becomes 28 wide.
        m_rect.width = left + advance - m_rect.x;
        return true;
    }
    int64_t top = int64_t{box.y} + info.y;
    if (IsBaselineLine(state, m_line))
        top += int64_t{state.font->GetPaddingTop()} - state.font->GetAscent();
    // The top gets the same baseline shift as the glyphs, and the height is the full line height
    // even on a raised first line, where the background uses BandHeight.
    m_rect = {left, static_cast<float>(top), advance, state.lineHeight};
    m_open = true;
    return true;
}

bool CTextRender::WalkModuleSelectionRender::End(WalkState& state)
{
    Close(state);
    return true;
}

bool CTextRender::WalkModuleUnderlineRender::OnLine(WalkState& state, int32_t line, int32_t y, int32_t x, int32_t width)
{
    const CTextBox& box = *state.box;
    const zj::fonts::CFont& font = *state.font;
    // With y 100, pixel height 16 and top padding 2, the line lies at 100 + 16 + 2 + 4 = 122. On a
    // raised first line a descent of 4 replaces the pixel height and gives 110.
    const int64_t below = IsBaselineLine(state, line) ? font.GetDescent() : font.GetPixelHeight();
    const auto lineY = static_cast<float>(int64_t{box.y} + y + below + font.GetPaddingTop() + 4);
    const auto from = static_cast<float>(int64_t{box.x} + x);
    renderer->DrawLine({from, lineY}, {from + static_cast<float>(width), lineY}, *state.textColor);
    return true;
}

bool CTextRender::WalkModuleStrikethroughRender::OnLine(WalkState& state, int32_t line, int32_t y, int32_t x,
    int32_t width)
{
    const CTextBox& box = *state.box;
    const zj::fonts::CFont& font = *state.font;
    // Halving in floating point keeps the half of an odd sum: paddings of 2 and 2 with a descent
    // of 3 give 3.5.
    float lineY = static_cast<float>(int64_t{box.y} + y) +
        static_cast<float>(int64_t{font.GetPaddingBottom()} + font.GetPaddingTop() + font.GetDescent()) * 0.5f;
    if (!IsBaselineLine(state, line))
        lineY += static_cast<float>(font.GetAscent());
    const auto from = static_cast<float>(int64_t{box.x} + x);
    renderer->DrawLine({from, lineY}, {from + static_cast<float>(width), lineY}, *state.textColor);
    return true;
}

bool CTextRender::WalkModuleCharPosCalculator::OnLine(WalkState&, int32_t line, int32_t, int32_t, int32_t)
{
    m_line = line;
    return true;
}

// Overwrites the output at each character and stops at the first index not below the wanted one.
// If the text ends earlier, the output holds the last character visited, or is untouched when
// there was none.
bool CTextRender::WalkModuleCharPosCalculator::OnChar(WalkState& state, const CharInfo& info)
{
    const CTextBox& box = *state.box;
    rect[0] = SaturateInt32(int64_t{box.x} + info.x);
    rect[1] = SaturateInt32(int64_t{box.y} + info.y);
    rect[2] = info.glyph != nullptr ? info.glyph->advance : 0;
    rect[3] = IsBaselineLine(state, m_line) ? state.font->GetDescent() : state.font->GetPixelHeight();
    return info.index < wanted;
}

bool CTextRender::WalkModuleTextSizeCalculator::OnLine(WalkState& state, int32_t line, int32_t y, int32_t, int32_t width)
{
    // Both values only grow, so the caller must set the starting size before the walk. The bottom
    // is summed in double because a float cannot hold every large line offset exactly.
    size[0] = std::max(size[0], width);
    size[1] = std::max(size[1], SaturatingTrunc(static_cast<double>(y) + BandHeight(state, line)));
    return true;
}

bool CTextRender::WalkModuleHitTester::OnLine(WalkState&, int32_t line, int32_t, int32_t, int32_t)
{
    m_line = line;
    return true;
}

// The point is compared with cell positions directly, so it must be relative to the box's corner.
// Band and cell limits are inclusive: a point on the border of two cells goes to the one visited
// first, since a cell hit ends the walk.
bool CTextRender::WalkModuleHitTester::OnChar(WalkState& state, const CharInfo& info)
{
    const float height = BandHeight(state, m_line);
    const float half = height * 0.5f;
    const int64_t advance = info.glyph != nullptr ? info.glyph->advance : 0;
    const int64_t halfAdvance = advance / 2;
    const int64_t px = point[0];
    const auto py = static_cast<float>(point[1]);
    const auto y = static_cast<float>(info.y);
    const bool inBand = py >= y && py <= y + height;
    const bool inCell = px >= info.x && px <= info.x + advance;
    if (exact ? !(inCell && inBand) : !inBand)
        return true;
    const int64_t distance = std::llabs(px - (info.x + halfAdvance));
    // Outside a cell the nearest centre wins and a tie keeps the earlier character. The comparison
    // is strict, so closest must start above any distance that should count. In exact mode this
    // point is reached only with a cell hit.
    if (!inCell && distance >= closest)
        return true;
    *leftHalf = px < info.x + halfAdvance;
    *upperHalf = y + half > py;
    *index = info.index;
    if (inCell)
        return false; // the character under the point
    // The distance is below closest here, so it fits in 32 bits.
    closest = static_cast<int32_t>(std::min<int64_t>(distance, closest));
    return true;
}

} // namespace zj::graphics
