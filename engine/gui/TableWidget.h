#pragma once

// A grid of cells, each an ordinary widget from a "cell" element over a background image.
// Columns take the widest cell or a flex share of the free width, rows their tallest cell.
// The table draws its grid itself from a strip of 15 line frames, can keep a title row in
// place while the other rows scroll under it, and selects a row when it is pressed.
// Cells and backgrounds are hidden children: the base drawing skips them and the table
// draws them in its own order, while input still reaches them. "row_selected" and
// "table_double_click" go to the parent. A table is never copied: its Clone gives null.
#include "engine/core/KeyString.h"
#include "engine/core/SettingsGroup.h"
#include "engine/graphics/Image.h"
#include "engine/gui/ImageWidget.h"
#include "engine/gui/ScrollWidget.h"
#include "engine/gui/Widget.h"

#include <array>
#include <memory>
#include <vector>

namespace zj::gui {

class CTableWidget : public CWidget {
public:
    static constexpr int kLineFrameCount = 15;

    // One cell; both pointers are null in the records that pad a short row.
    struct CCell {
        CWidgetPtr widget;
        zj::misc::CRefPtr<CImageWidget> background;
        int32_t flex = 0;
        zj::core::CKeyStringStorage<88> backgroundImage;
        float width = 0;
        float height = 0;
    };
    using CRow = std::vector<CCell>;

    CTableWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    ~CTableWidget() override;

    // Flexible columns share what the fixed ones leave of the width.
    void SetSize(float width, float height) override;
    // The widest cells, with room for the flexible columns, and the visible rows' height.
    CVector2 GetContentSize() override;
    // Passed on to the parent; the scroll bar's "value_changed" moves the cells.
    void OnEvent(const char* name, CBaseWidget* sender) override;
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    bool OnDoubleClick(const platform::POINT& point, uint32_t modifiers, int pass) override;
    bool OnMouseWheel(const platform::POINT& point, int32_t delta, uint32_t modifiers, int pass) override;
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    void Render(zj::graphics::CRenderer& renderer) override;
    CBaseWidget* Clone() override { return nullptr; }
    // "row_selected" to the parent.
    virtual void OnRowSelected();
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

    // Rows outside the table, the selected one and the title row are ignored.
    void SelectRow(int32_t row);

    const std::vector<CRow>& GetRows() const { return m_rows; }
    int32_t GetColumnCount() const { return m_columnCount; }
    int32_t GetRowCount() const { return m_rowCount; }
    const std::vector<float>& GetColumnWidths() const { return m_columnWidths; }
    const std::vector<float>& GetRowHeights() const { return m_rowHeights; }
    int32_t GetVisibleRows() const { return m_visibleRows; }
    int32_t GetSelectedRow() const { return m_selectedRow; }
    bool HasTitle() const { return m_hasTitle; }
    bool IsSelectionEnabled() const { return m_selectionEnabled; }
    const CScrollWidgetPtr& GetScrollBar() const { return m_scrollBar; }
    const zj::graphics::CImage& GetLineFrame(int index) const { return m_lineFrames[static_cast<size_t>(index)]; }

private:
    // Natural sizes of the cells: row heights, column widths and column flexes.
    struct CMeasures {
        std::vector<float> rowHeights;
        std::vector<float> columnWidths;
        std::vector<int32_t> columnFlexes;
        int32_t totalFlex = 0;
        float fixedWidth = 0;
    };

    void Clear();
    void AddRow(const zj::core::CSettingsGroup& row, const zj::core::CSettingsGroup& templates);
    void LoadLineFrames(const zj::core::CKeyString& imageId);
    void LoadScrollBar(const zj::core::CSettingsGroup& tableTemplate, const zj::core::CSettingsGroup& templates);
    void LoadRows(const zj::core::CSettingsGroup& rows, const zj::core::CSettingsGroup& templates);
    void PlaceScrollBar();
    void UpdateScroll();
    void LayoutCells();
    CMeasures Measure() const;
    bool Scrolls() const { return m_visibleRows > 0 && m_visibleRows < m_rowCount; }
    bool IsTitleRow(size_t row) const { return row == 0 && m_hasTitle; }
    float VisibleHeight() const;
    void SetRowBackgrounds(size_t row, bool selected);
    // Called with the row index of every cell that contains the point; a point on a title
    // row counts for the title alone.
    template <typename Visit>
    void ForCellsAt(const platform::POINT& point, Visit visit) const;

    // The grid, drawn over the cells.
    struct CGrid;
    CGrid MakeGrid() const;
    void DrawFrame(zj::graphics::CRenderer& renderer, int frame, float x, float y, float width, float height) const;
    void RenderRow(zj::graphics::CRenderer& renderer, size_t row);
    void RenderTitle(zj::graphics::CRenderer& renderer, const CGrid& grid);
    void RenderLines(zj::graphics::CRenderer& renderer, const CGrid& grid) const;

    std::vector<CRow> m_rows;
    zj::core::CKeyStringStorage<88> m_defaultBackImage;
    int32_t m_columnCount = 0;
    int32_t m_rowCount = 0;
    std::vector<float> m_columnWidths;
    std::vector<float> m_rowHeights;
    int32_t m_visibleRows = 0;
    CScrollWidgetPtr m_scrollBar;
    bool m_hasTitle = false;
    bool m_selectionEnabled = false;
    zj::core::CKeyStringStorage<88> m_selectionBack;
    int32_t m_selectedRow = -1;
    std::array<zj::graphics::CImage, kLineFrameCount> m_lineFrames;
    // Copies of the layout's "row" elements, kept for the table's life.
    std::vector<std::unique_ptr<zj::core::CSettingsGroup>> m_rowNodes;
};

} // namespace zj::gui
