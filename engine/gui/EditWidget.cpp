/*
 * Edits text in a field with a caret, a selection, undo, a clipboard and optional scroll bars.
 * Keys, characters and the mouse change m_cursor and the selection, which are indices of UTF-16
 * units in m_text. Edits build a new string, set the cursor and pass through ApplyText: StoreText
 * applies the limit and records the history, MoveCursor places the caret, and NotifyTextChanged
 * tells the parent and updates the scroll ranges. The back image, caret and bars are child
 * widgets, made by the constructor or Load, or found by name in BindParts. Measuring the text
 * needs a font and a current renderer.
 */
#include "engine/gui/EditWidget.h"

#include "engine/core/ColorText.h"
#include "engine/core/GlobalKeys.h"
#include "engine/core/SettingsGroup.h"
#include "engine/core/TextConversion.h"
#include "engine/fonts/Font.h"
#include "engine/fonts/FontsFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/TextLayoutMath.h"
#include "engine/gui/CursorManager.h"
#include "engine/gui/GuiHost.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/gui/WidgetManager.h"
#include "engine/gui/WidgetParts.h"
#include "platform/window/WinUser.h"

#include <algorithm>
#include <cstring>
#include <locale>
#include <locale.h>
#include <strings.h>
#include <wctype.h>

namespace zj::gui {

// Shared by the fields without a filter of their own; while it is empty, IsDefaultEditChar
// decides.
CEditWidget::CCharFilter CEditWidget::DefaultCharFilter;
// Off by default. It gates the copy, paste and cut shortcuts and the copy that Delete makes of a
// selection.
bool CEditWidget::ClipboardEnabled = false;

namespace {

using zj::core::CSettingsGroup;
using zj::graphics::CColor;
using zj::graphics::CImage;
using zj::graphics::CTextBox;
using zj::graphics::CTextRender;

// Selecting with the mouse needs move and release events whatever mask the caller gives.
constexpr uint32_t kEditEvents = CBaseWidget::kEventMouseMove | CBaseWidget::kEventMouseUp;
constexpr uint32_t kAllAnchors =
    CWidget::kAnchorLeft | CWidget::kAnchorRight | CWidget::kAnchorTop | CWidget::kAnchorBottom;

// The character classes of the user's default locale (the environment's LC_CTYPE), made
// once; the process-wide locale is never changed for it.
locale_t UserLocale()
{
    // The static initialiser runs once. newlocale gives null when the environment names a locale
    // that is not installed, and the "C" locale then serves instead.
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
        return made ? made : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

// A word ends at punctuation or whitespace, so a newline ends one too.
bool EndsWordInUserLocale(char16_t c)
{
    const auto wide = static_cast<wint_t>(c);
    return iswpunct_l(wide, UserLocale()) || iswspace_l(wide, UserLocale());
}

// A default-made std::locale is a copy of the global C++ locale at the time of the call, so unlike
// UserLocale it follows later changes made by the program.
bool EndsWordInGlobalLocale(char16_t c)
{
    const std::locale global;
    const auto wide = static_cast<wchar_t>(c);
    return std::ispunct(wide, global) || std::isspace(wide, global);
}

// Null while there is no current renderer; callers then skip measuring and use index 0 or the
// origin.
zj::graphics::CTextRender* TextRender()
{
    zj::graphics::CRenderer* renderer = zj::graphics::CRenderer::GetCurrent();
    return renderer ? &renderer->GetTextRender() : nullptr;
}

// The signed 64-bit index lets callers step past either end without wrapping: Left at the start
// asks for -1 and gets 0.
uint32_t Clamp(int64_t index, uint32_t length)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(index, 0, length));
}

platform::HWND MainWindow()
{
    IGuiHost* host = GetGuiHost();
    return host ? host->GetMainWindow() : nullptr;
}

void SetHidden(CBaseWidget& widget, bool hidden)
{
    const uint32_t flags = widget.GetFlags();
    widget.SetFlags(hidden ? flags | CBaseWidget::kHidden : flags & ~CBaseWidget::kHidden);
}

// A missing attribute gives 0x00000000, the value Render uses for no colour, so Load replaces the
// constructor's colours in either case.
CColor ColourOf(const CSettingsGroup& node, const char* name)
{
    const std::string* text = FindWidgetAttribute(node, name);
    return text ? zj::graphics::CreateColorFromString(*text) : CColor(0x00000000u);
}

zj::misc::CRefPtr<CImageWidget> MakeImagePart(const CImage& image, const zj::core::CKeyString& name)
{
    zj::misc::CRefPtr<CImageWidget> part(new CImageWidget(image, name, 0, 0));
    part->SetNameFromLayout(false);
    return part;
}

} // namespace

// The text is stored directly, not through StoreText, so no length limit applies to it and the
// parent gets no event.
CEditWidget::CEditWidget(const CImage& back, const CImage& cursor, const std::u16string& text,
    zj::fonts::CFont* font, const CInsets& insets, const zj::core::CKeyString& name, int32_t layer,
    uint32_t eventMask)
    : CWidget(name, layer, eventMask | kEditEvents)
    , m_font(font)
    , m_text(text)
    , m_justification(CTextRender::kAlignLeft)
    , m_verticalAlign(CTextRender::kAlignMiddle)
    , m_textInsets(insets)
    , m_textColor(0xFFFFFFFFu)
    , m_selectedTextColor(0xFF404040u)
    , m_selectionColor(0xFFC0C0C0u)
    , m_backImage(MakeImagePart(back, zj::core::kEditPartBack))
    , m_cursorImage(MakeImagePart(cursor, zj::core::kEditPartCursor))
{
    CImage& backImage = m_backImage->GetImage();
    backImage.SetFlags(backImage.GetFlags() | CImage::kFlagNineSlice | CImage::kFlagWholePixels);
    m_backImage->SetAnchorFlags(kAllAnchors);
    // Here the back image is added at size zero, anchored on all sides, before FitSize sets the
    // widget's size; Load fits the widget first and gives the image that size.
    m_backImage->SetSize(0, 0);
    AddChild(CWidgetPtr(m_backImage.get()));
    FitSize();
    AddChild(CWidgetPtr(m_cursorImage.get()));
    MoveCursor(0, true);
    // The caret stays hidden until SetFocused shows it.
    SetHidden(*m_cursorImage, true);
}

// The pointers to the parts stay null until BindParts finds them, which is why the caret is tested
// for null before use. Cursor, selection, history and the character filter are not taken over.
CEditWidget::CEditWidget(const CEditWidget& source)
    : CWidget(source)
    , m_font(source.m_font)
    , m_text(source.m_text)
    , m_justification(source.m_justification)
    , m_verticalAlign(source.m_verticalAlign)
    , m_textInsets(source.m_textInsets)
    , m_maxChars(source.m_maxChars)
    , m_textColor(source.m_textColor)
    , m_selectedTextColor(source.m_selectedTextColor)
    , m_selectionColor(source.m_selectionColor)
    , m_multiline(source.m_multiline)
{
}

CEditWidget::~CEditWidget()
{
    // The filter may hold what its owner gave it; it goes before the parts and the text.
    m_charFilter = nullptr;
}

void CEditWidget::SendToParent(const char* name)
{
    if (CBaseWidget* parent = GetParent())
        parent->OnEvent(name, this);
}

// Both bar sizes are 0 without a bar, so layout code can subtract them without a test.
float CEditWidget::HorizontalBarHeight() const { return m_horizontalScroll ? m_horizontalScroll->GetSize().y : 0; }

float CEditWidget::VerticalBarWidth() const { return m_verticalScroll ? m_verticalScroll->GetSize().x : 0; }

// Text geometry.

CTextBox CEditWidget::GetTextRect() const
{
    // Scrolling moves the origin of the text, while width and height stay those of the visible
    // area. With a left inset of 4 and a scroll of 30, x is -26; a width of 200 with insets of 4
    // on both sides and a bar of 16 leaves 176.
    const CVector2 size = GetSize();
    const float horizontal = m_horizontalScroll ? m_horizontalScroll->GetValue() : 0;
    const float vertical = m_verticalScroll ? m_verticalScroll->GetValue() : 0;
    const CInsets& insets = m_textInsets;
    using zj::graphics::SaturatingTrunc;
    return {SaturatingTrunc(static_cast<double>(insets.left) - horizontal),
        SaturatingTrunc(static_cast<double>(insets.top) - vertical),
        SaturatingTrunc(static_cast<double>(size.x) - insets.right - insets.left - VerticalBarWidth()),
        SaturatingTrunc(static_cast<double>(size.y) - insets.bottom - insets.top - HorizontalBarHeight())};
}

// Gives a caret position between characters, not the character hit: the left half of character 3
// gives 3, the right half gives 4. A miss, or having no font or renderer, gives 0.
uint32_t CEditWidget::CharIndexAt(const platform::POINT& point) const
{
    CTextRender* text = TextRender();
    if (!m_font || !text)
        return 0;
    const CTextBox box = GetTextRect();
    const float horizontal = m_horizontalScroll ? m_horizontalScroll->GetValue() : 0;
    const float vertical = m_verticalScroll ? m_verticalScroll->GetValue() : 0;
    using zj::graphics::SaturatingTrunc;
    // The point relative to the origin of the text box: x 50 with a scroll of 30 and an inset of 4
    // gives 76, the distance from -26.
    int32_t local[2] = {
        SaturatingTrunc(static_cast<double>(point.x) + horizontal - m_textInsets.left),
        SaturatingTrunc(static_cast<double>(point.y) + vertical - m_textInsets.top)};
    int32_t index = -1;
    bool leftHalf = false;
    bool upperHalf = false;
    // A centred single line is hit only in a band under its baseline; any point of a
    // one-line field is taken onto its line, so a press on the glyphs finds them.
    int32_t first[4] = {0, 0, 0, 0};
    if (!m_multiline && !m_text.empty() &&
        text->GetCharRect(m_font, m_text.c_str(), box, LayoutFlags(), Length(), 0, first))
        local[1] = first[1] - box.y;
    if (!text->HitTest(m_font, m_text.c_str(), box, LayoutFlags(), Length(), local, false, index, leftHalf, upperHalf) ||
        index < 0)
        return 0;
    const auto found = static_cast<uint32_t>(index);
    // The right half of a newline still means the place before it; one further would put the caret
    // on the next line.
    if (leftHalf || (m_multiline && found < Length() && m_text[found] == u'\n'))
        return found;
    return Clamp(int64_t{found} + 1, Length());
}

// The text must not be empty, since the last character is measured too; MoveCursor and
// NavigationKey handle empty text before they call this. False without a font or renderer, with
// the cell left as it was.
bool CEditWidget::MeasureCaret(CCaretCell& cell) const
{
    CTextRender* text = TextRender();
    if (!m_font || !text)
        return false;
    // The caret is the right edge of the character before it, or the left edge of the
    // one at it after a newline or at the start; after a final newline that one is a
    // newline of the measuring copy only.
    const uint32_t length = Length();
    uint32_t index = 0;
    bool rightEdge = false;
    std::u16string extended;
    const std::u16string* measured = &m_text;
    // In "ab\ncd", cursor 2 takes the right edge of b, and cursor 3 the left edge of c. In "ab\n",
    // cursor 3 is the end, so the copy "ab\n\n" is measured and its added newline gives the start
    // of the empty line.
    if (m_cursor > 0 && m_text[m_cursor - 1] != u'\n') {
        index = m_cursor - 1;
        rightEdge = true;
    } else if (m_cursor > 0) {
        index = m_cursor;
        if (m_cursor == length) {
            extended = m_text + u'\n';
            measured = &extended;
        }
    }
    const CTextBox box = GetTextRect();
    const auto measuredLength = static_cast<uint32_t>(measured->size());
    std::fill(cell.rect, cell.rect + 4, 0);
    text->GetCharRect(m_font, measured->c_str(), box, LayoutFlags(), measuredLength, static_cast<int32_t>(index),
        cell.rect);
    cell.caretX = rightEdge ? cell.rect[0] + cell.rect[2] : cell.rect[0];
    int32_t last[4] = {0, 0, 0, 0};
    text->GetCharRect(m_font, measured->c_str(), box, LayoutFlags(), measuredLength,
        static_cast<int32_t>(measuredLength - 1), last);
    // The top of the last character, by which the Down key knows that the caret is on the last
    // line.
    cell.lastY = last[1];
    return true;
}

// Moves each bar by the least amount that shows the character. With scroll 30, origin -26, visible
// width 176 and a character of width 10 at 175, the near edge is 171 and the far edge 181, so the
// bar goes to 35.
void CEditWidget::ScrollIntoView(const int32_t rect[4])
{
    const CTextBox box = GetTextRect();
    // The character's edges within the visible part of the text box.
    const auto follow = [&](CScrollWidget* bar, int32_t origin, int32_t start, int32_t extent, int32_t visible) {
        if (!bar)
            return;
        // At the start of the text the view goes fully back, so the first character's own offset
        // does not stay scrolled away.
        if (m_cursor == 0) {
            bar->SetValue(0);
            return;
        }
        const float position = bar->GetValue();
        const float nearEdge = static_cast<float>(int64_t{start} - origin) - position;
        const float farEdge = nearEdge + static_cast<float>(extent);
        // The near edge is tested first, so a character larger than the view shows its beginning.
        if (nearEdge < 0)
            bar->SetValue(position + nearEdge);
        else if (farEdge > static_cast<float>(visible))
            bar->SetValue(position + farEdge - static_cast<float>(visible));
    };
    follow(m_horizontalScroll.get(), box.x, rect[0], rect[2], box.width);
    follow(m_verticalScroll.get(), box.y, rect[1], rect[3], box.height);
}

// Centres the caret image on the point: an image of 2 by 20 for x 100 and centre 30 is placed at
// 99, 20.
void CEditWidget::PlaceCaret(float x, float centreY)
{
    if (!m_cursorImage)
        return;
    const CVector2 size = m_cursorImage->GetSize();
    m_cursorImage->SetPositionXY(x - size.x / 2, centreY - size.y / 2);
}

// Clamps and sets the cursor, then places the caret image to match. The selection is left alone,
// so callers that move the cursor must update it themselves. Without a font or renderer the index
// still changes and the image goes to the origin.
void CEditWidget::MoveCursor(int64_t index, bool scrollIntoView)
{
    m_cursor = Clamp(index, Length());
    CTextRender* text = TextRender();
    if (!m_font || !text) {
        if (m_cursorImage)
            m_cursorImage->SetPositionXY(0, 0);
        return;
    }
    // Empty text has no character to measure, so the cell of a single space gives the caret its
    // place and height.
    if (m_text.empty()) {
        int32_t rect[4] = {0, 0, 0, 0};
        text->GetCharRect(m_font, u" ", GetTextRect(), LayoutFlags(), 1, 0, rect);
        PlaceCaret(static_cast<float>(rect[0]), static_cast<float>(rect[1]) + static_cast<float>(rect[3]) / 2);
        return;
    }
    CCaretCell cell{};
    MeasureCaret(cell);
    // Scrolling shifts the text box, so the cell must be measured again or the caret would be
    // placed where the text was before.
    if (scrollIntoView && (m_horizontalScroll || m_verticalScroll)) {
        ScrollIntoView(cell.rect);
        MeasureCaret(cell);
    }
    PlaceCaret(static_cast<float>(cell.caretX), static_cast<float>(cell.rect[1]) + static_cast<float>(cell.rect[3]) / 2);
}

// The ends may come in either order: 7 and 3 select 3 to 7. The cursor is kept at one of the two
// ends, because MoveExtending finds the fixed end as the one opposite the cursor.
void CEditWidget::SetSelection(int64_t a, int64_t b)
{
    const uint32_t first = Clamp(a, Length());
    const uint32_t second = Clamp(b, Length());
    m_selectionStart = std::min(first, second);
    m_selectionEnd = std::max(first, second);
    if (m_cursor != m_selectionStart && m_cursor != m_selectionEnd)
        MoveCursor(m_selectionEnd, true);
}

// Text changes.

void CEditWidget::StoreText(std::u16string text)
{
    // Cuts the text to the limit, where 0 means none, and pulls the selection inside it. The
    // cursor may still lie beyond the new end; SetText and ApplyText call MoveCursor straight
    // after to correct that.
    m_text = std::move(text);
    if (m_maxChars != 0 && m_text.size() > m_maxChars)
        m_text.resize(m_maxChars);
    m_selectionStart = std::min(m_selectionStart, Length());
    m_selectionEnd = std::min(m_selectionEnd, Length());
    // After an undo or redo the text equals the history's current state, so Push ignores it and
    // the states for redo survive.
    m_history.Push(m_text);
}

void CEditWidget::SetText(const std::u16string& text)
{
    StoreText(text);
    MoveCursor(Length(), true);
    NotifyTextChanged();
}

// Unlike SetText, this keeps the cursor, apart from clamping it. Edits that move the cursor set it
// before they call this.
void CEditWidget::ApplyText(std::u16string text)
{
    StoreText(std::move(text));
    MoveCursor(m_cursor, true);
    NotifyTextChanged();
}

void CEditWidget::NotifyTextChanged()
{
    // The parent hears of the change before the scroll ranges are updated, and also when there are
    // no bars.
    OnAction();
    CTextRender* text = TextRender();
    if ((!m_horizontalScroll && !m_verticalScroll) || !m_font || !text)
        return;
    const CTextBox box = GetTextRect();
    int32_t size[2] = {0, 0};
    text->MeasureText(m_font, m_text.c_str(), box, LayoutFlags(), Length(), size);
    // The position is read before the range changes and set again afterwards, so that the view
    // does not jump with each edit.
    const auto follow = [](CScrollWidget* bar, int32_t extent, int32_t page) {
        if (!bar)
            return;
        const float position = bar->GetValue();
        bar->SetMaxValue(static_cast<float>(extent));
        bar->SetPageSize(static_cast<float>(page));
        bar->SetValue(position);
    };
    follow(m_horizontalScroll.get(), size[0], box.width);
    follow(m_verticalScroll.get(), size[1], box.height);
    // The caret was scrolled into view within the range of the text before the edit;
    // with the new range it can be brought fully into view.
    MoveCursor(m_cursor, true);
}

void CEditWidget::OnAction() { SendToParent("text_changed"); }

// Returns the shortened text but leaves m_text as it was, while cursor and selection already fit
// the result. The caller must store the result before anything measures the text again.
std::u16string CEditWidget::WithoutSelection()
{
    std::u16string text = m_text;
    text.erase(m_selectionStart, m_selectionEnd - m_selectionStart);
    m_cursor = m_selectionStart;
    m_selectionEnd = m_selectionStart;
    return text;
}

// Typing.

bool CEditWidget::IsDefaultEditChar(char16_t character)
{
    // Punctuation is refused here, so a field that needs it has to set a filter. The newline
    // passes, but OnChar still refuses it in a single-line field.
    return iswalnum_l(static_cast<wint_t>(character), UserLocale()) || character == u' ' || character == u'\n';
}

// The first filter that is set decides alone: the field's own, then the shared one, then the
// built-in rule.
bool CEditWidget::Accepts(char16_t character) const
{
    if (m_charFilter)
        return m_charFilter(character);
    if (DefaultCharFilter)
        return DefaultCharFilter(character);
    return IsDefaultEditChar(character);
}

bool CEditWidget::OnChar(uint32_t character, uint32_t /*modifiers*/, int64_t /*data*/, int /*pass*/)
{
    // One UTF-16 unit per character message; anything wider is no unit of the text.
    if (character > 0xFFFF)
        return false;
    const auto unit = static_cast<char16_t>(character);
    if (!Accepts(unit) || (unit == u'\n' && !m_multiline))
        return false;
    // A character for which the font has no glyph is refused. Without a font there is nothing to
    // ask, and it passes.
    zj::fonts::CFont::GlyphRef glyph;
    if (m_font && !m_font->GetGlyph(glyph, static_cast<uint16_t>(unit)))
        return false;
    // A text loaded over the limit may still be at it once the selection is gone; the
    // character is refused then, and the selection stays removed.
    if (HasSelection())
        m_text = WithoutSelection();
    if (m_maxChars != 0 && m_text.size() >= m_maxChars) {
        // Removing the selection changed the cursor index but not the caret image, so the caret is
        // placed anew even though the character is refused.
        MoveCursor(m_cursor, true);
        return false;
    }
    std::u16string text = m_text;
    text.insert(text.begin() + m_cursor, unit);
    // The cursor moves past the new character before ApplyText, which keeps it there. The length
    // was below the limit, so the insertion cannot be cut off.
    ++m_cursor;
    m_selectionStart = m_selectionEnd = m_cursor;
    ApplyText(std::move(text));
    MoveCursor(m_cursor, true);
    return true;
}

// Keys.

void CEditWidget::MoveExtending(int64_t target, bool shift)
{
    // The anchor is the end of the selection opposite the cursor and must be found before the
    // cursor moves. With 3 to 7 selected and the cursor at 7, Shift and Left keep 3 and select 3
    // to 6. Without Shift the selection collapses at the new cursor.
    const uint32_t before = m_cursor;
    uint32_t anchor = before;
    if (HasSelection() && m_selectionStart == before)
        anchor = m_selectionEnd;
    else if (HasSelection() && m_selectionEnd == before)
        anchor = m_selectionStart;
    MoveCursor(target, true);
    if (shift)
        SetSelection(anchor, m_cursor);
    else
        SetSelection(m_cursor, m_cursor);
}

bool CEditWidget::NavigationKey(uint32_t key, bool shift)
{
    const uint32_t length = Length();
    switch (key) {
    case kKeyLeft:
    case kKeyRight:
        // Without a selection both ends may still hold an older place, so they are brought to the
        // cursor first.
        if (!HasSelection())
            m_selectionStart = m_selectionEnd = m_cursor;
        MoveExtending(int64_t{m_cursor} + (key == kKeyLeft ? -1 : 1), shift);
        return true;
    case kKeyUp:
    case kKeyDown: {
        CCaretCell cell{};
        // With nothing to measure, the cursor stays, but the key is still consumed and a selection
        // is dropped unless Shift is held.
        if (m_text.empty() || !MeasureCaret(cell)) {
            MoveExtending(m_cursor, shift);
            return true;
        }
        const int32_t* r = cell.rect;
        const int32_t height = m_font->GetPixelHeight();
        const int32_t gap = m_font->GetLineGap();
        // There is no line below the last one, so Down goes to the end of the text.
        if (key == kKeyDown && r[1] == cell.lastY) {
            MoveExtending(length, shift);
            return true;
        }
        // Aims at the middle of the neighbouring line. With height 20, gap 2 and the caret's line
        // at 40, Up gives 28, the middle of a line from 18 to 38, and Down gives 72, the middle of
        // one from 62 to 82.
        const int32_t y = key == kKeyUp ? r[1] - height / 2 - gap : r[1] + height + height / 2 + gap;
        MoveExtending(CharIndexAt({r[0] + r[2] / 2, y}), shift);
        return true;
    }
    case kKeyHome:
    case kKeyEnd: {
        if (m_text.empty())
            return false;
        uint32_t target = 0;
        if (key == kKeyHome) {
            // The search starts before the cursor, so a cursor already at a line's start stays
            // there. In "ab\ncd" with cursor 5, the newline at 2 gives 3. Cursor 0 is handled
            // apart, as the subtraction would wrap.
            const size_t newline = m_cursor == 0 ? std::u16string::npos : m_text.rfind(u'\n', m_cursor - 1);
            target = newline == std::u16string::npos ? 0 : static_cast<uint32_t>(newline + 1);
        } else {
            // The search includes the cursor's own place, so End on a newline stays before it: in
            // "ab\ncd", cursor 1 goes to 2.
            const size_t newline = m_text.find(u'\n', m_cursor);
            target = newline == std::u16string::npos ? length : static_cast<uint32_t>(newline);
        }
        MoveExtending(target, shift);
        return true;
    }
    // Page Up and Page Down go to the start and end of the whole text, not by a page.
    case kKeyPageUp:
        MoveExtending(0, shift);
        return true;
    case kKeyPageDown:
        MoveExtending(length, shift);
        return true;
    default:
        return false;
    }
}

void CEditWidget::DeleteKey(bool control)
{
    // The selection is copied out before WithoutSelection collapses it.
    if (HasSelection()) {
        if (ClipboardEnabled)
            SetClipboardText(m_text.substr(m_selectionStart, m_selectionEnd - m_selectionStart));
        ApplyText(WithoutSelection());
        return;
    }
    if (m_cursor >= Length())
        return;
    // The character at the cursor goes whatever it is; with Control, the rest up to the next word
    // end goes too. In "one two", cursor 0 removes "one" and leaves " two", and cursor 3 removes "
    // two".
    uint32_t end = m_cursor + 1;
    if (control) {
        while (end < Length() && !EndsWordInGlobalLocale(m_text[end]))
            ++end;
    }
    std::u16string text = m_text;
    text.erase(m_cursor, end - m_cursor);
    ApplyText(std::move(text));
}

void CEditWidget::BackspaceKey(bool control)
{
    if (HasSelection()) {
        ApplyText(WithoutSelection());
        return;
    }
    if (m_cursor == 0 || m_text.empty())
        return;
    // With Control the loop stops on the character that ends the previous word, and that character
    // is removed as well: in "one two" with cursor 7, start becomes 3 and "one" remains. After
    // "one " just the space goes.
    uint32_t start = m_cursor - 1;
    if (control) {
        while (start > 0 && !EndsWordInUserLocale(m_text[start]))
            --start;
    }
    std::u16string text = m_text;
    text.erase(start, m_cursor - start);
    // The cursor must move before ApplyText, which would otherwise keep the old index and leave
    // the caret too far right.
    m_cursor = start;
    m_selectionStart = m_selectionEnd = start;
    ApplyText(std::move(text));
}

void CEditWidget::Paste()
{
    std::u16string clip;
    if (!GetClipboardText(clip) || clip.empty())
        return;
    // A selection is replaced even when the text is at its limit, since removing it makes room;
    // without one, a full field takes nothing.
    std::u16string text;
    if (HasSelection())
        text = WithoutSelection();
    else if (m_maxChars == 0 || m_text.size() < m_maxChars)
        text = m_text;
    else
        return;
    // Text from other programs is cut to the limit by ApplyText, like typed text.
    const uint32_t at = m_cursor;
    // With a limit of 10, eight characters and five pasted at 2, the 13 are cut to 10, so the tail
    // of the old text is lost, and the cursor goes to 7. Pasted at 8, the cursor would be 13 and
    // is clamped to 10.
    text.insert(at, clip);
    ApplyText(std::move(text));
    MoveCursor(int64_t{at} + static_cast<int64_t>(clip.size()), true);
    m_selectionStart = m_selectionEnd = m_cursor;
}

void CEditWidget::Cut()
{
    // Without a selection the whole text is cut, just as the copy shortcut takes the whole text.
    if (!HasSelection()) {
        SetClipboardText(m_text);
        m_cursor = m_selectionStart = m_selectionEnd = 0;
        ApplyText(std::u16string());
        return;
    }
    // The copy must come first, since WithoutSelection collapses the range it is taken from.
    SetClipboardText(m_text.substr(m_selectionStart, m_selectionEnd - m_selectionStart));
    ApplyText(WithoutSelection());
}

// False means that the key was not used. That includes the clipboard shortcuts while
// ClipboardEnabled is off, whereas undo and redo consume the key even with nothing to do.
bool CEditWidget::ControlLetter(uint32_t key)
{
    switch (key) {
    case 'A':
        if (!m_text.empty()) {
            // The cursor goes to the end first, so SetSelection finds it at one end of the range
            // and leaves it there.
            MoveCursor(Length(), true);
            SetSelection(0, Length());
        }
        return true;
    case 'Z':
        // The history returns a reference to its own state; ApplyText takes the text by value, so
        // it has its copy before Push touches the deque. The cursor is clamped to the restored
        // text, not put back where it was.
        if (m_history.CanUndo())
            ApplyText(m_history.Undo());
        return true;
    case 'Y':
        if (m_history.CanRedo())
            ApplyText(m_history.Redo());
        return true;
    case 'C':
        if (!ClipboardEnabled)
            return false;
        SetClipboardText(
            HasSelection() ? m_text.substr(m_selectionStart, m_selectionEnd - m_selectionStart) : m_text);
        return true;
    case 'V':
        if (!ClipboardEnabled)
            return false;
        Paste();
        return true;
    case 'X':
        if (!ClipboardEnabled)
            return false;
        Cut();
        return true;
    default:
        return false;
    }
}

bool CEditWidget::OnKeyDown(uint32_t key, uint32_t modifiers, int64_t data, int pass)
{
    const bool shift = (modifiers & kModifierShift) != 0;
    const bool control = (modifiers & kModifierControl) != 0;
    switch (key) {
    case kKeyDelete:
        DeleteKey(control);
        return true;
    case kKeyBackspace:
        BackspaceKey(control);
        return true;
    case kKeyEnter:
        if (m_multiline) {
            // The newline takes the path of a typed character, so the filter, the glyph test and
            // the limit apply to it too.
            OnChar(u'\n', modifiers, data, pass);
        } else if (CBaseWidget* parent = GetParent()) {
            parent->SetFocusedWidget(this);
        }
        return true;
    default:
        break;
    }
    // AltGr arrives as Control and Alt together and types text; only Control alone makes
    // a letter a shortcut.
    if (key >= 'A' && key <= 'Z')
        return control && (modifiers & kModifierAlt) == 0 && ControlLetter(key);
    return NavigationKey(key, shift);
}

// Mouse and focus.

bool CEditWidget::OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    // A press that the base class consumes neither moves the caret nor starts a selection.
    if (CWidget::OnMouseDown(point, button, modifiers, pass))
        return true;
    if (!IsFocused()) {
        if (CBaseWidget* parent = GetParent())
            parent->SetFocusedWidget(this);
    }
    m_mouseSelecting = true;
    // Without Shift the selection collapses at the press, which makes that point the anchor for
    // the moves that follow.
    MoveExtending(CharIndexAt(point), (modifiers & kModifierShift) != 0);
    return true;
}

bool CEditWidget::OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass)
{
    const bool consumed = CWidget::OnMouseMove(point, modifiers, pass);
    if (pass == 0)
        CCursorManager::Instance().SetCursor(kCursorText);
    // The selection follows the mouse in each pass until the button is released or the focus is
    // lost.
    if (m_mouseSelecting)
        MoveExtending(CharIndexAt(point), true);
    return consumed;
}

bool CEditWidget::OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    const bool consumed = CWidget::OnMouseUp(point, button, modifiers, pass);
    m_mouseSelecting = false;
    return consumed;
}

// The caret shows while the field has the focus. Losing it ends a mouse selection and drops the
// selected range. The parent is told last, so it sees the field in its new state.
void CEditWidget::SetFocused(bool focused)
{
    CWidget::SetFocused(focused);
    if (m_cursorImage)
        SetHidden(*m_cursorImage, !focused);
    if (!focused) {
        m_mouseSelecting = false;
        m_selectionStart = m_selectionEnd = m_cursor;
    }
    SendToParent(focused ? "got_focus" : "lost_focus");
}

void CEditWidget::OnEvent(const char* name, CBaseWidget* sender)
{
    // When a bar moves, the text box moves with it and the caret image must follow. Passing false
    // leaves the scroll as it is; scrolling into view here would pull the view back to the caret
    // and undo what the user did.
    CWidget::OnEvent(name, sender);
    if (sender && strcasecmp(name, "value_changed") == 0 &&
        (sender == m_horizontalScroll.get() || sender == m_verticalScroll.get()))
        MoveCursor(m_cursor, false);
}

// Loading.

void CEditWidget::DropParts()
{
    // The members still hold their references during the loop, so the parts outlive their removal.
    // The bars are then cleared because Load makes them on request, while it replaces both images
    // itself.
    for (CWidget* part : {static_cast<CWidget*>(m_backImage.get()), static_cast<CWidget*>(m_cursorImage.get()),
             static_cast<CWidget*>(m_horizontalScroll.get()), static_cast<CWidget*>(m_verticalScroll.get())}) {
        if (part && part->GetParent() == this)
            RemoveChildRaw(part);
    }
    PurgeRemovedChildren();
    m_horizontalScroll = nullptr;
    m_verticalScroll = nullptr;
}

// Only grows the widget, to hold the back image and the text with its insets. At 100 by 20, with a
// back image of 64 by 24 and text 130 wide with insets of 4, the width becomes 138. The back image
// must exist before the call.
void CEditWidget::FitSize()
{
    const CVector2 size = GetSize();
    const zj::graphics::CPixelSize back = m_backImage->GetImage().GetSize();
    float width = std::max(size.x, static_cast<float>(back.width));
    float height = std::max(size.y, static_cast<float>(back.height));
    if (m_font) {
        width = std::max(width, m_font->GetStringWidth(m_text) + m_textInsets.left + m_textInsets.right);
        height = std::max(
            height, static_cast<float>(m_font->GetPixelHeight()) + m_textInsets.top + m_textInsets.bottom);
    }
    SetSize(width, height);
}

// The value, step and anchors are set after the bar's own Load, so they replace what its node may
// give. The caller places the bar and adds it as a child.
CScrollWidgetPtr CEditWidget::MakeScrollBar(bool vertical, const zj::core::CKeyString& name,
    const CSettingsGroup& node, const CSettingsGroup& templates, uint32_t anchors)
{
    const CImage none;
    CScrollWidgetPtr bar(new CScrollWidget(none, none, none, none, vertical, name, 0, 0));
    bar->SetNameFromLayout(false);
    bar->Load(node, templates);
    bar->SetValue(0);
    bar->SetButtonStep(20);
    bar->SetAnchorFlags(anchors);
    return bar;
}

void CEditWidget::Load(const CSettingsGroup& node, const CSettingsGroup& templates)
{
    CWidget::Load(node, templates);
    const CSettingsGroup& editTemplate = FindWidgetTemplate(node, templates, "edit_template");
    zj::res::CFontsFactory* fonts = zj::res::GetFontsFactory();
    // Without a font factory the font stays null, and Render then draws nothing.
    m_font = fonts ? fonts->GetFont(AttributeKey(editTemplate, "font")) : nullptr;
    m_text = zj::core::AnsiToWide(AttributeText(node, "text"));
    int32_t maxChars = 0;
    if (ReadAttributeInt(node, "max_chars", maxChars))
        m_maxChars = static_cast<uint32_t>(maxChars);
    ReadAttributeBool(node, "multiline", m_multiline);
    m_verticalAlign = m_multiline ? CTextRender::kAlignTop : CTextRender::kAlignMiddle;

    // An absent or unknown word leaves the justification as it was.
    const std::string& justification = AttributeText(editTemplate, "justification");
    if (justification == "left")
        m_justification = CTextRender::kAlignLeft;
    else if (justification == "right")
        m_justification = CTextRender::kAlignRight;
    else if (justification == "center")
        m_justification = CTextRender::kAlignCentre;
    m_textColor = ColourOf(editTemplate, "color_text");
    m_selectedTextColor = ColourOf(editTemplate, "color_selected_text");
    m_selectionColor = ColourOf(editTemplate, "color_selection");
    const CSettingsGroup& insets = NamedObjectOf(editTemplate, "insets");
    ReadAttributeFloat(insets, "left", m_textInsets.left);
    ReadAttributeFloat(insets, "top", m_textInsets.top);
    ReadAttributeFloat(insets, "right", m_textInsets.right);
    ReadAttributeFloat(insets, "bottom", m_textInsets.bottom);

    // The parts from the constructor or an earlier Load are removed first, so that loading does
    // not leave two sets.
    DropParts();
    m_cursorImage = new CImageWidget(AttributeKey(editTemplate, "cursor_image"), zj::core::kEditPartCursor, 0, 0);
    m_cursorImage->SetNameFromLayout(false);
    m_backImage = new CImageWidget(AttributeKey(editTemplate, "back_image"), zj::core::kEditPartBack, 0, 0);
    m_backImage->SetNameFromLayout(false);
    // The new back image must be in place, since its size counts in the fit; the size read next is
    // used for the image and the bars.
    FitSize();
    const CVector2 size = GetSize();
    CImage& backImage = m_backImage->GetImage();
    backImage.SetFlags(backImage.GetFlags() | CImage::kFlagNineSlice | CImage::kFlagWholePixels);
    m_backImage->SetSize(size.x, size.y);
    m_backImage->SetAnchorFlags(kAllAnchors);
    AddChild(CWidgetPtr(m_backImage.get()));
    AddChild(CWidgetPtr(m_cursorImage.get()));

    bool on = false;
    if (ReadAttributeBool(node, "horz_scroll", on) && on)
        m_horizontalScroll = MakeScrollBar(false, zj::core::kEditPartHorizScroll,
            NamedObjectOf(editTemplate, "horizontal_scroll"), templates, kAnchorLeft | kAnchorRight | kAnchorBottom);
    // Cleared again so that the first bar's answer cannot pass for the second's.
    on = false;
    if (ReadAttributeBool(node, "vert_scroll", on) && on)
        m_verticalScroll = MakeScrollBar(true, zj::core::kEditPartVertScroll,
            NamedObjectOf(editTemplate, "vertical_scroll"), templates, kAnchorRight | kAnchorTop | kAnchorBottom);
    // Both bars exist by now, so each can leave the shared corner free. In a field of 200 by 100
    // with bars of 16, the horizontal one is 184 wide at y 84, and the vertical one is 84 high at
    // x 184.
    const float barHeight = HorizontalBarHeight();
    const float barWidth = VerticalBarWidth();
    if (m_horizontalScroll) {
        m_horizontalScroll->SetPositionXY(0, size.y - barHeight);
        m_horizontalScroll->SetSize(size.x - barWidth, barHeight);
        AddChild(CWidgetPtr(m_horizontalScroll.get()));
    }
    if (m_verticalScroll) {
        m_verticalScroll->SetPositionXY(size.x - barWidth, 0);
        m_verticalScroll->SetSize(barWidth, size.y - barHeight);
        AddChild(CWidgetPtr(m_verticalScroll.get()));
    }
    MoveCursor(Length(), true);
    SetHidden(*m_cursorImage, true);
}

bool CEditWidget::PrepareResources()
{
    if (m_font)
        m_font->PrepareTexture();
    return true;
}

// Collects the font's id, if it has one, and then what the font, the parts and the base class
// need. The first failure stops it, leaving in the list what was added so far.
zj::core::Result CEditWidget::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    const zj::core::CKeyString& none = zj::res::EmptyKey();
    if (m_font) {
        if (m_font->GetId().GetLength() != 0)
            list->push_back(zj::res::MakeKey(zj::res::KeyText(m_font->GetId())));
        if (m_font->GetDependencies(list, none) != zj::core::kResultOk)
            return zj::core::kErrorGeneral;
    }
    for (CWidget* part : {static_cast<CWidget*>(m_backImage.get()), static_cast<CWidget*>(m_cursorImage.get()),
             static_cast<CWidget*>(m_horizontalScroll.get()), static_cast<CWidget*>(m_verticalScroll.get())}) {
        if (part && part->GetDependencies(list, none) != zj::core::kResultOk)
            return zj::core::kErrorGeneral;
    }
    return CWidget::GetDependencies(list, id);
}

void CEditWidget::BindParts(CBaseWidget* source)
{
    // The parts are looked up by name among this widget's own children, so a copy works on its own
    // parts and not on those of its source.
    CWidget::BindParts(source);
    m_backImage = FindPart<CImageWidget>(*this, zj::core::kEditPartBack);
    m_cursorImage = FindPart<CImageWidget>(*this, zj::core::kEditPartCursor);
    m_horizontalScroll = FindPart<CScrollWidget>(*this, zj::core::kEditPartHorizScroll);
    m_verticalScroll = FindPart<CScrollWidget>(*this, zj::core::kEditPartVertScroll);
    MoveCursor(0, true);
}

// Drawing.

void CEditWidget::Render(zj::graphics::CRenderer& renderer)
{
    // Without a font neither the text nor the parts are drawn.
    if (!m_font)
        return;
    const CVector2 size = GetSize();
    renderer.PushState();
    const CVector2 whole[4] = {{0, 0}, {size.x, 0}, {size.x, size.y}, {0, size.y}};
    renderer.ClipToRect(whole);
    // The parts are drawn between the two clips: the back image and the bars need the whole
    // widget, while the text is held inside the insets and clear of the bars. PopState ends both
    // clips.
    CWidget::Render(renderer);
    const float left = m_textInsets.left;
    const float top = m_textInsets.top;
    const float right = size.x - m_textInsets.right - VerticalBarWidth();
    const float bottom = size.y - m_textInsets.bottom - HorizontalBarHeight();
    const CVector2 area[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    renderer.ClipToRect(area);
    const CColor none(0x00000000u);
    // The selection shows while the field has the focus. The last argument is the last selected
    // character, not the end: a selection from 3 to 7 is passed as 3 and 6. A pair of -1 means no
    // selection.
    if (IsFocused() && HasSelection()) {
        renderer.RenderText(m_font, m_text, GetTextRect(), LayoutFlags(), 0, m_textColor, none, m_selectedTextColor,
            m_selectionColor, static_cast<int32_t>(m_selectionStart), static_cast<int32_t>(m_selectionEnd) - 1);
    } else {
        renderer.RenderText(m_font, m_text, GetTextRect(), LayoutFlags(), 0, m_textColor, none, none, none, -1, -1);
    }
    renderer.PopState();
}

// The clipboard.

bool CEditWidget::GetClipboardText(std::u16string& out)
{
    // False means there is no Unicode text or that it cannot be opened or locked; out is then
    // empty. Each path after OpenClipboard must close it again, or other programs could not use
    // the clipboard.
    out.clear();
    if (!platform::IsClipboardFormatAvailable(platform::CF_UNICODETEXT) || !platform::OpenClipboard(MainWindow()))
        return false;
    platform::HANDLE data = platform::GetClipboardData(platform::CF_UNICODETEXT);
    // An open clipboard without data counts as success with empty text, so callers such as Paste
    // test for that too.
    if (data == nullptr) {
        platform::CloseClipboard();
        return true;
    }
    const auto* text = static_cast<const char16_t*>(platform::GlobalLock(data));
    if (text == nullptr) {
        platform::CloseClipboard();
        return false;
    }
    // Another program's text: never read past its block, terminator or not.
    const size_t units = platform::GlobalSize(data) / sizeof(char16_t);
    out.assign(text, std::find(text, text + units, u'\0'));
    platform::GlobalUnlock(data);
    platform::CloseClipboard();
    return true;
}

bool CEditWidget::SetClipboardText(const std::u16string& text)
{
    if (!platform::OpenClipboard(MainWindow()))
        return false;
    platform::EmptyClipboard();
    // One unit more for the terminator, which c_str supplies: "abc" takes 8 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(char16_t);
    // SetClipboardData requires memory allocated as moveable.
    platform::HGLOBAL memory = platform::GlobalAlloc(platform::GMEM_MOVEABLE, bytes);
    void* data = memory ? platform::GlobalLock(memory) : nullptr;
    if (data == nullptr) {
        if (memory)
            platform::GlobalFree(memory);
        platform::CloseClipboard();
        return false;
    }
    std::memcpy(data, text.c_str(), bytes);
    // The block must be unlocked before it is handed to the clipboard.
    platform::GlobalUnlock(memory);
    // The clipboard owns the block once it took it.
    if (platform::SetClipboardData(platform::CF_UNICODETEXT, memory) == nullptr)
        platform::GlobalFree(memory);
    platform::CloseClipboard();
    return true;
}

} // namespace zj::gui
