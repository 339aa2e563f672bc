/*
 * Shows a column of selectable text lines over a background image, with an optional scroll bar.
 * The bar and the background are child widgets, but the line labels are not: the list places,
 * draws, hit-tests and copies them itself. The bar counts in lines; its change event is turned
 * into a pixel offset, and all lines are placed again from it. Mouse input sets the line under the
 * pointer and the selected line, which decide the text colours, and a selection is reported to the
 * parent as an event. A font must be set before lines are added, since without one the line height
 * is zero and no line is made.
 */
#include "engine/gui/ListWidget.h"

#include "engine/core/ColorText.h"
#include "engine/core/GlobalKeys.h"
#include "engine/core/SettingsGroup.h"
#include "engine/fonts/Font.h"
#include "engine/fonts/FontsFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/gui/WidgetParts.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace zj::gui {

namespace {

using zj::core::CSettingsGroup;
using zj::graphics::CImage;

// Added to whatever event mask the caller gives.
constexpr uint32_t kOwnEvents = CBaseWidget::kEventMouseMove | CBaseWidget::kEventMouseUp;
constexpr uint32_t kAllAnchors =
    CWidget::kAnchorLeft | CWidget::kAnchorRight | CWidget::kAnchorTop | CWidget::kAnchorBottom;
// The two bits are set and cleared together, so a hidden scroll bar takes no input either.
constexpr uint32_t kHiddenAndDisabled = CBaseWidget::kHidden | CBaseWidget::kDisabled;

// Prepares the background for both ways of making the list, the constructor and Load. BindParts
// finds this widget by its part name, so the name it is built with must stay.
zj::misc::CRefPtr<CImageWidget> MakeBack(zj::misc::CRefPtr<CImageWidget> back)
{
    back->SetNameFromLayout(false);
    CImage& image = back->GetImage();
    image.SetFlags(image.GetFlags() | CImage::kFlagNineSlice | CImage::kFlagWholePixels);
    back->SetAnchorFlags(kAllAnchors);
    return back;
}

// Changes only the given bits and leaves the widget's other flags as they are.
void SetFlagBits(CBaseWidget& widget, uint32_t bits, bool on)
{
    widget.SetFlags(on ? widget.GetFlags() | bits : widget.GetFlags() & ~bits);
}

// -1 for the first word, 1 for the second, 0 for "center", else the value kept.
int JustificationOf(const std::string& text, const char* first, const char* second, int current)
{
    // The two directions are read from one text by separate calls. "left center" gives -1 for left
    // and right, and 0 for top and bottom because neither of those words is found but "center" is.
    if (text.find(first) != std::string::npos)
        return -1;
    if (text.find(second) != std::string::npos)
        return 1;
    return text.find("center") != std::string::npos ? 0 : current;
}

} // namespace

CListWidget::CListWidget(const CImage& back, CScrollWidget* scroll, zj::fonts::CFont* font,
    const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask | kOwnEvents)
    , m_scroll(scroll)
    , m_back(MakeBack(new CImageWidget(back, zj::core::kListPartBack, 0, 0)))
    , m_font(font)
{
    // The list becomes as wide as the back and the bar side by side and as high as the taller of
    // them. The base class's SetSize is called so that the lines and the bar are not updated
    // before the size is settled.
    const CVector2 backSize = m_back->GetSize();
    const CVector2 scrollSize = m_scroll ? m_scroll->GetSize() : CVector2{0, 0};
    CWidget::SetSize(scrollSize.x + backSize.x, std::max(scrollSize.y, backSize.y));
    PlaceLines();
    UpdateScroll();
    m_back->SetSize(m_back->GetSize().x, GetSize().y);
    AddChild(CWidgetPtr(m_back.get()));
    if (m_scroll) {
        m_scroll->AddFlags(kHiddenAndDisabled);
        m_scroll->SetValue(0);
        m_scroll->SetAnchorFlags(kAnchorRight | kAnchorTop | kAnchorBottom);
        // Beside the back, as Load places it.
        m_scroll->SetPositionXY(m_back->GetSize().x, 0);
        m_scroll->SetSize(0, GetSize().y);
        AddChild(CWidgetPtr(m_scroll.get()));
    }
}

// The bar and the back are not copied here; BindParts sets them once the child widgets of the copy
// exist. The labels are no children, so they have to be cloned one by one.
CListWidget::CListWidget(const CListWidget& source)
    : CWidget(source)
    , m_font(source.m_font)
    , m_colours(source.m_colours)
    , m_listHeight(source.m_listHeight)
    , m_horizontalJustification(source.m_horizontalJustification)
    , m_verticalJustification(source.m_verticalJustification)
    , m_selected(source.m_selected)
    , m_over(source.m_over)
    , m_scrollOffset(source.m_scrollOffset)
    , m_soundOnSelect(source.m_soundOnSelect)
    , m_labelInsets(source.m_labelInsets)
{
    for (const zj::misc::CRefPtr<CLabelWidget>& line : source.m_lines) {
        const zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*line);
        if (auto* label = dynamic_cast<CLabelWidget*>(copy.get()))
            m_lines.emplace_back(label);
    }
}

// Distance from one line to the next: a font of 20 pixels with label insets of 2 and 3 gives 25.
// It is 0 without a font, so code that divides by it must check the font first.
float CListWidget::GetLineHeight() const
{
    if (!m_font)
        return 0;
    return static_cast<float>(m_font->GetPixelHeight()) + m_labelInsets.top + m_labelInsets.bottom;
}

float CListWidget::GetScrollWidth() const { return m_scroll ? m_scroll->GetSize().x : 0; }

// White stands in for a kind that was never set. After Load all four kinds have an entry, so this
// applies to lists built by the constructor.
zj::graphics::CColor CListWidget::GetColour(int kind) const
{
    const auto found = m_colours.find(kind);
    return found == m_colours.end() ? zj::graphics::CColor(0xFFFFFFFFu) : found->second;
}

// Zero and negative counts choose the default, which is also what Load gets when the attribute is
// absent.
void CListWidget::SetListHeight(int lines) { m_listHeight = lines > 0 ? lines : kDefaultListHeight; }

std::u16string CListWidget::GetLineText(int index) const
{
    // The cast to unsigned turns a negative index into a huge one, for example -1 into 4294967295,
    // so one comparison covers both ends.
    if (static_cast<size_t>(static_cast<unsigned>(index)) >= m_lines.size())
        return {};
    return m_lines[static_cast<size_t>(index)]->GetText();
}

// Does nothing without a font. UpdateScroll comes last because the new line can be the one that
// makes the bar necessary.
void CListWidget::AddLine(const std::u16string& text)
{
    if (!m_font)
        return;
    zj::misc::CRefPtr<CLabelWidget> line(new CLabelWidget(m_font, text, zj::res::EmptyKey(), 0, 0));
    line->SetJustification(m_horizontalJustification, m_verticalJustification);
    m_lines.push_back(line);
    // A new line shows the normal colour at once, not the label's white.
    RefreshLines();
    UpdateScroll();
}

// An index past the end leaves the selection as it was, and a negative one clears it. With notify
// the parent is told even if the index is the same as before. The list is not scrolled to the
// line.
void CListWidget::SetSelected(int index, bool notify)
{
    if (index >= static_cast<int>(m_lines.size()))
        return;
    // Only -1 means "none"; a larger negative index would later index the lines.
    m_selected = std::max(index, -1);
    RefreshLines();
    if (notify)
        OnAction();
}

void CListWidget::PlaceLines()
{
    if (!m_font)
        return;
    const CInsets insets = GetInsets();
    const float lineHeight = GetLineHeight();
    // The back's width is used rather than the list's, so the lines end where a visible bar
    // begins.
    const float width = m_back ? m_back->GetSize().x : 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        CLabelWidget& line = *m_lines[i];
        // The list's left and right insets go into the label's own insets because the label starts
        // at x = 0. The top inset goes into the position instead.
        line.SetInsetValues({insets.left + m_labelInsets.left, insets.right + m_labelInsets.right, m_labelInsets.top,
            m_labelInsets.bottom});
        line.SetSize(width, lineHeight);
        line.SetPositionXY(0, static_cast<float>(i) * lineHeight + insets.top - m_scrollOffset);
    }
}

// The line under the pointer wins over the selected one, so a selected line shows the "over"
// colour while the pointer is on it. Must run after each change of m_over, m_selected or the
// lines.
void CListWidget::RefreshLines()
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const int index = static_cast<int>(i);
        const int kind = index == m_over ? kColorTextOver : index == m_selected ? kColorTextSelected : kColorTextNormal;
        m_lines[i]->SetColor(GetColour(kind));
    }
}

// Shows or hides the bar by comparing the lines that fit with the lines there are, and gives its
// width to the back or takes it away. The lines are placed last, as they take their width from the
// back.
void CListWidget::UpdateScroll()
{
    if (!m_scroll || !m_font)
        return;
    const CInsets insets = GetInsets();
    const CVector2 size = GetSize();
    // A fraction is kept here: a height of 119 with insets of 2 and 2 and lines of 25 gives 4.6.
    const float visible = (size.y - insets.top - insets.bottom) / GetLineHeight();
    const float count = static_cast<float>(m_lines.size());
    if (m_lines.empty()) {
        m_scrollOffset = 0;
        m_scroll->SetValue(0);
        m_scroll->SetMaxValue(0);
    }
    // The comparison is strict, so with exactly as many lines as fit the bar is shown.
    if (visible > count) {
        SetFlagBits(*m_scroll, kHiddenAndDisabled, true);
        if (m_back)
            m_back->SetSize(size.x, m_back->GetSize().y);
    } else {
        if (m_back)
            m_back->SetSize(size.x - m_scroll->GetSize().x, m_back->GetSize().y);
        SetFlagBits(*m_scroll, kHiddenAndDisabled, false);
        // The bar's range is in lines, not pixels. The page is cut to whole lines, so 4.6 visible
        // lines make a page of 4.
        m_scroll->SetMaxValue(count);
        m_scroll->SetPageSize(static_cast<float>(static_cast<int>(visible)));
    }
    PlaceLines();
}

// PlaceLines is called on its own because UpdateScroll returns early in a list without a bar; with
// a bar it places the lines a second time, at the final width.
void CListWidget::SetSize(float width, float height)
{
    CWidget::SetSize(width, height);
    PlaceLines();
    UpdateScroll();
}

// Only the list's own bar is listened to; the same event from another child goes no further than
// the base class. The name is compared without regard to case.
void CListWidget::OnEvent(const char* name, CBaseWidget* sender)
{
    CWidget::OnEvent(name, sender);
    if (strcasecmp(name, "value_changed") != 0 || !sender || sender != m_scroll.get() || !m_font)
        return;
    // The value counts lines, so 2 with a line height of 25 scrolls by 50 pixels.
    m_scrollOffset = std::max(0.0f, GetLineHeight() * m_scroll->GetValue());
    PlaceLines();
}

// The height comes from the configured number of visible lines, not from the lines present: 5
// lines of 25 with insets of 2 and 2 ask for 129. The bar's width is included even while it is
// hidden, and the result is never smaller than the back's image.
CVector2 CListWidget::GetContentSize()
{
    const CInsets insets = GetInsets();
    float width = 0;
    for (const zj::misc::CRefPtr<CLabelWidget>& line : m_lines)
        width = std::max(width, line->GetContentSize().x);
    const CVector2 scroll = m_scroll ? m_scroll->GetContentSize() : CVector2{0, 0};
    width += scroll.x + insets.left + insets.right;
    const zj::graphics::CPixelSize back = m_back ? m_back->GetImage().GetSize() : zj::graphics::CPixelSize{0, 0};
    width = std::max(width, static_cast<float>(back.width));
    float height = std::max(static_cast<float>(back.height), scroll.y);
    if (m_font)
        height = std::max(height, static_cast<float>(m_listHeight) * GetLineHeight() + insets.top + insets.bottom);
    return {width, height};
}

void CListWidget::Render(zj::graphics::CRenderer& renderer)
{
    // The base class draws first, so that the lines come out on top of the background.
    CWidget::Render(renderer);
    const CInsets insets = GetInsets();
    const CVector2 size = GetSize();
    float right = size.x - insets.right;
    if (ScrollShown())
        right -= m_scroll->GetContentSize().x;
    // The clip cuts off lines that are scrolled partly out of the area inside the insets. It must
    // be undone by the matching PopState, or it would also apply to what is drawn next.
    renderer.PushState();
    const CVector2 clip[4] = {{insets.left, insets.top}, {right, insets.top}, {right, size.y - insets.bottom},
        {insets.left, size.y - insets.bottom}};
    renderer.ClipToRect(clip);
    // The band is filled before the labels so that the text stays readable over it. The test also
    // covers -1, for which there is no band.
    if (m_selected >= 0 && static_cast<size_t>(m_selected) < m_lines.size()) {
        CVector2 band[4];
        m_lines[static_cast<size_t>(m_selected)]->GetTransformedCorners(band);
        for (CVector2& corner : band)
            corner.x += insets.left;
        renderer.FillQuad(band, GetColour(kColorSelection));
    }
    for (const zj::misc::CRefPtr<CLabelWidget>& line : m_lines)
        RenderChild(*line, renderer);
    renderer.PopState();
}

// Gives the index of the first line whose transformed rectangle holds the point, or -1 when there
// is none.
int CListWidget::LineAt(const platform::POINT& point) const
{
    const CInsets insets = GetInsets();
    const float x = static_cast<float>(point.x) - insets.left;
    const float y = static_cast<float>(point.y) - insets.top;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (InsideTransformedRect(*m_lines[i], x, y))
            return static_cast<int>(i);
    }
    return -1;
}

// The base class is asked first. A press that no line receives still counts as handled but keeps
// the selection; pressing the selected line again plays the sound and notifies again.
bool CListWidget::OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    if (CWidget::OnMouseDown(point, button, modifiers, pass))
        return true;
    // While the bar is shown, the strip to the right of the back belongs to it, so the press is
    // not taken as a choice of line.
    if (ScrollShown() && m_back && static_cast<float>(point.x) >= m_back->GetSize().x)
        return false;
    if (const int line = LineAt(point); line >= 0) {
        PlayWidgetSound(m_soundOnSelect);
        SetSelected(line, true);
    }
    RefreshLines();
    return true;
}

// The line under the pointer is updated even if the base class consumed the move, and becomes -1
// when the pointer is on no line, which removes the highlight. In pass 0 the move counts as
// handled in any case.
bool CListWidget::OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass)
{
    const bool consumed = CWidget::OnMouseMove(point, modifiers, pass);
    m_over = LineAt(point);
    RefreshLines();
    return pass == 0 ? true : consumed;
}

// Turning the wheel anywhere on the list is passed to the bar. The lines are not moved here: the
// offset follows when the bar reports its new value to OnEvent.
bool CListWidget::OnMouseWheel(const platform::POINT& point, int32_t delta, uint32_t modifiers, int pass)
{
    if (CWidget::OnMouseWheel(point, delta, modifiers, pass))
        return true;
    if (!m_scroll)
        return false;
    m_scroll->OnMouseWheel(point, delta, modifiers, pass);
    return true;
}

bool CListWidget::PrepareResources()
{
    if (m_font)
        m_font->PrepareTexture();
    return true;
}

// The sender is the list itself, from which the parent can ask for the selection. Without a parent
// nobody is told.
void CListWidget::OnAction()
{
    if (CBaseWidget* parent = GetParent())
        parent->OnEvent("line_selected", this);
}

// The order matters: the font and the bar come before the strings, because AddLine needs the one
// and updates the other, and the content size is taken only once the lines and the back exist.
void CListWidget::Load(const CSettingsGroup& node, const CSettingsGroup& templates)
{
    const CSettingsGroup& listTemplate = FindWidgetTemplate(node, templates, "list_template");
    m_soundOnSelect = AttributeKey(listTemplate, "sound_on_select");
    SetInsetValues(ReadInsets(listTemplate, "insets"));
    const CSettingsGroup& labelInsets = NamedObjectOf(listTemplate, "label_insets");
    ReadAttributeFloat(labelInsets, "left", m_labelInsets.left);
    ReadAttributeFloat(labelInsets, "right", m_labelInsets.right);
    ReadAttributeFloat(labelInsets, "top", m_labelInsets.top);
    ReadAttributeFloat(labelInsets, "bottom", m_labelInsets.bottom);
    // A name's place in this array becomes its key in m_colours, so the order must match the
    // kColor constants used with GetColour.
    static const char* const kColourNames[] = {
        "color_text_normal", "color_text_selected", "color_text_over", "color_selection"};
    for (int kind = 0; kind < 4; ++kind) {
        const std::string* text = FindWidgetAttribute(listTemplate, kColourNames[kind]);
        // A missing attribute stores a zero colour, unlike the white that GetColour gives for a
        // kind with no entry.
        m_colours.insert_or_assign(
            kind, text ? zj::graphics::CreateColorFromString(*text) : zj::graphics::CColor(0x00000000u));
    }
    zj::res::CFontsFactory* fonts = zj::res::GetFontsFactory();
    m_font = fonts ? fonts->GetFont(AttributeKey(listTemplate, "font")) : nullptr;

    int32_t listHeight = 0;
    ReadAttributeInt(node, "list_height", listHeight);
    SetListHeight(listHeight);

    if (!AttributeText(listTemplate, "scroll_template").empty()) {
        // The bar is built with empty images and then loaded from the list's template, which
        // carries the "scroll_template" attribute.
        const CImage none;
        m_scroll = new CScrollWidget(none, none, none, none, true, zj::core::kListPartScroll, 0, 0);
        m_scroll->SetNameFromLayout(false);
        m_scroll->Load(listTemplate, templates);
        m_scroll->AddFlags(kHiddenAndDisabled);
        m_scroll->SetWheelFactor(1);
        // The bar's value counts lines, so a step of 1 moves the list by one line for each press
        // of a button.
        if (m_font)
            m_scroll->SetButtonStep(1);
    }

    const CSettingsGroup& strings = NamedObjectOf(node, "strings");
    const zj::res::CAssetKey stringName = zj::res::MakeKey("string");
    // Elements with other names are skipped, so they do not use up a line index.
    for (const CSettingsGroup* child = strings.GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->GetName().Compare(zj::core::CKeyString::kNarrow, stringName) == 0)
            AddLine(child->GetAttributeWide(zj::res::MakeKey("text")));
    }

    m_back = MakeBack(new CImageWidget(AttributeKey(listTemplate, "background"), zj::core::kListPartBack, 0, 0));
    const CVector2 content = GetContentSize();
    SetSize(content.x, content.y);
    const CVector2 size = GetSize();
    // UpdateScroll changes only the back's width, so its height has to be brought to the list's
    // here.
    m_back->SetSize(size.x - GetScrollWidth(), size.y);
    AddChild(CWidgetPtr(m_back.get()));
    if (m_scroll) {
        m_scroll->SetValue(0);
        m_scroll->SetAnchorFlags(kAnchorRight | kAnchorTop | kAnchorBottom);
        m_scroll->SetPositionXY(m_back->GetSize().x, 0);
        m_scroll->SetSize(0, size.y);
        AddChild(CWidgetPtr(m_scroll.get()));
    }

    const std::string& justification = AttributeText(listTemplate, "justification");
    m_horizontalJustification = JustificationOf(justification, "left", "right", m_horizontalJustification);
    m_verticalJustification = JustificationOf(justification, "top", "bottom", m_verticalJustification);

    // Done after the strings are added, since SetSelected ignores an index that has no line yet.
    // Without the attribute the selection is left alone and no event is sent.
    if (FindWidgetAttribute(node, "selected")) {
        int32_t selected = 0;
        ReadAttributeInt(node, "selected", selected);
        SetSelected(selected, true);
    }
    CWidget::Load(node, templates);
}

// Points a copied list at its own bar and back, looked up among its children by the part names.
// Until this has run, the copy has neither.
void CListWidget::BindParts(CBaseWidget* source)
{
    CWidget::BindParts(source);
    m_scroll = FindPart<CScrollWidget>(*this, zj::core::kListPartScroll);
    m_back = FindPart<CImageWidget>(*this, zj::core::kListPartBack);
}

// An error from the bar or the back ends the search at once. The labels are asked separately
// because they are not in the child list that the base class knows.
zj::core::Result CListWidget::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    const zj::core::CKeyString& none = zj::res::EmptyKey();
    if (m_scroll && m_scroll->GetDependencies(list, none) != zj::core::kResultOk)
        return zj::core::kErrorGeneral;
    if (m_back && m_back->GetDependencies(list, none) != zj::core::kResultOk)
        return zj::core::kErrorGeneral;
    if (m_font && m_font->GetId().GetLength() != 0) {
        list->push_back(zj::res::MakeKey(zj::res::KeyText(m_font->GetId())));
        m_font->GetDependencies(list, none);
    }
    for (const zj::misc::CRefPtr<CLabelWidget>& line : m_lines)
        line->GetDependencies(list, none);
    if (m_soundOnSelect.GetLength() != 0)
        list->push_back(m_soundOnSelect);
    return CWidget::GetDependencies(list, id);
}

} // namespace zj::gui
