/*
 * Keeps the grid in the items' own positions: there is no separate scroll offset, so placing,
 * removing and scrolling all read and rewrite those positions. A pan goes through OnPan to the
 * drag methods, which scroll at once and measure a speed and a direction. After the release Update
 * spends that speed as a fling, also through ScrollBy, where the limits are applied. Drag and
 * fling share m_lastSampleTime, which marks the last moment whose movement is already accounted
 * for.
 */
#include "game/ui/TableExtWidget.h"

#include "engine/core/SettingsGroup.h"
#include "engine/core/TimeManager.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/res/KeyStringValue.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

int32_t Now() { return zj::core::GetTimeManager().GetTime(); }

// Milliseconds from one game time to a later one, without wrapping.
int64_t Elapsed(int32_t from, int32_t to) { return static_cast<int64_t>(to) - from; }

double Distance(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

} // namespace

CTableExtWidget::CTableExtWidget() : zj::gui::CWidget(zj::res::EmptyKey(), 0, 0) {}

void CTableExtWidget::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    zj::gui::CWidget::Load(node, templates);
    zj::gui::ReadAttributeInt(node, "rows", m_rows);
    // Kept apart from m_rows because SetRows may change that one later, while ScrollBy goes on
    // using the loaded count.
    m_visibleRows = m_rows;
    zj::gui::ReadAttributeInt(node, "columns", m_columns);
    bool on = false;
    // A missing attribute leaves the member as it was.
    if (zj::gui::ReadAttributeBool(node, "vertical_scroll", on))
        m_verticalScroll = on;
}

// Counts the cells up to the new one: a row wraps once it holds more than the columns, and
// once the rows are full the count stops, so later items continue to the right of the
// last row.
zj::misc::CVector2 CTableExtWidget::NextItemPosition() const
{
    if (m_items.empty())
        return {0, 0};
    const zj::gui::CWidgetPtr& last = m_items.back();
    const zj::misc::CVector2 at = last->GetPosition(false);
    // A single-cell table stacks its items: each new one gets the position of the last.
    if (m_rows <= 1 && m_columns <= 1)
        return at;
    int64_t n = 0;
    int64_t r = 1;
    // Runs once more than there are items, so n ends as the column of the new item. With 2
    // columns, one item gives n = 2, to the right of it; two items give n = 3, past the last
    // column, so a new row; three give n = 2 again.
    for (size_t step = 0; step <= m_items.size(); ++step) {
        if (n > m_columns) {
            ++r;
            n = 1;
            if (r > m_rows)
                break;
        }
        ++n;
    }
    const zj::misc::CVector2 size = last->GetSize();
    if (n > m_columns)
        return {0, at.y + size.y};
    // Measured from the last item's current position, so the new item joins the grid correctly
    // even after scrolling.
    return {at.x + size.x, at.y};
}

void CTableExtWidget::AddItem(const zj::gui::CWidgetPtr& item)
{
    if (!item)
        return;
    // Worked out before the item is stored, because the calculation starts from the last stored
    // item.
    const zj::misc::CVector2 at = NextItemPosition();
    item->SetPositionXY(at.x, at.y);
    m_items.push_back(item);
    AddChild(item);
    // The newest item's size stands for every cell: 3 columns and 2 rows of 50 by 40 give 150 by
    // 80. A scrolling table keeps its own size, which is the view the items move through.
    if (!m_verticalScroll) {
        const zj::misc::CVector2 size = m_items.back()->GetSize();
        SetSize(static_cast<float>(m_columns) * size.x, static_cast<float>(m_rows) * size.y);
    }
}

void CTableExtWidget::RemoveItem(const zj::gui::CWidgetPtr& item)
{
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    if (found == m_items.end())
        return;
    m_items.erase(found);
    RemoveChild(item);
    if (!m_verticalScroll)
        return;
    const float removedY = item->GetPosition(false).y;
    for (const zj::gui::CWidgetPtr& other : m_items) {
        const zj::misc::CVector2 at = other->GetPosition(false);
        // Each item below moves up by its own height. In one column of height 40, removing the
        // item at 40 brings the one at 80 to 40.
        if (at.y > removedY)
            other->SetPositionXY(at.x, at.y - other->GetSize().y);
    }
}

void CTableExtWidget::ScrollBy(float /*dx*/, float dy)
{
    // Fewer items than visible rows need no scrolling. The max keeps a negative row count from
    // turning into a huge unsigned number.
    if (m_items.empty() || m_items.size() < static_cast<size_t>(std::max(m_visibleRows, 0)))
        return;
    const zj::gui::CWidgetPtr& first = m_items.front();
    const zj::gui::CWidgetPtr& last = m_items.back();
    // Limits dy at both ends. In a table 100 high with four items of 40, the first at 0 and the
    // last at 120, the bounds are 0 and 100 - 40 - 120 = -60, so a dy of -80 becomes -60.
    dy = std::min(dy, -first->GetPosition(false).y);
    dy = std::max(dy, GetSize().y - last->GetSize().y - last->GetPosition(false).y);
    // A NaN passes through both limits unchanged, and once added to the positions it could not be
    // scrolled away again.
    if (dy == 0 || !std::isfinite(dy))
        return;
    for (const zj::gui::CWidgetPtr& item : m_items) {
        const zj::misc::CVector2 at = item->GetPosition(false);
        item->SetPositionXY(at.x, at.y + dy);
    }
}

bool CTableExtWidget::OnPan(const platform::POINT& point, float velocity, int32_t state, int pass)
{
    if (pass != 0)
        return zj::gui::CWidget::OnPan(point, velocity, state, pass);
    // The children get the pan first; the table drags only when none of them takes it.
    if (zj::gui::CWidget::OnPan(point, velocity, state, pass))
        return true;
    if (!m_verticalScroll)
        return false;
    const CIntPoint at{static_cast<int32_t>(point.x), static_cast<int32_t>(point.y)};
    switch (state) {
    case 1: return BeginDrag(at, Now());
    case 2: return MoveDrag(at, Now());
    case 3: return EndDrag(Now());
    default: return false;
    }
}

// A running fling goes on: only a drag that starts moving takes over.
bool CTableExtWidget::BeginDrag(const CIntPoint& point, int32_t time)
{
    m_dragging = true;
    m_dragStarted = false;
    m_lastDragPoint = m_lastSamplePoint = point;
    m_lastSampleTime = time;
    return true;
}

bool CTableExtWidget::MoveDrag(const CIntPoint& point, int32_t time)
{
    if (!m_dragging)
        return false;
    const double fromLastX = static_cast<double>(point.x) - m_lastDragPoint.x;
    const double fromLastY = static_cast<double>(point.y) - m_lastDragPoint.y;
    // Until the threshold is passed m_lastDragPoint stays at the start, so the first scroll
    // catches up: from y 100, a move to 108 does nothing and a move to 112 scrolls by the full 12.
    if (!m_dragStarted) {
        if (Distance(fromLastX, fromLastY) <= kDragStartDistance)
            return true;
        m_dragStarted = true;
    }
    ScrollBy(static_cast<float>(fromLastX), static_cast<float>(fromLastY));
    m_lastDragPoint = point;
    // Two moves in the same millisecond would divide by zero. The sample point stays put then, so
    // that distance counts in the next sample.
    if (Elapsed(m_lastSampleTime, time) > 0) {
        const double sampleX = static_cast<double>(point.x) - m_lastSamplePoint.x;
        const double sampleY = static_cast<double>(point.y) - m_lastSamplePoint.y;
        const double d = Distance(sampleX, sampleY);
        // In pixels per second: 30 pixels in 20 ms give 1500.
        m_speed = static_cast<float>(d / (static_cast<double>(Elapsed(m_lastSampleTime, time)) / 1000));
        // Without movement the speed becomes 0 and the old direction stays, which avoids dividing
        // by zero.
        if (d > 0) {
            m_directionX = static_cast<float>(sampleX / d);
            m_directionY = static_cast<float>(sampleY / d);
        }
        m_lastSamplePoint = point;
        m_lastSampleTime = time;
    }
    return true;
}

// The fling steps from the release: a finger that rested before lifting has no movement
// to make up for.
bool CTableExtWidget::EndDrag(int32_t time)
{
    m_dragStarted = false;
    m_dragging = false;
    m_lastSampleTime = time;
    return true;
}

void CTableExtWidget::Update()
{
    // The items are children: the engine's tree update has already run theirs.
    if (!m_verticalScroll || m_speed <= 0 || m_dragStarted)
        return;
    const int32_t now = Now();
    const int64_t elapsed = Elapsed(m_lastSampleTime, now);
    if (elapsed <= 0)
        return;
    const float seconds = static_cast<float>(elapsed) / 1000;
    // Returns without touching m_lastSampleTime, so short frames add up: at 16 ms a frame the
    // first waits and the second steps with 32 ms.
    if (seconds <= kFlingStepSeconds)
        return;
    m_lastSampleTime = now;
    // The step uses the speed from before the slowdown: 1500 over 0.032 s moves 48 pixels, and the
    // speed drops by 6.4 to 1493.6.
    const float speed = m_speed;
    m_speed = std::max(0.0f, m_speed - kFlingDeceleration * seconds);
    ScrollBy(m_directionX * seconds * speed, m_directionY * seconds * speed);
}

void CTableExtWidget::Render(zj::graphics::CRenderer& renderer)
{
    if (!m_verticalScroll) {
        zj::gui::CWidget::Render(renderer);
        return;
    }
    const zj::misc::CVector2 size = GetSize();
    const zj::misc::CVector2 corners[4] = {{0, 0}, {size.x, 0}, {size.x, size.y}, {0, size.y}};
    // The clip is set between push and pop, so it cuts off items scrolled outside the table
    // without affecting what is drawn after it.
    renderer.PushState();
    renderer.ClipToRect(corners);
    zj::gui::CWidget::Render(renderer);
    renderer.PopState();
}

} // namespace game
