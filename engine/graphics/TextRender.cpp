/*
 * Lays text out line by line and reports lines and characters to a list of modules, which draw,
 * measure, locate a character or test a point. An entry point picks a layout frame, lets Prepare
 * check the flags and fill the shared walk state, activates its modules and runs Walk; results
 * found in a scaled frame are converted back afterwards. Prepare has to come first, because it
 * resets the state and empties the module list. The state holds plain pointers to the caller's
 * text, box and colours, so it is meaningful for the duration of one call.
 */
#include "engine/graphics/TextRender.h"

#include "engine/core/Log.h"
#include "engine/core/Matrix3.h"
#include "engine/fonts/Font.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/TextLayoutMath.h"

#include <algorithm>
#include <bitset>
#include <string>

namespace zj::graphics {

using zj::fonts::CFont;

namespace {

constexpr uint32_t kHorizontalFlags =
    CTextRender::kAlignLeft | CTextRender::kAlignCentre | CTextRender::kAlignRight | CTextRender::kAlignJustify;
constexpr uint32_t kVerticalFlags = CTextRender::kAlignTop | CTextRender::kAlignMiddle | CTextRender::kAlignBottom;
// Bits 5 to 11, which Prepare clears for a measurement before it checks and defaults the
// alignment.
constexpr uint32_t kAlignmentMask = 0xFE0;
constexpr char16_t kNewline = 10;

int CountBits(uint32_t bits) { return static_cast<int>(std::bitset<32>(bits).count()); }

// Where a font lays out: a font scaled by more than 0.001 in a local frame whose box is
// at the origin with its size in font units, any other font in the box itself.
struct CLayoutFrame {
    float sx = 1;
    float sy = 1;
    bool scaled = false;
    CTextBox box;
};

// With scale 2 a box of 200 x 80 at (50, 20) becomes 100 x 40 at the origin; the caller has to
// bring the corner and the scale back in. A scale of 1.0005 on both axes is within the tolerance
// and keeps the box as it is. A null font gets an unscaled frame, and Prepare then refuses it.
CLayoutFrame FrameFor(const CFont* font, const CTextBox& box)
{
    CLayoutFrame frame{1, 1, false, box};
    if (font == nullptr)
        return frame;
    frame.sx = CTextRender::UsableScale(font->GetScaleX());
    frame.sy = CTextRender::UsableScale(font->GetScaleY());
    frame.scaled = std::fabs(frame.sx - 1.0f) > 0.001f || std::fabs(frame.sy - 1.0f) > 0.001f;
    if (frame.scaled)
        frame.box = {0, 0, SaturatingTrunc(static_cast<double>(box.width) / frame.sx),
            SaturatingTrunc(static_cast<double>(box.height) / frame.sy)};
    return frame;
}

} // namespace

// Zero, negative, infinite and not-a-number scales become 1, so that FrameFor and HitTest can
// divide by the result.
float CTextRender::UsableScale(float scale) { return std::isfinite(scale) && scale > 0 ? scale : 1.0f; }

bool CTextRender::IsWhitespace(uint16_t unit)
{
    if ((unit >= 0x09 && unit <= 0x0D) || unit == 0x20)
        return true;
    // Nothing from 0x21 up to here counts, which includes the no-break space 0xA0. The list below
    // likewise skips the non-breaking 0x2007 and 0x202F, so MeasureLine does not choose them as
    // break points.
    if (unit < 0x1680)
        return false;
    return unit == 0x1680 || (unit >= 0x2000 && unit <= 0x2006) || (unit >= 0x2008 && unit <= 0x200A) ||
        unit == 0x2028 || unit == 0x2029 || unit == 0x205F || unit == 0x3000;
}

bool CTextRender::Prepare(CFont* font, const char16_t* text, const CTextBox& box, uint32_t flags, uint32_t length)
{
    m_state = WalkState{};
    m_activeCount = 0;
    // On again for each call, since MeasureText switches it off after Prepare.
    m_visitCharacters = true;
    if (text == nullptr) {
        zj::core::GetLog().Write("graphics", 3, "CTextRender::RenderText - invalid string pointer");
        return false;
    }
    if (font == nullptr)
        return false; // nothing to lay out with
    // Done before the measuring step, which may drop the alignment bit this depends on.
    if ((flags & kAlignMiddle) != 0)
        flags |= kBaseline;
    if ((flags & kMeasuring) != 0)
        flags &= ~kAlignmentMask;
    if (CountBits(flags & kHorizontalFlags) > 1) {
        zj::core::GetLog().Write("graphics", 2, "Invalid horizontal text alignment");
        return false;
    }
    if ((flags & kHorizontalFlags) == 0)
        flags |= kAlignLeft;
    if (CountBits(flags & kVerticalFlags) > 1) {
        zj::core::GetLog().Write("graphics", 2, "Invalid vertical text alignment");
        return false;
    }
    if ((flags & kVerticalFlags) == 0)
        flags |= kAlignTop;
    if ((flags & kWordWrap) != 0 && (flags & (kWrapNone | kWrapOther)) != 0) {
        zj::core::GetLog().Write("graphics", 2, "Invalid text wrapping flags");
        return false;
    }
    // Comes after the conflict check, so contradictory wrap flags are refused for a measurement
    // too. With word wrap off, lines end at newlines or at the end of the text.
    if ((flags & kMeasuring) != 0)
        flags = (flags & ~kWordWrap) | kWrapNone;
    // Length 0 means up to the terminator. Another length is taken as given, so such text needs no
    // terminator but must really have that many units.
    if (length == 0)
        length = static_cast<uint32_t>(std::char_traits<char16_t>::length(text));
    m_state.font = font;
    m_state.text = text;
    m_state.length = length;
    // The box is not copied: it has to outlive Walk, which is why the callers keep their frame in
    // a local variable.
    m_state.box = &box;
    m_state.flags = flags;
    return true;
}

// Sums a line again after MeasureLine has gone past its break. It adds kerning, advance and symbol
// gap in the same way, so both agree. A unit without a glyph adds no width but still counts as the
// previous unit for kerning.
int64_t CTextRender::RangeWidth(uint32_t start, uint32_t end) const
{
    const CFont* font = m_state.font;
    int64_t width = 0;
    uint16_t previous = 0;
    for (uint32_t i = start; i < end; ++i) {
        const auto unit = static_cast<uint16_t>(m_state.text[i]);
        CFont::GlyphRef ref;
        if (font->GetGlyph(ref, unit))
            width += ref.font->GetKerning(ref.glyph, previous) + int64_t{ref.glyph->advance} + font->GetSymbolGap();
        previous = unit;
    }
    return width;
}

// Finds the end of the line at start; result 2 means the text ran out, 1 that the line ended
// earlier. With advances of 10, no kerning or gap and a box 35 wide, "ab cd" reaches 40 at the c,
// goes back to the space and gives width 20, 3 units consumed and 2 walked.
CTextRender::CLineMeasure CTextRender::MeasureLine(uint32_t start, bool wrap) const
{
    const CFont* font = m_state.font;
    // A negative box width becomes a number above the 32-bit signed maximum, which no line of
    // positive width reaches, so such a box does not wrap.
    const auto boxWidth = static_cast<uint32_t>(m_state.box->width);
    int64_t width = 0;
    int32_t spaces = 0;
    uint16_t previous = 0;
    for (uint32_t i = start;; ++i) {
        if (i >= m_state.length)
            return {2, SaturateInt32(width), i - start, i - start, spaces + 1};
        const auto unit = static_cast<uint16_t>(m_state.text[i]);
        // The newline is both consumed and walked, so modules get to see it.
        if (unit == kNewline)
            return {1, SaturateInt32(width), i - start + 1, i - start + 1, spaces + 1};
        CFont::GlyphRef ref;
        if (font->GetGlyph(ref, unit)) {
            width += ref.font->GetKerning(ref.glyph, previous) + int64_t{ref.glyph->advance} + font->GetSymbolGap();
            if (IsWhitespace(unit))
                ++spaces;
            // A line exactly as wide as the box already wraps.
            if (wrap && static_cast<uint32_t>(SaturateInt32(width)) >= boxWidth) {
                uint32_t k = i;
                while (k > start && !IsWhitespace(static_cast<uint16_t>(m_state.text[k])))
                    --k;
                // The swallowed space is already in spaces, so the count equals the words without
                // adding 1. A space at start is no break point.
                if (k > start) // a break at the whitespace, which the line swallows
                    return {1, SaturateInt32(RangeWidth(start, k)), k - start + 1, k - start, spaces};
                // The unit that reached the width stays: a line is never empty.
                return {1, SaturateInt32(RangeWidth(start, i + 1)), i - start + 1, i - start + 1, spaces};
            }
        }
        previous = unit;
    }
}

// Calls the active modules in the order of activation and stops at the first that returns false,
// so later modules miss that event.
template <class F>
bool CTextRender::Each(F call)
{
    for (uint32_t i = 0; i < m_activeCount; ++i) {
        if (!call(*m_active[i]))
            return false;
    }
    return true;
}

void CTextRender::Walk()
{
    WalkState& state = m_state;
    const CFont* font = state.font;
    const CTextBox& box = *state.box;
    const bool baseline = (state.flags & kBaseline) != 0;
    const bool wrap = (state.flags & kWordWrap) != 0;
    const int64_t lineAdvance = int64_t{font->GetLineGap()} + font->GetPixelHeight();
    state.lineHeight = static_cast<float>(int64_t{font->GetPaddingTop()} + font->GetPixelHeight() +
        font->GetPaddingBottom());
    // The callback returns true whatever End does, so every active module is ended, also after a
    // refused Begin or a walk that was cut short.
    const auto endAll = [&] {
        Each([&](WalkModule& m) {
            m.End(state);
            return true;
        });
    };
    if (!Each([&](WalkModule& m) { return m.Begin(state); })) {
        endAll();
        return;
    }
    int64_t y = 0;
    // The first line's position depends on the number of lines here, so the text is measured once
    // in advance. This must use the same wrap setting as the main loop.
    if ((state.flags & (kAlignMiddle | kAlignBottom)) != 0) {
        int64_t lines = 0;
        for (uint32_t start = 0;; ++lines) {
            const CLineMeasure line = MeasureLine(start, wrap);
            start += line.consumed;
            if (line.result == 2) {
                ++lines;
                break;
            }
        }
        // With line advance 20, ascent 15, baseline and 3 lines, total is 45. In a box 100 high
        // the text starts at 27 for middle and 55 for bottom alignment; text taller than the box
        // starts at 0.
        const int64_t total = lines * lineAdvance - (baseline ? font->GetAscent() : 0);
        const int64_t offset = (state.flags & kAlignMiddle) != 0 ? (box.height - total) / 2 : box.height - total;
        y = std::max<int64_t>(0, offset);
    }
    const bool justify = (state.flags & kAlignJustify) != 0;
    // Empty text produces no line events, but Begin and End still run.
    bool going = state.length > 0;
    for (uint32_t start = 0, lineIndex = 0; going; ++lineIndex) {
        const auto line = static_cast<int32_t>(lineIndex);
        const int32_t lineY = SaturateInt32(y);
        if (!Each([&](WalkModule& m) { return m.OnLineStart(state, line, lineY); }))
            break;
        const CLineMeasure measure = MeasureLine(start, wrap);
        int64_t extra = 0;
        // The slack is shared among the gaps: box 100, width 70 and 4 words give 30 / 3 = 10 per
        // gap. Lines counted as two words or fewer keep their natural spacing, and a line wider
        // than the box gets 0.
        if (justify && measure.words > 2)
            extra = std::max<int64_t>(0, (int64_t{box.width} - measure.width) / (measure.words - 1));
        int64_t x = 0;
        if ((state.flags & kAlignCentre) != 0)
            x = (int64_t{box.width} - measure.width) / 2;
        else if ((state.flags & kAlignRight) != 0)
            x = int64_t{box.width} - measure.width;
        // A centred or right-aligned line wider than the box starts at the left edge instead of
        // before it. The position is relative to the box corner.
        const int32_t lineX = SaturateInt32(std::max<int64_t>(0, x));
        if (!Each([&](WalkModule& m) { return m.OnLine(state, line, lineY, lineX, measure.width); }))
            break;
        int64_t pen = 0;
        uint16_t previous = 0;
        // Without character visits the loop below is empty, and lines are still reported with
        // their width.
        const uint32_t end = m_visitCharacters ? start + measure.walked : start;
        for (uint32_t i = start; going && i < end; ++i) {
            const auto unit = static_cast<uint16_t>(state.text[i]);
            CharInfo info{unit, static_cast<int32_t>(i), SaturateInt32(lineX + pen), lineY, nullptr, nullptr};
            CFont::GlyphRef ref;
            // A newline is reported even if the font has no glyph for it, with whatever GetGlyph
            // left in ref, and does not move the pen.
            if (unit == kNewline) {
                font->GetGlyph(ref, kNewline);
                info.glyph = ref.glyph;
                info.texture = ref.texture;
                going = Each([&](WalkModule& m) { return m.OnChar(state, info); });
            } else if (font->GetGlyph(ref, unit)) {
                // Kerning goes in before the position is taken, so it shifts this glyph; the
                // advance and gap afterwards shift the next one.
                pen += ref.font->GetKerning(ref.glyph, previous);
                info.x = SaturateInt32(lineX + pen);
                info.glyph = ref.glyph;
                info.texture = ref.texture;
                going = Each([&](WalkModule& m) { return m.OnChar(state, info); });
                pen += int64_t{ref.glyph->advance} + font->GetSymbolGap();
            }
            // Applies to whitespace without a glyph as well, although that is not reported to the
            // modules.
            if (justify && unit != kNewline && IsWhitespace(unit))
                pen += extra;
            previous = unit;
        }
        y += lineAdvance;
        // Takes the ascent off once, in step with total above: advance 20 and ascent 15 put the
        // lines at 0, 5 and 25 from the first.
        if (lineIndex == 0 && baseline)
            y -= font->GetAscent();
        start += measure.consumed;
        going = going && start < state.length;
    }
    endAll();
}

bool CTextRender::RenderText(CRenderer& renderer, CRenderStateStack& stack, CFont* font, const char16_t* text,
    const CTextBox& box, uint32_t flags, uint32_t length, const CColor& textColor, const CColor& backgroundColor,
    const CColor& selectedTextColor, const CColor& selectionColor, int32_t selectionStart, int32_t selectionEnd)
{
    const CLayoutFrame frame = FrameFor(font, box);
    if (!Prepare(font, text, frame.box, flags, length))
        return false;
    // Filled in after Prepare, which replaces the whole state.
    m_state.textColor = &textColor;
    m_state.backgroundColor = &backgroundColor;
    m_state.selectedTextColor = &selectedTextColor;
    m_state.selectionColor = &selectionColor;
    m_state.selectionStart = selectionStart;
    m_state.selectionEnd = selectionEnd;
    m_selectionRender.renderer = &renderer;
    m_normalRender.renderer = &renderer;
    m_normalRender.batch = &renderer.GetBatch();
    m_normalRender.stack = &stack;
    m_underlineRender.renderer = &renderer;
    m_strikethroughRender.renderer = &renderer;
    // The selection module goes first, so it gets each event ahead of the glyphs, with underline
    // and strikethrough after them. A selection colour of all zeros leaves it out.
    if (!IsAllZero(selectionColor))
        Activate(&m_selectionRender);
    Activate(&m_normalRender);
    if ((m_state.flags & kUnderline) != 0)
        Activate(&m_underlineRender);
    if ((m_state.flags & kStrikethrough) != 0)
        Activate(&m_strikethroughRender);
    if (frame.scaled) {
        // Local points are scaled first, then moved to the box corner.
        renderer.PushTransform();
        zj::misc::CMatrix3 scale;
        scale.MakeScale(frame.sx, frame.sy);
        zj::misc::CMatrix3 move;
        move.MakeTranslation(static_cast<float>(box.x), static_cast<float>(box.y));
        zj::misc::CMatrix3 local;
        // With scale 2 and the corner at (50, 20), local point (10, 5) lands at (70, 30).
        scale.Multiply(local, move);
        renderer.MultiplyTransform(local);
    }
    Walk();
    if (frame.scaled)
        renderer.PopTransform();
    return true;
}

bool CTextRender::MeasureText(CFont* font, const char16_t* text, const CTextBox& box, uint32_t flags, uint32_t length,
    int32_t size[2])
{
    const CLayoutFrame frame = FrameFor(font, box);
    // Cleared before Prepare, so a refused call reports 0 x 0.
    size[0] = 0;
    size[1] = 0;
    if (!Prepare(font, text, frame.box, flags | kMeasuring, length))
        return false;
    m_textSizeCalculator.size = size;
    Activate(&m_textSizeCalculator);
    m_visitCharacters = false;
    Walk();
    // The calculator worked in font units: 33 units at scale 1.5 become 49, the fraction dropped.
    if (frame.scaled) {
        size[0] = SaturatingTrunc(static_cast<double>(size[0]) * frame.sx);
        size[1] = SaturatingTrunc(static_cast<double>(size[1]) * frame.sy);
    }
    return true;
}

bool CTextRender::GetCharRect(CFont* font, const char16_t* text, const CTextBox& box, uint32_t flags, uint32_t length,
    int32_t index, int32_t rect[4])
{
    const CLayoutFrame frame = FrameFor(font, box);
    if (!Prepare(font, text, frame.box, flags, length))
        return false;
    // Empty text has no character to find, so any index gets an empty rectangle at the corner of
    // the caller's own box.
    if (m_state.length == 0) {
        rect[0] = box.x;
        rect[1] = box.y;
        rect[2] = 0;
        rect[3] = 0;
        return true;
    }
    // An index past the end leaves rect untouched; a negative one is passed on to the calculator.
    if (index >= 0 && static_cast<uint32_t>(index) >= m_state.length)
        return false;
    std::fill(rect, rect + 4, 0);
    m_charPosCalculator.rect = rect;
    m_charPosCalculator.wanted = index;
    Activate(&m_charPosCalculator);
    Walk();
    // Position and size are both scaled, but the corner is added to the position alone: at scale 2
    // in a box at x 50, local x 10 and width 8 become 70 and 16.
    if (frame.scaled) {
        rect[0] = SaturatingTrunc(rect[0] * static_cast<double>(frame.sx) + box.x);
        rect[1] = SaturatingTrunc(rect[1] * static_cast<double>(frame.sy) + box.y);
        rect[2] = SaturatingTrunc(rect[2] * static_cast<double>(frame.sx));
        rect[3] = SaturatingTrunc(rect[3] * static_cast<double>(frame.sy));
    }
    return rect[0] != 0 || rect[1] != 0 || rect[2] != 0 || rect[3] != 0;
}

bool CTextRender::HitTest(CFont* font, const char16_t* text, const CTextBox& box, uint32_t flags, uint32_t length,
    const int32_t point[2], bool exact, int32_t& index, bool& leftHalf, bool& upperHalf)
{
    const CLayoutFrame frame = FrameFor(font, box);
    if (!Prepare(font, text, frame.box, flags, length))
        return false;
    // An unscaled font compares the point in box coordinates as it is given.
    int32_t localPoint[2] = {point[0], point[1]};
    // The reverse of the drawing transform: x 70 in a box at 50 with scale 2 is local x 10.
    if (frame.scaled) {
        localPoint[0] = SaturatingTrunc((static_cast<double>(point[0]) - box.x) / frame.sx);
        localPoint[1] = SaturatingTrunc((static_cast<double>(point[1]) - box.y) / frame.sy);
    }
    // True from this method means that the text was walked, not that something was hit; callers
    // have to check index for -1.
    index = -1;
    // Reset for each call, so the closest distance of an earlier test does not carry over.
    m_hitTester.closest = 1000000;
    m_hitTester.exact = exact;
    m_hitTester.index = &index;
    m_hitTester.leftHalf = &leftHalf;
    m_hitTester.upperHalf = &upperHalf;
    // Points to a local array, so the tester must not use it after this call returns.
    m_hitTester.point = localPoint;
    Activate(&m_hitTester);
    Walk();
    return true;
}

} // namespace zj::graphics
