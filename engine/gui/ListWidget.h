#pragma once

// A single-selection list of text lines over a background image, with a vertical scroll
// bar that shows only when the lines do not fit. The lines are labels the list owns and
// draws itself; they are not children. A press on a line selects it and sends
// "line_selected" to the parent; the line under the pointer is highlighted.
#include "engine/core/Color.h"
#include "engine/core/KeyString.h"
#include "engine/graphics/Image.h"
#include "engine/gui/ImageWidget.h"
#include "engine/gui/LabelWidget.h"
#include "engine/gui/ScrollWidget.h"
#include "engine/gui/Widget.h"

#include <map>
#include <string>
#include <vector>

namespace zj::fonts {
class CFont;
}

namespace zj::gui {

class CListWidget : public CWidget {
public:
    // Colour kinds.
    static constexpr int kColorTextNormal = 0;
    static constexpr int kColorTextSelected = 1;
    static constexpr int kColorTextOver = 2;
    static constexpr int kColorSelection = 3;
    static constexpr int kDefaultListHeight = 5;

    // The scroll bar may be null; the font is the fonts factory's and outlives the list.
    CListWidget(const zj::graphics::CImage& back, CScrollWidget* scroll, zj::fonts::CFont* font,
        const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    // The settings and copies of the lines; the parts come back through BindParts.
    CListWidget(const CListWidget& source);

    void SetSize(float width, float height) override;
    CVector2 GetContentSize() override;
    void OnEvent(const char* name, CBaseWidget* sender) override;
    bool OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass) override;
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    bool OnMouseWheel(const platform::POINT& point, int32_t delta, uint32_t modifiers, int pass) override;
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    bool PrepareResources() override;
    void Render(zj::graphics::CRenderer& renderer) override;
    CBaseWidget* Clone() override { return new CListWidget(*this); }
    void BindParts(CBaseWidget* source) override;
    // "line_selected" to the parent.
    virtual void OnAction();
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

    // Nothing without a font.
    void AddLine(const std::u16string& text);
    // Any index below the line count; every negative one clears the selection.
    void SetSelected(int index, bool notify);
    int GetSelected() const { return m_selected; }
    int GetOver() const { return m_over; }
    // Empty for an index that is no line.
    std::u16string GetLineText(int index) const;
    // (255, 255, 255, 255) for a kind that was never set.
    zj::graphics::CColor GetColour(int kind) const;
    // The natural height in lines; 0 or less gives 5.
    void SetListHeight(int lines);
    int GetListHeight() const { return m_listHeight; }
    // 0 without a scroll bar.
    float GetScrollWidth() const;
    float GetLineHeight() const;
    float GetScrollOffset() const { return m_scrollOffset; }
    const std::vector<zj::misc::CRefPtr<CLabelWidget>>& GetLines() const { return m_lines; }
    const CScrollWidgetPtr& GetScroll() const { return m_scroll; }
    const zj::misc::CRefPtr<CImageWidget>& GetBack() const { return m_back; }
    zj::fonts::CFont* GetFont() const { return m_font; }

private:
    void PlaceLines();
    // The text colours: over wins over selected.
    void RefreshLines();
    // Shows the scroll bar with the line count as its maximum when the lines do not fit.
    void UpdateScroll();
    // The first line whose rectangle holds the point moved by the left and top insets.
    int LineAt(const platform::POINT& point) const;
    bool ScrollShown() const { return m_scroll && !(m_scroll->GetFlags() & kHidden); }

    CScrollWidgetPtr m_scroll;
    zj::misc::CRefPtr<CImageWidget> m_back;
    zj::fonts::CFont* m_font;
    std::vector<zj::misc::CRefPtr<CLabelWidget>> m_lines;
    std::map<int, zj::graphics::CColor> m_colours;
    int m_listHeight = kDefaultListHeight;
    int m_horizontalJustification = 0;
    int m_verticalJustification = 0;
    int m_selected = -1;
    int m_over = -1;
    float m_scrollOffset = 0;
    zj::core::CKeyStringStorage<88> m_soundOnSelect;
    CInsets m_labelInsets{0, 0, 0, 0};
};

using CListWidgetPtr = zj::misc::CRefPtr<CListWidget>;

} // namespace zj::gui
