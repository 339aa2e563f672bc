// The renderer's text operations, through its text render.
#include "engine/graphics/Renderer.h"

#include "engine/graphics/TextLayoutMath.h"


namespace zj::graphics {

namespace {

constexpr int32_t kAlignBoxSide = 1000;

// Where the alignment box starts on an axis and the text flag that goes with it.
void AlignOnAxis(float position, int32_t alignment, uint32_t centreFlag, uint32_t farFlag, int32_t& start,
    uint32_t& flags)
{
    const int64_t at = SaturatingTrunc(position);
    if (alignment == 0) {
        start = SaturateInt32(at - kAlignBoxSide / 2);
        flags |= centreFlag;
    } else if (alignment == 1) {
        start = SaturateInt32(at - kAlignBoxSide);
        flags |= farFlag;
    } else {
        start = SaturateInt32(at);
    }
}

} // namespace

void CRenderer::DrawText(zj::fonts::CFont* font, const std::u16string& text, float x, float y,
    int32_t horizontalAlignment, int32_t verticalAlignment, const CColor& textColor, const CColor& backgroundColor)
{
    DrawAlignedText(font, text.c_str(), static_cast<uint32_t>(text.size()), x, y, horizontalAlignment,
        verticalAlignment, textColor, backgroundColor);
}

void CRenderer::DrawText(zj::fonts::CFont* font, const char16_t* text, float x, float y,
    int32_t horizontalAlignment, int32_t verticalAlignment, const CColor& textColor, const CColor& backgroundColor)
{
    if (text == nullptr)
        return;
    DrawAlignedText(font, text, static_cast<uint32_t>(std::char_traits<char16_t>::length(text)), x, y,
        horizontalAlignment, verticalAlignment, textColor, backgroundColor);
}

void CRenderer::DrawAlignedText(zj::fonts::CFont* font, const char16_t* text, uint32_t length, float x, float y,
    int32_t horizontalAlignment, int32_t verticalAlignment, const CColor& textColor, const CColor& backgroundColor)
{
    if (font == nullptr || length == 0)
        return;
    CTextBox box{0, 0, kAlignBoxSide, kAlignBoxSide};
    uint32_t flags = 0;
    AlignOnAxis(x, horizontalAlignment, CTextRender::kAlignCentre, CTextRender::kAlignRight, box.x, flags);
    AlignOnAxis(y, verticalAlignment, CTextRender::kAlignMiddle, CTextRender::kAlignBottom, box.y, flags);
    m_textRender.RenderText(*this, m_stack, font, text, box, flags, length, textColor, backgroundColor, CColor(0),
        CColor(0), -1, -1);
}

bool CRenderer::RenderText(zj::fonts::CFont* font, const std::u16string& text, const CTextBox& box, uint32_t flags,
    uint32_t length, const CColor& textColor, const CColor& backgroundColor, const CColor& selectedTextColor,
    const CColor& selectionColor, int32_t selectionStart, int32_t selectionEnd)
{
    const auto size = static_cast<uint32_t>(text.size());
    return m_textRender.RenderText(*this, m_stack, font, text.c_str(), box, flags,
        length == 0 || length > size ? size : length, textColor, backgroundColor, selectedTextColor, selectionColor,
        selectionStart, selectionEnd);
}

bool CRenderer::RenderText(zj::fonts::CFont* font, const char16_t* text, const CTextBox& box, uint32_t flags,
    uint32_t length, const CColor& textColor, const CColor& backgroundColor, const CColor& selectedTextColor,
    const CColor& selectionColor, int32_t selectionStart, int32_t selectionEnd)
{
    return m_textRender.RenderText(*this, m_stack, font, text, box, flags, length, textColor, backgroundColor,
        selectedTextColor, selectionColor, selectionStart, selectionEnd);
}

} // namespace zj::graphics
