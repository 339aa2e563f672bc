/*
 * Lays out, scales and draws one text inside the widget's insets. Setting the text, the
 * justification or the loaded attributes ends in UpdateAutoScale, which measures the text through
 * the current renderer and either picks a font scale or grows the widget to fit. The chosen scale
 * is folded into the widget's transform, so measuring and drawing work in unscaled units, with the
 * widget's size divided by the scale. Measuring and Render have to use the same layout and
 * wrapping flags, or the fitted size would not match the drawn text.
 */
#include "engine/gui/LabelWidget.h"

#include "engine/core/Log.h"
#include "engine/core/SettingsGroup.h"
#include "engine/core/TextConversion.h"
#include "engine/fonts/Font.h"
#include "engine/fonts/FontsFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/TextLayoutMath.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/StringsFactory.h"

#include <algorithm>
#include <cmath>

namespace zj::gui {

using zj::graphics::CTextBox;
using zj::graphics::CTextRender;

namespace {

bool HoldsSpace(const std::u16string& text) { return text.find(u' ') != std::u16string::npos; }

// The flags the label lays its text out with. A middle text is centred by the label
// itself (PlaceText) on its capitals: the text render's middle alignment puts the first
// baseline near the centre, so the glyphs stood above it, and it measures the first line
// less its ascent.
uint32_t LayoutFlags(uint32_t justification)
{
    // Top, bottom and unaligned texts need no placing by the label and pass through unchanged.
    if ((justification & CTextRender::kAlignMiddle) == 0)
        return justification;
    return (justification & ~CTextRender::kAlignMiddle) | CTextRender::kAlignTop;
}

// The justification flags of a layout text, found by substring.
uint32_t JustificationOf(const std::string& text)
{
    // "center" serves both axes, each only when no stronger word for that axis is present:
    // "center" alone gives centre and middle, "left center" gives left and middle, "center top"
    // gives centre and top.
    const auto has = [&](const char* word) { return text.find(word) != std::string::npos; };
    uint32_t flags = 0;
    if (has("left"))
        flags |= CTextRender::kAlignLeft;
    else if (has("right"))
        flags |= CTextRender::kAlignRight;
    else if (has("center"))
        flags |= CTextRender::kAlignCentre;
    if (has("top"))
        flags |= CTextRender::kAlignTop;
    else if (has("bottom"))
        flags |= CTextRender::kAlignBottom;
    else if (has("center"))
        flags |= CTextRender::kAlignMiddle;
    return flags;
}

// The node's "label_template" in the templates node, or the shared empty node.
const zj::core::CSettingsGroup& LabelTemplate(
    const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    const std::string* id = FindWidgetAttribute(node, "label_template");
    const zj::core::CSettingsGroup* found = templates.GetChildByAttribute(
        zj::res::MakeKey("label_template"), zj::res::MakeKey("id"), id ? *id : std::string(), false);
    // The result is a valid node either way, so callers read attributes from it without a null
    // check.
    return found ? *found : zj::core::CSettingsGroup::GetEmptyGroup();
}

// Null when there is no factory or no id. A label with a null font measures as zero and draws no
// text, but still renders the rest of the widget.
zj::fonts::CFont* FontOf(const std::string& id)
{
    zj::res::CFontsFactory* fonts = zj::res::GetFontsFactory();
    if (!fonts || id.empty())
        return nullptr;
    zj::core::CKeyStringStorage<256> key;
    key.AssignN(zj::core::CKeyString::kNarrow, id.data(), id.size());
    return fonts->GetFont(key);
}

// Where the capitals' ink runs in a line's cell: the font's own span, or the whole cell
// for a font without capitals.
struct CInkSpan {
    // Both are offsets down from the top of the cell, before the font's vertical scale is applied.
    int32_t top = 0;
    int32_t bottom = 0;
};

CInkSpan CapitalsOf(const zj::fonts::CFont& font)
{
    CInkSpan span;
    if (!font.GetCapitalSpan(span.top, span.bottom))
        span = {0, font.GetPaddingTop() + font.GetPixelHeight() + font.GetPaddingBottom()};
    return span;
}

} // namespace

CLabelWidget::CLabelWidget(zj::fonts::CFont* font, const std::u16string& text, const zj::core::CKeyString& name,
    int32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask), m_font(font)
{
    // Comes after the font is in place because SetText may measure the text with it.
    SetText(text);
}

CLabelWidget::CLabelWidget() : CLabelWidget(nullptr, std::u16string(), zj::core::CSettingsGroup::GetEmptyKey(), 0, 0) {}

// The members are listed by hand, so a new one has to be added here or clones will get its
// default. The font pointer is shared with the source, and the text is not expanded or measured
// again.
CLabelWidget::CLabelWidget(const CLabelWidget& source)
    : CWidget(source)
    , m_text(source.m_text)
    , m_font(source.m_font)
    , m_textBackground(source.m_textBackground)
    , m_justification(source.m_justification)
    , m_fontScale(source.m_fontScale)
    , m_referenceScale(source.m_referenceScale)
    , m_multiLine(source.m_multiLine)
    , m_showTextFrame(source.m_showTextFrame)
    , m_underline(source.m_underline)
    , m_autoScaleMode(source.m_autoScaleMode)
    , m_advanced(source.m_advanced)
    , m_adaptive(source.m_adaptive)
    , m_hasSpace(source.m_hasSpace)
{
}

// Changes to the text go through here so that the cached space flag stays true to it.
void CLabelWidget::StoreText(std::u16string text)
{
    m_text = std::move(text);
    m_hasSpace = HoldsSpace(m_text);
}

void CLabelWidget::SetText(const std::u16string& text)
{
    zj::res::CStringsFactory* strings = zj::res::GetStringsFactory();
    // Without a strings factory the text is kept as given, references included.
    StoreText(strings ? strings->ExpandStringRefs(text) : text);
    UpdateAutoScale();
}

// Stores the text verbatim: no string references are expanded and the scale and size are not
// updated. Returns whether the text holds a space.
bool CLabelWidget::AssignText(const std::u16string& text)
{
    StoreText(text);
    return m_hasSpace;
}

void CLabelWidget::SetFontScale(float scale)
{
    // Not-a-number goes to the lower bound with everything below it.
    const float clamped = scale > kMaxFontScale ? kMaxFontScale : (scale >= kMinFontScale ? scale : kMinFontScale);
    zj::misc::CMatrix3 undo;
    // The transform already contains the old scale, so it is divided out before the new one is
    // multiplied in, and the rest of the transform is kept. Going from 2 to 3 applies 0.5 and then
    // 3, a net 1.5. This holds only while m_fontScale equals the scale inside the transform, so
    // the two are changed together.
    undo.MakeScale(1 / m_fontScale, 1 / m_fontScale);
    zj::misc::CMatrix3 apply;
    apply.MakeScale(clamped, clamped);
    zj::misc::CMatrix3 unscaled;
    GetTransform().Multiply(unscaled, undo);
    zj::misc::CMatrix3 scaled;
    unscaled.Multiply(scaled, apply);
    SetTransform(scaled);
    m_fontScale = clamped;
}

void CLabelWidget::SetFixedFontScale(float scale)
{
    // With the mode off, later calls of UpdateAutoScale keep this scale instead of replacing it.
    m_autoScaleMode = kAutoScaleOff;
    SetFontScale(scale);
}

void CLabelWidget::SetJustification(int horizontal, int vertical)
{
    // Each axis takes -1, 0 or 1; any other value sets no flag for that axis.
    uint32_t flags = 0;
    if (horizontal == -1)
        flags |= CTextRender::kAlignLeft;
    else if (horizontal == 0)
        flags |= CTextRender::kAlignCentre;
    else if (horizontal == 1)
        flags |= CTextRender::kAlignRight;
    if (vertical == -1)
        flags |= CTextRender::kAlignTop;
    else if (vertical == 0)
        flags |= CTextRender::kAlignMiddle;
    else if (vertical == 1)
        flags |= CTextRender::kAlignBottom;
    m_justification = flags;
    UpdateAutoScale();
}

// The area in unscaled text units. The widget's size is divided by the scale, while the insets are
// subtracted as they are: a width of 200 at scale 2 with insets of 10 on both sides leaves 200 / 2
// - 20 = 80. The scale must not be zero.
CTextBox CLabelWidget::GetTextArea(float scale) const
{
    const CVector2 size = GetSize();
    const CInsets insets = GetInsets();
    return {zj::graphics::SaturatingTrunc(insets.left), zj::graphics::SaturatingTrunc(insets.top),
        zj::graphics::SaturatingTrunc(static_cast<double>(size.x) / scale - insets.left - insets.right),
        zj::graphics::SaturatingTrunc(static_cast<double>(size.y) / scale - insets.top - insets.bottom)};
}

// The text's extent in unscaled units, or zero when there is no font, no current renderer or the
// measuring fails. Callers multiply by the scale themselves.
CVector2 CLabelWidget::MeasureTextExtent(float scale)
{
    zj::graphics::CRenderer* renderer = zj::graphics::CRenderer::GetCurrent();
    if (!m_font || !renderer)
        return {0, 0};
    CTextRender& text = renderer->GetTextRender();
    const CTextBox area = GetTextArea(scale);
    const auto length = static_cast<uint32_t>(m_text.size());
    if (MultiLineInEffect()) {
        float height = 0;
        int32_t rect[4] = {0, 0, 0, 0};
        // A wrapped text is as wide as its area, and its height is the bottom edge of the last
        // character's rectangle. The length test comes first because length - 1 would wrap round
        // for an empty text. The sum is made in 64 bits so that two large values cannot overflow.
        if (length > 0 &&
            text.GetCharRect(m_font, m_text.c_str(), area, LayoutFlags(m_justification) | CTextRender::kWordWrap, length,
                static_cast<int32_t>(length - 1), rect))
            height = static_cast<float>(int64_t{rect[1]} + rect[3]);
        return {static_cast<float>(area.width), height};
    }
    int32_t size[2] = {0, 0};
    if (!text.MeasureText(m_font, m_text.c_str(), area, LayoutFlags(m_justification), length, size))
        return {0, 0};
    return {static_cast<float>(size[0]), static_cast<float>(size[1])};
}

CVector2 CLabelWidget::GetContentSize()
{
    const CVector2 extent = MeasureTextExtent(m_fontScale);
    const CInsets insets = GetInsets();
    return {m_fontScale * extent.x + insets.left + insets.right, m_fontScale * extent.y + insets.top + insets.bottom};
}

void CLabelWidget::FitSizeToText(bool exact)
{
    const CVector2 content = GetContentSize();
    if (exact) {
        SetSize(content.x, content.y);
        return;
    }
    // Without exact the widget only grows: a side already large enough for the text is kept.
    const CVector2 size = GetSize();
    SetSize(std::max(size.x, content.x), std::max(size.y, content.y));
}

// The area left over once the text is drawn at this scale, negative when the text's block is
// larger than the area. An area of 10000 and an extent of 80 by 20 at scale 2 leave 10000 - 160 *
// 40 = 3600.
double CLabelWidget::Remainder(double area, float scale)
{
    const CVector2 extent = MeasureTextExtent(scale);
    return area - (static_cast<double>(extent.x) * scale) * (static_cast<double>(extent.y) * scale);
}

void CLabelWidget::UpdateAutoScale()
{
    const CVector2 size = GetSize();
    const CInsets insets = GetInsets();
    const CVector2 available{size.x - insets.left - insets.right, size.y - insets.top - insets.bottom};
    // With no room inside the insets there is nothing to scale to, so auto-scaling is switched off
    // for later calls too and the widget grows round the text instead.
    if (available.x <= 0 || available.y <= 0) {
        m_autoScaleMode = kAutoScaleOff;
        FitSizeToText(false);
        return;
    }
    const CVector2 extent = MeasureTextExtent(m_referenceScale);
    // An empty or unmeasurable text gives no ratio to fit by; a scale found from it
    // would be the upper bound, which a later text would keep.
    if (extent.x == 0 || extent.y == 0)
        return;
    const float a = available.x / extent.x;
    const float b = available.y / extent.y;
    // When both ratios are at least 1 the larger is taken, otherwise the smaller: 2 and 3 give 3,
    // while 0.5 and 3 give 0.5.
    float d = (a >= 1 && b >= 1) ? std::max(a, b) : std::min(a, b);

    // Wrapping changes with the scale, so a ratio from one measurement is just a starting point.
    // The advanced modes try scales between it and 1 in steps of a hundredth of the distance and
    // keep the one with the smallest remainder that is not negative. For d = 3 the step is 0.02
    // and the trials run from 1.02 to just below 3. A d of practically 1 is skipped, as its step
    // would be close to zero.
    if (m_advanced && MultiLineInEffect() && std::fabs(1 - d) >= 0.00001f) {
        const auto step = static_cast<float>(std::fabs((1.0 - d) / 100.0));
        const double area = static_cast<double>(available.x) * available.y;
        double best = Remainder(area, d);
        // Above 1 the remainder is negated to serve as the bound the trials must beat. If the
        // bound is still negative, no accepted trial can be below it and d stays as it was.
        if (d > 1)
            best = -best;
        if (best < 0)
            zj::core::GetLog().Write("zj", 1, "best_dsqr =%f", best);
        const float high = std::max(d, 1.0f);
        for (float o = std::min(d, 1.0f) + step; o < high;) {
            const double v = Remainder(area, o);
            // The first scale at which the text overfills the area ends the search; larger ones
            // are not tried.
            if (v < 0)
                break;
            if (v < best) {
                best = v;
                d = o;
            }
            // A step below the float's resolution there would never reach the end.
            const float next = o + step;
            if (next <= o)
                break;
            o = next;
        }
    }

    switch (m_autoScaleMode) {
    case kAutoScaleFull:
        break;
    // The minor modes do not go above the reference scale and the major modes do not go below it.
    // With d = 0.8 and a reference of 1, minor gives 0.8 and major gives 1. SetFontScale then
    // clamps the result.
    case kAutoScaleMinor:
        d = std::min(d, m_referenceScale);
        break;
    case kAutoScaleMajor:
        d = std::max(d, m_referenceScale);
        break;
    // With auto-scaling off the ratio is not used: the font scale stays and the widget grows to
    // hold the text.
    default:
        FitSizeToText(false);
        SetFontScale(m_fontScale);
        return;
    }
    SetFontScale(d);
}

void CLabelWidget::ReadAutoScale(const zj::core::CSettingsGroup& node)
{
    const std::string* mode = FindWidgetAttribute(node, "auto_scale");
    struct CMode {
        const char* text;
        int32_t mode;
        bool advanced;
    };
    static const CMode kModes[] = {{"full", kAutoScaleFull, false}, {"major", kAutoScaleMajor, false},
        {"minor", kAutoScaleMinor, false}, {"advanced-full", kAutoScaleFull, true},
        {"advanced-major", kAutoScaleMajor, true}, {"advanced-minor", kAutoScaleMinor, true}};
    // Each call starts from off, so a node without a known "auto_scale" text ends with
    // auto-scaling off even if an earlier call had set a mode.
    m_autoScaleMode = kAutoScaleOff;
    m_advanced = false;
    for (const CMode& entry : kModes) {
        if (mode && *mode == entry.text) {
            m_autoScaleMode = entry.mode;
            m_advanced = entry.advanced;
        }
    }
    ReadAttributeBool(node, "adaptive_multi_string_flag", m_adaptive);
    ReadAttributeFloat(node, "label_font_reference_scale", m_referenceScale);
}

void CLabelWidget::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    const zj::core::CSettingsGroup& labelTemplate = LabelTemplate(node, templates);
    const std::string* font = FindWidgetAttribute(labelTemplate, "font");
    m_font = font ? FontOf(*font) : nullptr;
    ReadAttributeBool(labelTemplate, "label_underline", m_underline);
    if (const std::string* text = FindWidgetAttribute(node, "text")) {
        zj::res::CStringsFactory* strings = zj::res::GetStringsFactory();
        // Only stored here, without measuring: the single UpdateAutoScale at the end of Load runs
        // once the font, text, justification and scales have been read.
        StoreText(strings ? strings->ExpandStringRefsAnsi(*text) : zj::core::AnsiToWide(*text));
    }
    ReadAttributeBool(node, "multi_string_flag", m_multiLine);
    if (const std::string* justification = FindWidgetAttribute(node, "justification"))
        m_justification = JustificationOf(*justification);

    CWidget::Load(node, templates);

    // The template is read first and the node second, so a usable scale in the node wins. Values
    // up to 0.001 are ignored.
    for (const zj::core::CSettingsGroup* source : {&labelTemplate, &node}) {
        float scale = 0;
        if (ReadAttributeFloat(*source, "label_font_scale", scale) && scale > 0.001f) {
            m_autoScaleMode = kAutoScaleOff;
            SetFontScale(scale);
        }
    }
    ReadAutoScale(templates);
    ReadAutoScale(node);
    UpdateAutoScale();
}

CTextBox CLabelWidget::PlaceText(const CTextBox& area)
{
    if ((m_justification & CTextRender::kAlignMiddle) == 0 || !m_font)
        return area;
    // From the first line's capitals' top to the last line's baseline, centred; the
    // measured extent ends with the last line's whole cell.
    const CInkSpan capitals = CapitalsOf(*m_font);
    const float fontScale = CTextRender::UsableScale(m_font->GetScaleY());
    const double cell = fontScale *
        (static_cast<double>(m_font->GetPaddingTop()) + m_font->GetPixelHeight() + m_font->GetPaddingBottom());
    // One cell is taken off the measured height and the capitals' height put back. With a cell of
    // 20, capitals from 4 to 16, one line and an area 40 high, the block is 20 - 20 + 12 = 12 and
    // the offset is 14 - 4 = 10. The capitals then run from 14 to 26, centred on 20.
    const double block = MeasureTextExtent(m_fontScale).y - cell + fontScale * (capitals.bottom - capitals.top);
    const double top = fontScale * capitals.top;
    // A text taller than the area starts with its capitals at the area's top.
    const double offset = std::max(-top, std::floor((area.height - block) / 2 + 0.5) - top);
    CTextBox placed = area;
    placed.y = zj::graphics::SaturateInt32(int64_t{area.y} + static_cast<int64_t>(std::lround(offset)));
    return placed;
}

void CLabelWidget::Render(zj::graphics::CRenderer& renderer)
{
    const CTextBox area = GetScaledTextArea();
    if (m_font) {
        // The font scale is not passed on here, since the widget's transform carries it.
        uint32_t flags = LayoutFlags(m_justification);
        if (m_underline)
            flags |= CTextRender::kUnderline;
        if (MultiLineInEffect())
            flags |= CTextRender::kWordWrap;
        renderer.RenderText(m_font, m_text, PlaceText(area), flags, 0, zj::graphics::CColor(0xFFFFFFFFu), m_textBackground,
            zj::graphics::CColor(0), zj::graphics::CColor(0), -1, -1);
    }
    // Outlines the whole text area, not the shifted box PlaceText returns for a middle text.
    if (m_showTextFrame) {
        const auto left = static_cast<float>(area.x);
        const auto top = static_cast<float>(area.y);
        const float right = left + static_cast<float>(area.width);
        const float bottom = top + static_cast<float>(area.height);
        const CVector2 corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        for (int i = 0; i < 4; ++i)
            renderer.DrawLine(corners[i], corners[(i + 1) % 4], GetColor());
    }
    CWidget::Render(renderer);
}

bool CLabelWidget::PrepareResources()
{
    if (m_font)
        m_font->PrepareTexture();
    return true;
}

zj::core::Result CLabelWidget::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    if (m_font) {
        // A font without an id is not listed itself, but its own dependencies still are. A failure
        // returns at once, leaving the entries added so far in the list.
        if (m_font->GetId().GetLength() != 0)
            list->push_back(zj::res::MakeKey(zj::res::KeyText(m_font->GetId())));
        if (m_font->GetDependencies(list, zj::core::CSettingsGroup::GetEmptyKey()) != zj::core::kResultOk)
            return zj::core::kErrorGeneral;
    }
    return CWidget::GetDependencies(list, id);
}

} // namespace zj::gui
