#pragma once

// A text entry field: one line or several lines of UTF-16 text with a cursor, a
// selection, an undo history of text states, optional scroll bars, a character filter
// and the clipboard keys. The caret is an image part placed at the cursor; lines break
// only at newline characters. Keys and characters reach it while it is its window's
// focused widget.
#include "engine/core/Color.h"
#include "engine/graphics/TextRender.h"
#include "engine/gui/EditHistory.h"
#include "engine/gui/ImageWidget.h"
#include "engine/gui/ScrollWidget.h"
#include "engine/gui/Widget.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zj::fonts {
class CFont;
}

namespace zj::gui {

class CEditWidget : public CWidget {
public:
    using CCharFilter = std::function<bool(char16_t)>;

    // Engine key codes the field acts on; letters keep their upper-case codes.
    static constexpr uint32_t kKeyLeft = 10000;
    static constexpr uint32_t kKeyRight = 10001;
    static constexpr uint32_t kKeyUp = 10002;
    static constexpr uint32_t kKeyDown = 10003;
    static constexpr uint32_t kKeyHome = 10004;
    static constexpr uint32_t kKeyEnd = 10005;
    static constexpr uint32_t kKeyPageUp = 10006;
    static constexpr uint32_t kKeyPageDown = 10007;
    static constexpr uint32_t kKeyDelete = 10009;
    static constexpr uint32_t kKeyBackspace = 10011;
    static constexpr uint32_t kKeyEnter = 10012;

    // Shared by every field: the filter used when a field has none of its own, and the
    // switch of the clipboard keys. The application may set them; nothing else does.
    static CCharFilter DefaultCharFilter;
    static bool ClipboardEnabled;

    // The font is the fonts factory's and outlives the field; insets are left, right,
    // top, bottom. Mouse moves and releases reach the field outside it too.
    CEditWidget(const zj::graphics::CImage& back, const zj::graphics::CImage& cursor, const std::u16string& text,
        zj::fonts::CFont* font, const CInsets& insets, const zj::core::CKeyString& name, int32_t layer,
        uint32_t eventMask);
    // The text and its look; no history, parts or filter (BindParts finds the parts).
    CEditWidget(const CEditWidget& source);
    ~CEditWidget() override;

    void OnEvent(const char* name, CBaseWidget* sender) override;
    bool OnChar(uint32_t character, uint32_t modifiers, int64_t data, int pass) override;
    bool OnKeyDown(uint32_t key, uint32_t modifiers, int64_t data, int pass) override;
    bool OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass) override;
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    bool OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    bool PrepareResources() override;
    void Render(zj::graphics::CRenderer& renderer) override;
    CBaseWidget* Clone() override { return new CEditWidget(*this); }
    void BindParts(CBaseWidget* source) override;
    void SetFocused(bool focused) override;
    // "text_changed" to the parent.
    virtual void OnAction();
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

    // Cut to the character limit, pushed on the history, the cursor at its end;
    // "text_changed" follows even when nothing changed.
    void SetText(const std::u16string& text);
    const std::u16string& GetText() const { return m_text; }
    // Replaces the field's own filter; an empty one clears it.
    void SetCallback(CCharFilter filter) { m_charFilter = std::move(filter); }
    // The cursor held to the text, the caret image placed at it.
    void MoveCursor(int64_t index, bool scrollIntoView);
    // Both ends held to the text and ordered.
    void SetSelection(int64_t a, int64_t b);
    // The box the text is laid out in: the insets less the scroll positions and bars.
    zj::graphics::CTextBox GetTextRect() const;
    // The text index under a point of the field.
    uint32_t CharIndexAt(const platform::POINT& point) const;

    // A letter or digit of the user's locale, a space or a newline.
    static bool IsDefaultEditChar(char16_t character);
    // The system clipboard's text; false when it has none or cannot be read.
    static bool GetClipboardText(std::u16string& out);
    static bool SetClipboardText(const std::u16string& text);

    uint32_t GetCursor() const { return m_cursor; }
    uint32_t GetSelectionStart() const { return m_selectionStart; }
    uint32_t GetSelectionEnd() const { return m_selectionEnd; }
    uint32_t GetMaxChars() const { return m_maxChars; }
    bool IsMultiline() const { return m_multiline; }
    zj::fonts::CFont* GetFont() const { return m_font; }
    const CEditHistory& GetHistory() const { return m_history; }
    const zj::misc::CRefPtr<CImageWidget>& GetBackImage() const { return m_backImage; }
    const zj::misc::CRefPtr<CImageWidget>& GetCursorImage() const { return m_cursorImage; }
    const CScrollWidgetPtr& GetHorizontalScroll() const { return m_horizontalScroll; }
    const CScrollWidgetPtr& GetVerticalScroll() const { return m_verticalScroll; }

protected:
    // Stores the text (cut to the limit), records it, re-places the caret and tells.
    void ApplyText(std::u16string text);
    // "text_changed", then the bars' range follows the text's size.
    void NotifyTextChanged();

private:
    // The cell of the character the caret is drawn beside, and the caret's x.
    struct CCaretCell {
        int32_t rect[4];
        int32_t caretX;
        // The y of the text's last character, in the same layout.
        int32_t lastY;
    };

    // Cut to the limit, the selection held to it, pushed on the history.
    void StoreText(std::u16string text);
    uint32_t Length() const { return static_cast<uint32_t>(m_text.size()); }
    uint32_t LayoutFlags() const { return m_justification | m_verticalAlign; }
    bool HasSelection() const { return m_selectionStart != m_selectionEnd; }
    float HorizontalBarHeight() const;
    float VerticalBarWidth() const;
    void SendToParent(const char* name);
    bool Accepts(char16_t character) const;
    // False without a font or a text render.
    bool MeasureCaret(CCaretCell& cell) const;
    void ScrollIntoView(const int32_t rect[4]);
    void PlaceCaret(float x, float centreY);
    // The cursor moves to the target; Shift drags the selection end that was at the
    // cursor along, otherwise the selection collapses there.
    void MoveExtending(int64_t target, bool shift);
    // The text without the selection; the cursor and the collapsed selection go to its
    // start.
    std::u16string WithoutSelection();
    bool NavigationKey(uint32_t key, bool shift);
    void DeleteKey(bool control);
    void BackspaceKey(bool control);
    bool ControlLetter(uint32_t key);
    void Paste();
    void Cut();
    // The layout's parts replaced by new ones.
    void DropParts();
    CScrollWidgetPtr MakeScrollBar(bool vertical, const zj::core::CKeyString& name,
        const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates, uint32_t anchors);
    // Grows the field to its back image and its text, the back image with it.
    void FitSize();

    CEditHistory m_history;
    zj::fonts::CFont* m_font = nullptr;
    std::u16string m_text;
    uint32_t m_justification;
    uint32_t m_verticalAlign;
    CInsets m_textInsets;
    uint32_t m_maxChars = 0;
    zj::graphics::CColor m_textColor;
    zj::graphics::CColor m_selectedTextColor;
    zj::graphics::CColor m_selectionColor;
    zj::misc::CRefPtr<CImageWidget> m_backImage;
    zj::misc::CRefPtr<CImageWidget> m_cursorImage;
    CScrollWidgetPtr m_horizontalScroll;
    CScrollWidgetPtr m_verticalScroll;
    bool m_multiline = false;
    uint32_t m_cursor = 0;
    uint32_t m_selectionStart = 0;
    uint32_t m_selectionEnd = 0;
    bool m_mouseSelecting = false;
    CCharFilter m_charFilter;
};

using CEditWidgetPtr = zj::misc::CRefPtr<CEditWidget>;

} // namespace zj::gui
