/*
 * Builds a grid of cells from layout elements, sizes and scrolls it, and draws it with its own
 * lines. Load creates the cell widgets and backgrounds, pads short rows, then sizes the table to
 * its content. SetSize measures the cells, stores row heights and column widths and ends in
 * UpdateScroll, which sets up the scroll bar and has LayoutCells place everything. Later scrolling
 * only repeats LayoutCells. Render rebuilds the line positions from the stored sizes and the bar's
 * value for each drawing, so lines and cells follow the same scroll offset.
 */
#include "engine/gui/TableWidget.h"

#include "engine/graphics/Renderer.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/gui/WidgetParts.h"

#include <algorithm>
#include <strings.h>

namespace zj::gui {

namespace {

using zj::core::CSettingsGroup;
using zj::graphics::CImage;

constexpr uint32_t kTiledWholePixels = CImage::kFlagNineSlice | CImage::kFlagWholePixels;
constexpr uint32_t kAnchorsRightTopBottom = CWidget::kAnchorRight | CWidget::kAnchorTop | CWidget::kAnchorBottom;
// Below the 0 given to the other cells in AddRow.
constexpr int32_t kTitleLayer = -1;
constexpr float kScrollButtonStep = 35;
constexpr float kWheelShareOfPage = 0.2f;

// The frames of the line strip, by what they draw.
enum ELineFrame {
    // The value is the index into m_lineFrames and so the frame's place in the strip from the
    // left. The order must match the image, and the count must stay equal to kLineFrameCount.
    kTopLeft,
    kTopRight,
    kBottomLeft,
    kBottomRight,
    kLeftJoin,
    kTopJoin,
    kRightJoin,
    kBottomJoin,
    kCrossing,
    kTopBorder,
    kBottomBorder,
    kLeftBorder,
    kRightBorder,
    kRowLine,
    kColumnLine,
};

bool IsElement(const CSettingsGroup& node, std::string_view name) { return zj::res::KeyText(node.GetName()) == name; }

// Adds to the flags already on the image instead of replacing them.
void AddImageFlags(CImageWidget& widget, uint32_t flags)
{
    CImage& image = widget.GetImage();
    image.SetFlags(image.GetFlags() | flags);
}

// A widget without a layout box counts as (0, 0), so it adds nothing to its row's height or its
// column's width.
CVector2 PreferredSize(CWidget& widget)
{
    const CBaseWidget::CLayoutBoxPtr box = widget.GetLayoutBox();
    return box ? box->ComputePreferredSize() : CVector2{0, 0};
}

// The sum of the first count values (all when there are fewer).
float SumFirst(const std::vector<float>& values, size_t count)
{
    float sum = 0;
    for (size_t i = 0; i < std::min(count, values.size()); ++i)
        sum += values[i];
    return sum;
}

} // namespace

// Where the grid's pieces go: the column and row boundaries and the table's extent.
struct CTableWidget::CGrid {
    // fw and fh are the size of one line frame. scroll is zero or the negated value of the bar,
    // ready to be added to y. The line vectors hold left or top edges of the inner lines only, so
    // three columns give two column lines.
    float fw = 0;
    float fh = 0;
    float width = 0;
    float fullHeight = 0;
    float visibleHeight = 0;
    float scroll = 0;
    std::vector<float> columnLines;
    std::vector<float> rowLines;
};

CTableWidget::CTableWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask)
{
    // While the table scrolls, LayoutCells also places rows above and below the table's own
    // rectangle, so the table needs clipping.
    AddFlags(kClip);
}

CTableWidget::~CTableWidget() = default;

void CTableWidget::Load(const CSettingsGroup& node, const CSettingsGroup& templates)
{
    // The order of steps matters. LoadRows needs the old rows gone and the default background
    // known, and the bar must exist before GetContentSize so that its width is counted.
    Clear();
    const CSettingsGroup& tableTemplate = FindWidgetTemplate(node, templates, "table_template");
    m_defaultBackImage = AttributeKey(tableTemplate, "default_back_image");
    LoadLineFrames(AttributeKey(tableTemplate, "lines_image"));

    ReadAttributeInt(node, "table_height", m_visibleRows);
    ReadAttributeBool(node, "has_title", m_hasTitle);
    ReadAttributeBool(node, "enable_selection", m_selectionEnabled);
    m_selectionBack = AttributeKey(node, "selection_back");
    if (m_selectionBack.GetLength() == 0)
        m_selectionBack = AttributeKey(tableTemplate, "default_selection_back");

    if (!AttributeText(tableTemplate, "scroll_template").empty())
        LoadScrollBar(tableTemplate, templates);
    LoadRows(NamedObjectOf(node, "rows"), templates);
    // Short rows are filled with records whose pointers are null, so every row has m_columnCount
    // entries. Code that walks the cells has to check the pointers.
    for (CRow& row : m_rows)
        row.resize(static_cast<size_t>(m_columnCount));

    const CVector2 content = GetContentSize();
    SetSize(content.x, content.y);
    if (m_scrollBar)
        PlaceScrollBar();
    CWidget::Load(node, templates);
}

void CTableWidget::LoadLineFrames(const zj::core::CKeyString& imageId)
{
    CImage strip(imageId);
    strip.SetFlags(CImage::kFlagWholePixels);
    const zj::graphics::CPixelSize size = strip.GetSize();
    // Each frame gives up one pixel column on either side. A strip 150 wide has frames of 10, and
    // frame 2 then reads 8 pixels from x = 21. A strip 44 wide gives 44 / 15 = 2, which leaves
    // nothing to draw, while 45 leaves one pixel per frame.
    const int32_t frameWidth = size.width / kLineFrameCount;
    for (int k = 0; k < kLineFrameCount; ++k) {
        CImage& frame = m_lineFrames[static_cast<size_t>(k)];
        // A strip too narrow for a pixel of line in each frame draws no lines.
        if (frameWidth - 2 < 1) {
            frame = CImage();
            continue;
        }
        frame = strip;
        frame.SetSourceRect(1 + k * frameWidth, 0, frameWidth - 2, size.height);
    }
}

void CTableWidget::LoadScrollBar(const CSettingsGroup& tableTemplate, const CSettingsGroup& templates)
{
    // A table loaded again gets a new bar; the old one must not stay among the children.
    if (m_scrollBar)
        RemoveChild(CWidgetPtr(m_scrollBar.get()));
    m_scrollBar = new CScrollWidget(CImage(), CImage(), CImage(), CImage(), true, zj::res::EmptyKey(), 0, 0);
    m_scrollBar->Load(tableTemplate, templates);
    // The bar stays out of sight until UpdateScroll finds more rows than the table shows. It
    // becomes a child only in PlaceScrollBar, once the table has its size.
    m_scrollBar->AddFlags(kHidden | kDisabled);
    m_scrollBar->SetButtonStep(kScrollButtonStep);
}

void CTableWidget::LoadRows(const CSettingsGroup& rows, const CSettingsGroup& templates)
{
    m_rowNodes.clear();
    for (const CSettingsGroup* row = rows.GetFirstChild(); row; row = row->GetNextSibling()) {
        if (!IsElement(*row, "row"))
            continue;
        auto copy = std::make_unique<CSettingsGroup>();
        row->CopyTo(*copy);
        m_rowNodes.push_back(std::move(copy));

        AddRow(*row, templates);
        // The title row's widgets come first in the child order, so they get input first.
        if (m_rows.size() == 1 && m_hasTitle) {
            for (CCell& cell : m_rows.front()) {
                cell.background->SetLayer(kTitleLayer);
                cell.widget->SetLayer(kTitleLayer);
            }
        }
    }
}

void CTableWidget::AddRow(const CSettingsGroup& rowNode, const CSettingsGroup& templates)
{
    CRow row;
    for (const CSettingsGroup* element = rowNode.GetFirstChild(); element; element = element->GetNextSibling()) {
        if (!IsElement(*element, "cell"))
            continue;
        CCell cell;
        cell.widget = new CWidget(zj::res::EmptyKey(), 0, 0);
        cell.widget->Load(*element, templates);
        // Hidden from the base drawing; RenderRow draws the cell and its background instead.
        cell.widget->AddFlags(kHidden);
        cell.backgroundImage = AttributeKey(*element, "back_image");
        if (cell.backgroundImage.GetLength() == 0)
            cell.backgroundImage = m_defaultBackImage;
        cell.background = new CImageWidget(cell.backgroundImage, zj::res::EmptyKey(), 0, 0);
        cell.background->AddFlags(kHidden);
        AddImageFlags(*cell.background, kTiledWholePixels);
        // A flex of 0 marks a cell of fixed width. One cell with a positive flex is enough to make
        // its whole column flexible, as Measure takes the largest.
        if (!ReadAttributeInt(*element, "flex", cell.flex))
            cell.flex = 0;
        AddChild(CWidgetPtr(cell.background.get()));
        AddChild(cell.widget);
        row.push_back(std::move(cell));
    }
    // The widest row sets the column count. A row without cells still counts as a row, with height
    // 0, and m_rowCount stays equal to the size of m_rows.
    m_columnCount = std::max(m_columnCount, static_cast<int32_t>(row.size()));
    m_rows.push_back(std::move(row));
    ++m_rowCount;
}

void CTableWidget::Clear()
{
    // The focused widget may be one of the cells about to be removed, so the focus is dropped
    // first.
    if (m_columnCount != 0 && m_rowCount != 0)
        SetFocusedWidget(nullptr);
    for (const CRow& row : m_rows) {
        for (const CCell& cell : row) {
            if (cell.widget)
                RemoveChild(cell.widget);
            if (cell.background)
                RemoveChild(CWidgetPtr(cell.background.get()));
        }
    }
    m_rows.clear();
    m_rowCount = 0;
    m_columnCount = 0;
    // The only place where a selection is taken back; SelectRow can move it but ignores negative
    // rows.
    m_selectedRow = -1;
}

CTableWidget::CMeasures CTableWidget::Measure() const
{
    // Asks the cells anew on each call and stores nothing in the table. Widths of flexible columns
    // are left out of fixedWidth but kept in columnWidths, where GetContentSize uses them as
    // minimum widths.
    CMeasures measures;
    const size_t columns = static_cast<size_t>(m_columnCount);
    measures.rowHeights.assign(m_rows.size(), 0);
    measures.columnWidths.assign(columns, 0);
    measures.columnFlexes.assign(columns, 0);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        for (size_t j = 0; j < std::min(columns, m_rows[i].size()); ++j) {
            const CCell& cell = m_rows[i][j];
            if (!cell.widget)
                continue;
            const CVector2 preferred = PreferredSize(*cell.widget);
            measures.rowHeights[i] = std::max(measures.rowHeights[i], preferred.y);
            measures.columnWidths[j] = std::max(measures.columnWidths[j], preferred.x);
            measures.columnFlexes[j] = std::max(measures.columnFlexes[j], cell.flex);
        }
    }
    for (size_t j = 0; j < columns; ++j) {
        measures.totalFlex += measures.columnFlexes[j];
        if (measures.columnFlexes[j] == 0)
            measures.fixedWidth += measures.columnWidths[j];
    }
    return measures;
}

CVector2 CTableWidget::GetContentSize()
{
    const CMeasures measures = Measure();
    const float totalFlex = static_cast<float>(measures.totalFlex);
    // The room the flexible columns need so that each gets at least its widest cell.
    float flexWidth = 0;
    // A column gets flex / totalFlex of the flexible room, so its widest cell needs width *
    // totalFlex / flex of it, and the largest need wins. With flex 1 at width 50 and flex 3 at
    // width 90, the needs are 200 and 120; 200 is taken and the columns get 50 and 150.
    for (size_t j = 0; j < measures.columnWidths.size(); ++j) {
        const int32_t flex = measures.columnFlexes[j];
        if (flex > 0)
            flexWidth = std::max(flexWidth, measures.columnWidths[j] * totalFlex / static_cast<float>(flex));
    }
    const float barWidth = m_scrollBar ? m_scrollBar->GetSize().x : 0;
    const size_t shownRows = Scrolls() ? static_cast<size_t>(m_visibleRows) : measures.rowHeights.size();
    return {measures.fixedWidth + flexWidth + barWidth, SumFirst(measures.rowHeights, shownRows)};
}

void CTableWidget::SetSize(float width, float height)
{
    CWidget::SetSize(width, height);
    const CMeasures measures = Measure();
    m_rowHeights = measures.rowHeights;
    m_columnWidths = measures.columnWidths;
    // With a table width of 300 and 100 taken by fixed columns, flexes 1 and 3 split the remaining
    // 200 into 50 and 150. The natural widths of flexible columns are overwritten here. If there
    // is no flexible column, the loop never divides by the zero totalFlex.
    const float freeWidth = GetSize().x - measures.fixedWidth;
    for (size_t j = 0; j < m_columnWidths.size(); ++j) {
        const int32_t flex = measures.columnFlexes[j];
        if (flex > 0)
            m_columnWidths[j] = freeWidth * static_cast<float>(flex) / static_cast<float>(measures.totalFlex);
    }
    for (size_t i = 0; i < m_rows.size(); ++i) {
        for (size_t j = 0; j < std::min(m_rows[i].size(), m_columnWidths.size()); ++j) {
            CCell& cell = m_rows[i][j];
            cell.width = m_columnWidths[j];
            cell.height = m_rowHeights[i];
            if (cell.widget)
                cell.widget->SetSize(cell.width, cell.height);
            if (cell.background)
                cell.background->SetSize(cell.width, cell.height);
        }
    }
    // Must come after the new row heights are stored, since the bar's range and the cell positions
    // are computed from them.
    UpdateScroll();
}

void CTableWidget::PlaceScrollBar()
{
    m_scrollBar->SetValue(0);
    m_scrollBar->SetAnchorFlags(kAnchorsRightTopBottom);
    const CVector2 size = GetSize();
    m_scrollBar->SetPositionXY(size.x - m_scrollBar->GetSize().x, 0);
    m_scrollBar->SetSize(0, size.y);
    AddChild(CWidgetPtr(m_scrollBar.get()));
    // SetSize ran UpdateScroll before the bar was placed, and the lines above have since put the
    // bar at the top with the full height. This second call moves it below the title again.
    UpdateScroll();
}

void CTableWidget::UpdateScroll()
{
    if (m_columnCount == 0 || m_rowCount == 0)
        return;
    if (m_scrollBar) {
        CScrollWidget& bar = *m_scrollBar;
        if (Scrolls()) {
            // The title does not scroll, so its height is taken out of both the range and the
            // page. With a title of 30, ten rows of 20 and five visible rows, the total is 200,
            // the page 30 + 4 * 20 - 30 = 80 and the wheel factor 16. The bar then starts at y =
            // 30.
            const float title = m_hasTitle && !m_rowHeights.empty() ? m_rowHeights.front() : 0;
            const float total = SumFirst(m_rowHeights, m_rowHeights.size()) - title;
            const float page = SumFirst(m_rowHeights, static_cast<size_t>(m_visibleRows)) - title;
            bar.SetFlags(bar.GetFlags() & ~(kHidden | kDisabled));
            bar.SetMaxValue(total);
            bar.SetPageSize(page);
            bar.SetWheelFactor(page * kWheelShareOfPage);
            const CVector2 size = GetSize();
            const float barWidth = bar.GetSize().x;
            bar.SetPositionXY(size.x - barWidth, title);
            bar.SetSize(barWidth, size.y - title);
        } else {
            // When all rows fit, the range is emptied before the bar is hidden, so that no scroll
            // offset is meant to remain from a longer table.
            bar.SetMaxValue(0);
            bar.SetPageSize(0);
            bar.AddFlags(kHidden | kDisabled);
        }
    }
    LayoutCells();
}

void CTableWidget::LayoutCells()
{
    float y = m_scrollBar ? -m_scrollBar->GetValue() : 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        float x = 0;
        // The title is placed at 0 whatever the scroll value, yet its height still advances y.
        // With a title of 30 and a scroll value of 20, row 1 lands at y = 10, partly under the
        // title.
        const float rowY = IsTitleRow(i) ? 0 : y;
        for (size_t j = 0; j < std::min(m_rows[i].size(), m_columnWidths.size()); ++j) {
            const CCell& cell = m_rows[i][j];
            if (cell.widget)
                cell.widget->SetPositionXY(x, rowY);
            if (cell.background)
                cell.background->SetPositionXY(x, rowY);
            x += m_columnWidths[j];
        }
        if (i < m_rowHeights.size())
            y += m_rowHeights[i];
    }
}

void CTableWidget::OnEvent(const char* name, CBaseWidget* sender)
{
    CWidget::OnEvent(name, sender);
    // Scrolling changes positions only, so the cells are moved without measuring again. The sender
    // is compared as well, because a scroll widget inside a cell may send an event of the same
    // name.
    if (m_scrollBar && sender == m_scrollBar.get() && strcasecmp(name, "value_changed") == 0)
        LayoutCells();
}

template <typename Visit>
void CTableWidget::ForCellsAt(const platform::POINT& point, Visit visit) const
{
    const float x = static_cast<float>(point.x);
    const float y = static_cast<float>(point.y);
    // Stops at the first cell hit, so a row is visited at most once per call. Padding records have
    // no widget and are never hit.
    const auto hits = [&](size_t row) {
        for (const CCell& cell : m_rows[row]) {
            if (cell.widget && InsideTransformedRect(*cell.widget, x, y))
                return true;
        }
        return false;
    };
    // Scrolled rows slide under a title row that stays in place: a point on the title
    // belongs to the title alone, not to the hidden row beneath it.
    if (!m_rows.empty() && IsTitleRow(0) && hits(0)) {
        visit(0);
        return;
    }
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (hits(i))
            visit(i);
    }
}

bool CTableWidget::OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    // The row is selected before the press goes to the base class. Should the same press arrive in
    // several passes, SelectRow ignores the row already selected and the parent is told once.
    if (m_selectionEnabled)
        ForCellsAt(point, [this](size_t row) { SelectRow(static_cast<int32_t>(row)); });
    return CWidget::OnMouseDown(point, button, modifiers, pass);
}

bool CTableWidget::OnDoubleClick(const platform::POINT& point, uint32_t modifiers, int pass)
{
    // Works without selection being enabled. The event carries no row; the parent gets only the
    // table as sender.
    ForCellsAt(point, [this](size_t row) {
        CBaseWidget* parent = GetParent();
        if (parent && !IsTitleRow(row))
            parent->OnEvent("table_double_click", this);
    });
    return CWidget::OnDoubleClick(point, modifiers, pass);
}

bool CTableWidget::OnMouseWheel(const platform::POINT& point, int32_t delta, uint32_t modifiers, int pass)
{
    // The base class goes first, so a widget that handles the wheel itself keeps it. Otherwise the
    // bar gets it even when the pointer is over the cells, and the wheel counts as handled
    // whatever the bar returns.
    if (CWidget::OnMouseWheel(point, delta, modifiers, pass))
        return true;
    if (!m_scrollBar)
        return false;
    m_scrollBar->OnMouseWheel(point, delta, modifiers, pass);
    return true;
}

void CTableWidget::SelectRow(int32_t row)
{
    // Selection being disabled is not checked here; that only stops mouse presses, and code can
    // still select a row.
    if (row < 0 || row >= m_rowCount || row == m_selectedRow || IsTitleRow(static_cast<size_t>(row)))
        return;
    if (m_selectedRow >= 0)
        SetRowBackgrounds(static_cast<size_t>(m_selectedRow), false);
    // Stored before OnRowSelected, so a parent that asks for GetSelectedRow in its handler sees
    // the new row.
    m_selectedRow = row;
    SetRowBackgrounds(static_cast<size_t>(row), true);
    OnRowSelected();
}

void CTableWidget::SetRowBackgrounds(size_t row, bool selected)
{
    for (CCell& cell : m_rows[row]) {
        if (!cell.background)
            continue;
        cell.background->SetImage(selected ? m_selectionBack : cell.backgroundImage);
        // The flags belong to the image and not to the widget, so they are added again after the
        // image is changed.
        AddImageFlags(*cell.background, kTiledWholePixels);
    }
}

void CTableWidget::OnRowSelected()
{
    if (CBaseWidget* parent = GetParent())
        parent->OnEvent("row_selected", this);
}

zj::core::Result CTableWidget::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    // The first failure ends the search, and ids already added stay in the list. The default and
    // selection images are listed separately because no background needs to be showing them at
    // this moment.
    const zj::core::CKeyString& none = zj::res::EmptyKey();
    for (const CRow& row : m_rows) {
        for (const CCell& cell : row) {
            if (cell.widget && cell.widget->GetDependencies(list, none) != zj::core::kResultOk)
                return zj::core::kErrorGeneral;
            if (cell.background && cell.background->GetDependencies(list, none) != zj::core::kResultOk)
                return zj::core::kErrorGeneral;
        }
    }
    for (const zj::core::CKeyString* image : {&m_defaultBackImage, &m_selectionBack}) {
        if (image->GetLength() != 0 && list)
            list->push_back(zj::res::MakeKey(zj::res::KeyText(*image)));
    }
    if (m_scrollBar && m_scrollBar->GetDependencies(list, none) != zj::core::kResultOk)
        return zj::core::kErrorGeneral;
    for (CImage& frame : m_lineFrames) {
        if (frame.GetDependencies(list, none) != zj::core::kResultOk)
            return zj::core::kErrorGeneral;
    }
    return CWidget::GetDependencies(list, id);
}

CTableWidget::CGrid CTableWidget::MakeGrid() const
{
    CGrid grid;
    // LoadLineFrames cuts all frames to one size, so the first one gives the line thickness for
    // the whole grid.
    const zj::graphics::CTexelRect source = m_lineFrames[0].GetSourceRect();
    grid.fw = static_cast<float>(source.width);
    grid.fh = static_cast<float>(source.height);
    grid.width = SumFirst(m_columnWidths, static_cast<size_t>(m_columnCount));
    grid.fullHeight = SumFirst(m_rowHeights, static_cast<size_t>(m_rowCount));
    grid.visibleHeight = VisibleHeight();
    if (m_scrollBar && !(m_scrollBar->GetFlags() & kDisabled))
        grid.scroll = -m_scrollBar->GetValue();
    float x = -grid.fw / 2;
    for (int32_t j = 0; j + 1 < m_columnCount && static_cast<size_t>(j) < m_columnWidths.size(); ++j) {
        x += m_columnWidths[static_cast<size_t>(j)];
        grid.columnLines.push_back(x);
    }
    float y = grid.scroll - grid.fh / 2;
    for (int32_t i = 0; i + 1 < m_rowCount && static_cast<size_t>(i) < m_rowHeights.size(); ++i) {
        y += m_rowHeights[static_cast<size_t>(i)];
        grid.rowLines.push_back(y);
    }
    return grid;
}

float CTableWidget::VisibleHeight() const
{
    const size_t rows = Scrolls() ? static_cast<size_t>(m_visibleRows) : static_cast<size_t>(m_rowCount);
    return SumFirst(m_rowHeights, rows);
}

void CTableWidget::DrawFrame(zj::graphics::CRenderer& renderer, int frame, float x, float y, float width,
    float height) const
{
    m_lineFrames[static_cast<size_t>(frame)].DrawInRect(renderer, {x, y, width, height});
}

void CTableWidget::RenderRow(zj::graphics::CRenderer& renderer, size_t row)
{
    for (const CCell& cell : m_rows[row]) {
        // The background goes first so that the cell's content lies over it.
        if (cell.background)
            RenderChild(*cell.background, renderer);
        if (cell.widget)
            RenderChild(*cell.widget, renderer);
    }
}

void CTableWidget::Render(zj::graphics::CRenderer& renderer)
{
    CWidget::Render(renderer);
    const CGrid grid = MakeGrid();
    // A title row stays in place; the scrolled rows are clipped below it.
    const bool titlePart = m_hasTitle && Scrolls();
    size_t firstDataRow = 0;
    if (titlePart) {
        RenderTitle(renderer, grid);
        firstDataRow = 1;
    }
    // Drawn from the last row up, so where rows overlap the upper one covers the lower.
    for (size_t row = m_rows.size(); row > firstDataRow; --row)
        RenderRow(renderer, row - 1);
    RenderLines(renderer, grid);
    // Takes back the state pushed at the end of RenderTitle, so both must depend on the same
    // condition.
    if (titlePart)
        renderer.PopState();
}

void CTableWidget::RenderTitle(zj::graphics::CRenderer& renderer, const CGrid& grid)
{
    RenderRow(renderer, 0);
    const float fw = grid.fw;
    const float fh = grid.fh;
    const float w = grid.width;
    const float hv = grid.visibleHeight;
    const float h0 = m_rowHeights.empty() ? 0 : m_rowHeights.front();
    DrawFrame(renderer, kTopBorder, 0, 0, w, fh);
    // The side borders run down the whole visible height, while the column lines stop at the
    // title's lower edge; RenderLines draws the rest of them under the clip.
    DrawFrame(renderer, kLeftBorder, 0, 0, fw, hv);
    DrawFrame(renderer, kRightBorder, w - fw, 0, fw, hv);
    DrawFrame(renderer, kRowLine, 0, h0 - fh / 2, w, fh);
    for (const float x : grid.columnLines) {
        DrawFrame(renderer, kColumnLine, x, 0, fw, h0);
        DrawFrame(renderer, kCrossing, x, h0 - fh / 2, fw, fh);
    }
    DrawFrame(renderer, kLeftJoin, 0, h0 - fh / 2, fw, fh);
    DrawFrame(renderer, kRightJoin, w - fw, h0 - fh / 2, fw, fh);
    // This state is left open on return, so that the clip holds for the rows and lines drawn next.
    // Render pops it.
    renderer.PushState();
    const CVector2 below[4] = {{0, h0}, {w, h0}, {w, hv}, {0, hv}};
    renderer.ClipToRect(below);
}

void CTableWidget::RenderLines(zj::graphics::CRenderer& renderer, const CGrid& grid) const
{
    const float fw = grid.fw;
    const float fh = grid.fh;
    const float w = grid.width;
    const float hv = grid.visibleHeight;
    for (const float y : grid.rowLines)
        DrawFrame(renderer, kRowLine, 0, y, w, fh);
    // Column lines start at the scroll offset and span all rows, so they move with the content,
    // whereas the outer borders below use the visible height and stay in place.
    for (const float x : grid.columnLines)
        DrawFrame(renderer, kColumnLine, x, grid.scroll, fw, grid.fullHeight);
    for (const float y : grid.rowLines) {
        for (const float x : grid.columnLines)
            DrawFrame(renderer, kCrossing, x, y, fw, fh);
    }
    // Later pieces cover earlier ones: borders go over the ends of the lines, joins over the
    // borders, and corners last, over any join that has scrolled into them.
    DrawFrame(renderer, kTopBorder, 0, 0, w, fh);
    DrawFrame(renderer, kBottomBorder, 0, hv - fh, w, fh);
    DrawFrame(renderer, kLeftBorder, 0, 0, fw, hv);
    DrawFrame(renderer, kRightBorder, w - fw, 0, fw, hv);
    for (const float x : grid.columnLines) {
        DrawFrame(renderer, kTopJoin, x, 0, fw, fh);
        DrawFrame(renderer, kBottomJoin, x, hv - fh, fw, fh);
    }
    for (const float y : grid.rowLines) {
        DrawFrame(renderer, kLeftJoin, 0, y, fw, fh);
        DrawFrame(renderer, kRightJoin, w - fw, y, fw, fh);
    }
    DrawFrame(renderer, kTopLeft, 0, 0, fw, fh);
    DrawFrame(renderer, kTopRight, w - fw, 0, fw, fh);
    DrawFrame(renderer, kBottomRight, w - fw, hv - fh, fw, fh);
    DrawFrame(renderer, kBottomLeft, 0, hv - fh, fw, fh);
}

} // namespace zj::gui
