/*
 * Turns touch pans into a vertical offset and places list rows from it. Each table hands its pans
 * and its per-frame update to a shared drag object, which changes the table's offset by reference
 * and then calls back into that table's scroll update. The offset runs from 0 at the top of the
 * list down to a negative minimum at its end. The infinite table adds to it the content position
 * of its first cell, and moves cells from one end of its list to the other when they leave the
 * view. A pool has to be set before the item count, because the row height measured on a pool cell
 * decides how many cells are made.
 */
#include "game/ui/TableInfiniteWidget.h"

#include "engine/core/SettingsGroup.h"
#include "engine/core/TimeManager.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/ClippedWidget.h"

#include <algorithm>
#include <cmath>

namespace game::ui {

namespace {

// The pan states that Drag tells apart; it reports a pan with another state as not consumed.
constexpr int32_t kPanBegin = 1;
constexpr int32_t kPanMove = 2;
constexpr int32_t kPanEnd = 3;
// A press moves this far (Euclidean) before it counts as a drag.
constexpr float kDeadZone = 10;
// In pixels per second. At the deceleration below, a fling at this speed lasts about 10 seconds
// and covers about 10000 pixels.
constexpr float kMaxSpeed = 2000;
constexpr float kDeceleration = 200;
// In seconds, compared with the time since the last sample or step.
constexpr float kMinFlingStep = 0.02f;

// A container the size of the table, clipped to it, made the table's child with its box
// in the table's.
zj::misc::CRefPtr<CWidget> MakeContainer(CWidget& table)
{
    zj::misc::CRefPtr<CClippedWidget> container(new CClippedWidget);
    const zj::core::CSettingsGroup node(zj::res::MakeKey("widget"));
    container->Load(node, zj::core::CSettingsGroup::GetEmptyGroup());
    const zj::misc::CVector2 size = table.GetSize();
    container->SetSize(size.x, size.y);
    const zj::misc::CVector2 quad[4] = {{0, 0}, {size.x, 0}, {size.x, size.y}, {0, size.y}};
    // The corners run round the rectangle from the origin, in the container's own coordinates, so
    // they must use the same size as SetSize above.
    container->SetClipQuad(quad);
    table.AddChild(container);
    if (const auto box = table.GetLayoutBox(); box && container->GetLayoutBox())
        box->AddChildBox(container->GetLayoutBox());
    return container;
}

// Makes the widget the container's child, positioned by hand. Its box joins the container's
// only when it became a child now: a recycled cell still is one, and a second entry would
// outlive the cell's purge.
void Adopt(CWidget& container, const zj::gui::CWidgetPtr& widget)
{
    const auto box = widget->GetLayoutBox();
    if (box)
        box->SetAbsolutePosition(true);
    // Looked up before AddChild, since afterwards the widget would be found in either case and its
    // box would never be added.
    const auto& children = container.GetChildIterator();
    const bool wasChild = std::find(children.begin(), children.end(), widget) != children.end();
    container.AddChild(widget);
    if (!wasChild && box && container.GetLayoutBox())
        container.GetLayoutBox()->AddChildBox(box);
}

float Distance(const platform::POINT& a, const platform::POINT& b)
{
    const float dx = static_cast<float>(a.x) - static_cast<float>(b.x);
    const float dy = static_cast<float>(a.y) - static_cast<float>(b.y);
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// ---- the shared drag and fling ----

int32_t CTableDrag::Now() { return zj::core::GetTimeManager().GetTime(); }

// The calls name CWidget explicitly to get past virtual dispatch: the table's own OnPan leads
// here, so a virtual call would recurse without end.
bool CTableDrag::OnPan(
    CWidget& table, bool scrollable, const CPan& pan, float& offset, const CScrollUpdate& scroll)
{
    // The second pass is the game widget's walk alone; in the first the children come first.
    if (pan.pass != 0)
        return table.CWidget::OnPan(pan.point, pan.velocity, pan.state, pan.pass);
    // A pan taken by a child never reaches Drag, so it changes neither the offset nor the drag
    // state.
    if (table.CWidget::OnPan(pan.point, pan.velocity, pan.state, pan.pass) || !scrollable)
        return true;
    return Drag(pan.point, pan.state, offset, scroll);
}

// Runs one gesture through press, moves and release. The offset belongs to the table, so it has to
// be changed before scroll() is called, which clamps it and places the rows from it.
bool CTableDrag::Drag(const platform::POINT& point, int32_t state, float& offset, const CScrollUpdate& scroll)
{
    const int32_t now = Now();
    switch (state) {
    case kPanBegin:
        // A press stops a fling that is still running. A tap therefore ends with speed 0 and
        // starts no new one.
        if (m_speed > 0 && !m_started)
            m_speed = 0;
        m_dragging = true;
        m_started = false;
        m_lastPoint = m_samplePoint = point;
        m_sampleTime = now;
        return true;
    case kPanMove:
        if (!m_dragging)
            return false;
        // Until the drag starts, m_lastPoint stays at the press, so the dead zone is measured from
        // there and not from move to move. The first real step then includes the whole distance: a
        // press at y 300 ignores a move to 306, and a move to 312 shifts the offset by 12.
        if (!m_started) {
            if (Distance(point, m_lastPoint) <= kDeadZone)
                return true;
            m_started = true;
        }
        // Only the vertical part scrolls, though a sideways move can also end the dead zone.
        offset += static_cast<float>(point.y - m_lastPoint.y);
        scroll();
        m_lastPoint = point;
        Sample(point, now);
        return true;
    case kPanEnd:
        // The fling starts at the release: a finger that rested before lifting must not
        // have the rest counted as one long first step.
        if (m_dragging)
            m_sampleTime = now;
        m_started = false;
        m_dragging = false;
        return true;
    default:
        return false;
    }
}

// Measures speed and direction between two samples. 30 pixels in 10 ms would be 3000 pixels per
// second and is held at 2000.
void CTableDrag::Sample(const platform::POINT& point, int32_t now)
{
    // Moves within the same millisecond are left for the next sample, which still measures from
    // the old point. This also keeps the division below from having a zero time.
    if (m_sampleTime >= now)
        return;
    const float distance = Distance(point, m_samplePoint);
    const float seconds = static_cast<float>(now - m_sampleTime) / 1000.0f;
    m_speed = std::min(distance / seconds, kMaxSpeed);
    // Without movement the speed becomes 0 and the old direction stays, as a zero length cannot be
    // made into a unit vector.
    if (distance > 0) {
        m_directionX = static_cast<float>(point.x - m_samplePoint.x) / distance;
        m_directionY = static_cast<float>(point.y - m_samplePoint.y) / distance;
    }
    m_samplePoint = point;
    m_sampleTime = now;
}

void CTableDrag::Fling(float& offset, const CScrollUpdate& scroll)
{
    const int32_t now = Now();
    // While a drag is under way the finger alone moves the list, even though m_speed is already
    // being measured.
    if (!(m_speed > 0) || m_started || now <= m_sampleTime)
        return;
    const float delta = static_cast<float>(now - m_sampleTime) / 1000.0f;
    // Returns without touching m_sampleTime, so short frames add up: with 16 ms frames the first
    // does nothing and the second makes a step of 32 ms.
    if (delta <= kMinFlingStep)
        return;
    m_sampleTime = now;
    // Uses the speed from before the slowdown. At 1000 pixels per second straight down, a step of
    // 50 ms adds 50 pixels and leaves a speed of 990. At an end of the list the table clamps the
    // offset while the speed runs out.
    offset += m_directionY * delta * m_speed;
    m_speed = std::max(m_speed - kDeceleration * delta, 0.0f);
    scroll();
}

// ---- the infinite table ----

CTableInfiniteWidget::CTableInfiniteWidget() : CWidget(zj::res::EmptyKey(), 0, 0) {}

CTableInfiniteWidget::~CTableInfiniteWidget() = default;

void CTableInfiniteWidget::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    CWidget::Load(node, templates);
    zj::gui::ReadAttributeFloat(node, "overlap", m_overlap);
}

bool CTableInfiniteWidget::OnPan(const platform::POINT& point, float velocity, int32_t state, int pass)
{
    return m_drag.OnPan(*this, m_scrollable, {point, velocity, state, pass}, m_offset, [this] { UpdateScroll(); });
}

void CTableInfiniteWidget::Update()
{
    CWidget::Update();
    m_drag.Fling(m_offset, [this] { UpdateScroll(); });
}

void CTableInfiniteWidget::SetMultiTypePool(CItemFunction itemFunction, CTypeFunction typeFunction, CFillFunction fill)
{
    SetPool(std::make_unique<CMultiTypeWidgetsPool>(std::move(itemFunction), std::move(typeFunction)), std::move(fill));
}

void CTableInfiniteWidget::SetSingleTypePool(CCellFunction cellFunction, CFillFunction fill)
{
    SetPool(std::make_unique<CSingleTypeWidgetsPool>(std::move(cellFunction)), std::move(fill));
}

// Both members are set before the container is built, because measuring the row height already
// takes a cell from the new pool.
void CTableInfiniteWidget::SetPool(std::unique_ptr<CWidgetsPool> pool, CFillFunction fill)
{
    m_fill = std::move(fill);
    m_pool = std::move(pool);
    BuildContainer();
}

// The previous container only loses this reference; it is not taken out of the table's children
// here.
void CTableInfiniteWidget::BuildContainer()
{
    m_container = MakeContainer(*this);
    m_offset = 0;
    MeasureRowHeight();
    if (GetSize().y > 0)
        UpdateLayout(true);
}

// The height of the cell made for item 0, given back unfilled.
void CTableInfiniteWidget::MeasureRowHeight()
{
    // Stays 0 when the pool gives no cell, and SetItemCount then makes no rows.
    m_rowHeight = 0;
    const zj::gui::CWidgetPtr cell = GetCell(0, true);
    if (!cell)
        return;
    cell->SetPosition({0, 0});
    m_rowHeight = cell->GetSize().y;
    ReleaseCell(cell);
}

// Rebuilds the visible rows for a new count. The limits come first, then the offset, and the cells
// last, since FillCells picks its first row from the clamped offset.
void CTableInfiniteWidget::SetItemCount(int count, int focusIndex, bool focus)
{
    if (m_pool) {
        while (!m_cells.empty())
            ReleaseCell(m_cells.front());
    }
    m_itemCount = std::max(count, 0);
    const float height = GetSize().y;
    // Without a measurable row there is nothing to show or scroll.
    const bool rows = m_rowHeight > 0;
    m_contentHeight = rows ? static_cast<float>(m_itemCount) * m_rowHeight : 0;
    m_scrollable = rows && height < m_contentHeight;
    // Limited in double before the conversion: a tiny row height must not overflow it.
    const double fit = rows ? std::ceil(static_cast<double>(height) / m_rowHeight) + 1 : 0;
    // One cell more than fits covers the row cut at both edges. A height of 500 with rows of 120
    // gives ceil(4.17) + 1 = 6 cells, or fewer when there are fewer items.
    m_cellCountLimit = static_cast<int>(std::clamp(fit, 0.0, static_cast<double>(m_itemCount)));
    if (!m_scrollable)
        m_offset = 0;
    m_firstOffset = 0;
    // Content shorter than the table gives 0 and not a positive offset, so ClampOffset keeps it at
    // the top.
    m_minimumOffset = std::min(height - m_contentHeight, 0.0f);
    StopFling();
    if (m_scrollable && focusIndex > 0 && focus) {
        if (focusIndex == m_itemCount - 1)
            m_offset = m_minimumOffset;
        else
            m_offset = -(static_cast<float>(focusIndex) * m_rowHeight + m_rowHeight / 2 - height / 2);
    }
    ClampOffset();
    m_firstOffset = rows ? std::floor(-m_offset / m_rowHeight) * m_rowHeight : 0;
    FillCells();
    UpdateScroll();
}

void CTableInfiniteWidget::FillCells()
{
    int first = m_rowHeight > 0 ? static_cast<int>(std::floor(-m_offset / m_rowHeight)) : 0;
    // Near the end the block of cells is moved back so that it ends at the last item. With 20
    // items, 6 cells and an offset of -1900 the first visible row is 15, but the cells start at
    // 14.
    if (m_cellCountLimit < m_itemCount)
        first = std::min(first, m_itemCount - m_cellCountLimit);
    first = std::max(first, 0);
    m_firstOffset = static_cast<float>(first) * m_rowHeight;
    while (!m_cells.empty())
        ReleaseCell(m_cells.front());
    for (int i = 0; i < m_cellCountLimit; ++i) {
        // A cell the pool does not give is neither filled nor placed.
        if (const zj::gui::CWidgetPtr cell = GetCell(first + i, true))
            FillCell(cell, first + i);
    }
    LayoutCells();
}

void CTableInfiniteWidget::StopFling() { m_drag.Stop(); }

// Keeps m_cells in row order: the caller picks the end that matches the index, and LayoutCells
// relies on that order alone.
zj::gui::CWidgetPtr CTableInfiniteWidget::GetCell(int index, bool atBack)
{
    if (!m_pool || !m_container)
        return nullptr;
    zj::gui::CWidgetPtr cell = m_pool->Acquire(index);
    if (!cell)
        return nullptr;
    if (const auto box = cell->GetLayoutBox())
        box->SetAbsolutePosition(true);
    // Shown, enabled and no longer marked for removal, whatever it was when given back.
    cell->SetFlags(0);
    if (atBack)
        m_cells.push_back(cell);
    else
        m_cells.push_front(cell);
    Adopt(*m_container, cell);
    return cell;
}

void CTableInfiniteWidget::ReleaseCell(const zj::gui::CWidgetPtr& cell)
{
    // The list may hold the only other reference to the cell.
    const zj::gui::CWidgetPtr held = cell;
    if (m_pool)
        m_pool->Release(held);
    if (m_container)
        m_container->RemoveChild(held);
    const auto found = std::find(m_cells.begin(), m_cells.end(), held);
    if (found != m_cells.end())
        m_cells.erase(found);
}

void CTableInfiniteWidget::UpdateScroll()
{
    if (!m_scrollable)
        return;
    ClampOffset();
    const int cells = static_cast<int>(m_cells.size());
    const int first = FirstIndex();
    // Where the first cell's upper edge lies in the table.
    const float top = m_offset + m_firstOffset;
    const float height = GetSize().y;
    // True when the last cell ends above the table's lower edge. With 6 cells of 120 in a table of
    // 500 the limit is -220. At a top of -250 two rows have left completely, so two cells move
    // down and the top becomes -10.
    if (cells > 0 && top < -(static_cast<float>(cells) * m_rowHeight - height)) {
        // Never past the last item, whatever the cell count.
        const int rest = std::max(m_itemCount - cells - first, 0);
        const int count = std::min(static_cast<int>(std::floor(-top / m_rowHeight)), rest);
        RecycleDown(count, first);
    } else if (cells > 0 && top > 0) {
        // Rounded up so that a partly open gap also gets a cell: a top of 140 with rows of 120
        // needs 2. The limit of first keeps indexes from going below 0.
        const int count = std::min(static_cast<int>(std::ceil(top / m_rowHeight)), first);
        RecycleUp(count, first);
    }
    LayoutCells();
}

// The front cells go to the rows after the last one.
void CTableInfiniteWidget::RecycleDown(int count, int first)
{
    if (count <= 0)
        return;
    const int next = first + static_cast<int>(m_cells.size());
    m_firstOffset += static_cast<float>(count) * m_rowHeight;
    for (int i = 0; i < count && !m_cells.empty(); ++i) {
        // Released before the next one is requested, so the pool can hand the same cell out again.
        ReleaseCell(m_cells.front());
        if (const zj::gui::CWidgetPtr cell = GetCell(next + i, true))
            FillCell(cell, next + i);
    }
}

// The back cells go to the rows before the first one.
void CTableInfiniteWidget::RecycleUp(int count, int first)
{
    if (count <= 0)
        return;
    m_firstOffset -= static_cast<float>(count) * m_rowHeight;
    for (int i = 1; i <= count && !m_cells.empty(); ++i) {
        ReleaseCell(m_cells.back());
        if (const zj::gui::CWidgetPtr cell = GetCell(first - i, false))
            FillCell(cell, first - i);
    }
}

int CTableInfiniteWidget::FirstIndex() const
{
    // Rounded because the float quotient can land just below the whole number, where a plain
    // conversion would give the row before.
    return m_rowHeight > 0 ? static_cast<int>(std::lround(m_firstOffset / m_rowHeight)) : 0;
}

void CTableInfiniteWidget::ClampOffset()
{
    if (m_offset < m_minimumOffset)
        m_offset = m_minimumOffset;
    if (m_offset > 0)
        m_offset = 0;
}

void CTableInfiniteWidget::FillCell(const zj::gui::CWidgetPtr& cell, int index)
{
    if (m_fill && cell)
        m_fill(cell, index);
}

void CTableInfiniteWidget::LayoutCells()
{
    float y = m_firstOffset + m_offset;
    for (const zj::gui::CWidgetPtr& cell : m_cells) {
        cell->SetPosition({0, y});
        y += m_rowHeight;
    }
}

void CTableInfiniteWidget::ClearWidgetItemList() { m_cells.clear(); }

// ---- the extended table ----

CTableInfiniteWidgetEx::CTableInfiniteWidgetEx() : CWidget(zj::res::EmptyKey(), 0, 0) {}

CTableInfiniteWidgetEx::~CTableInfiniteWidgetEx() = default;

void CTableInfiniteWidgetEx::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    CWidget::Load(node, templates);
    zj::gui::ReadAttributeFloat(node, "overlap", m_overlap);
}

bool CTableInfiniteWidgetEx::OnPan(const platform::POINT& point, float velocity, int32_t state, int pass)
{
    return m_drag.OnPan(*this, m_scrollable, {point, velocity, state, pass}, m_offset, [this] { UpdateScroll(); });
}

void CTableInfiniteWidgetEx::Update()
{
    CWidget::Update();
    m_drag.Fling(m_offset, [this] { UpdateScroll(); });
}

// Unlike the infinite table, this calls the function for every index at once and keeps all the
// widgets.
void CTableInfiniteWidgetEx::Setup(int count, CItemFunction itemFunction)
{
    const int items = std::max(count, 0);
    m_items.clear();
    m_itemHeights.assign(static_cast<size_t>(items), 0.0f);
    m_itemFunction = std::move(itemFunction);
    m_container = MakeContainer(*this);
    m_offset = 0;

    float y = 0;
    for (int i = 0; i < items; ++i) {
        zj::gui::CWidgetPtr item = m_itemFunction ? m_itemFunction(i) : nullptr;
        // A missing item takes no space and no place in m_items, but keeps its 0 in m_itemHeights.
        // With 3 items and the second missing, m_items has 2 entries and m_itemHeights 3, so one
        // index does not fit both.
        if (!item)
            continue;
        m_items.push_back(item);
        Adopt(*m_container, item);
        item->SetPosition({0, y});
        m_itemHeights[static_cast<size_t>(i)] = item->GetSize().y;
        y += m_itemHeights[static_cast<size_t>(i)];
    }

    const float height = GetSize().y;
    m_scrollable = y > height;
    m_offset = 0;
    m_drag.Stop();
    m_minimumOffset = height - y;
    // Clears just these two bits and keeps the item's other flags.
    for (const zj::gui::CWidgetPtr& item : m_items)
        item->SetFlags(item->GetFlags() & ~(kHidden | kDisabled));
    UpdateLayout(true);
}

void CTableInfiniteWidgetEx::UpdateScroll()
{
    if (!m_scrollable)
        return;
    // std::clamp needs its lower bound to be no greater than the upper. That holds because a
    // scrollable table has content higher than itself, which makes the minimum negative.
    m_offset = std::clamp(m_offset, m_minimumOffset, 0.0f);
    float y = m_offset;
    for (const zj::gui::CWidgetPtr& item : m_items) {
        item->SetPosition({0, y});
        y += item->GetSize().y;
    }
}

} // namespace game::ui
