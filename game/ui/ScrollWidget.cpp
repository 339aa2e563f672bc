/*
 * Scrolls tall content by moving the whole widget behind a fixed viewport. Load records the
 * viewport in the parent's coordinates; from then on the distance between the widget's y and the
 * viewport's top tells which part is visible, for drawing as well as for input. Gestures go to the
 * drag handler, which comes back through MoveTo and GetPosition, and MoveTo holds the content to
 * its limits. Update has to run each frame for the glide and the actions to advance.
 */
#include "game/ui/ScrollWidget.h"

#include "engine/graphics/Renderer.h"
#include "engine/res/KeyStringValue.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

// Cut toward zero and held to the coordinate range.
int32_t ToCoordinate(float value)
{
    // Clamping leaves a NaN as it is, and converting one to an integer is undefined.
    if (std::isnan(value))
        return 0;
    const double cut = std::trunc(static_cast<double>(value));
    // The limits are compared as doubles because a float cannot hold INT32_MAX exactly and would
    // round it up past the range. So -2.7 gives -2, and 3e9 gives 2147483647.
    return static_cast<int32_t>(std::clamp(cut, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

} // namespace

CScrollWidget::CScrollWidget()
    : zj::gui::CWidget(zj::res::EmptyKey(), 0, 0)
    , m_dragHandler(this, kFriction)
{
}

// The handler is built anew on this object: a copied one would go on moving the source widget.
CScrollWidget::CScrollWidget(const CScrollWidget& source)
    : zj::gui::CWidget(source)
    , CDragHandler::CDraggable()
    , m_dragHandler(this, kFriction)
    , m_viewportX(source.m_viewportX)
    , m_viewportTop(source.m_viewportTop)
    , m_viewportHeight(source.m_viewportHeight)
{
}

void CScrollWidget::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    zj::gui::CWidget::Load(node, templates);
    // Read after the base Load, which sets the position and size from the node. The width is not
    // stored: later checks take the widget's current one.
    const zj::misc::CVector2 position = GetPosition(false);
    m_viewportX = position.x;
    m_viewportTop = position.y;
    m_viewportHeight = GetSize().y;
}

zj::graphics::CRectF CScrollWidget::GetVisibleRect() const
{
    // With the viewport's top at 100 and the widget dragged up to y 40, the visible part starts at
    // 60 in the widget's own coordinates.
    return {0, m_viewportTop - GetPosition(false).y, GetSize().x, m_viewportHeight};
}

void CScrollWidget::Render(zj::graphics::CRenderer& renderer)
{
    const zj::graphics::CRectF visible = GetVisibleRect();
    const float right = visible.x + visible.width;
    const float bottom = visible.y + visible.height;
    const zj::misc::CVector2 corners[4] = {{visible.x, visible.y}, {right, visible.y}, {right, bottom},
        {visible.x, bottom}};
    // The clip lasts only until PopState, so widgets drawn afterwards are not cut by this
    // viewport.
    renderer.PushState();
    renderer.ClipToRect(corners);
    zj::gui::CWidget::Render(renderer);
    renderer.PopState();
}

void CScrollWidget::Update()
{
    // The glide moves first, so an action that sets the position has the last word in the frame.
    m_dragHandler.Update();
    m_actions.Update();
}

bool CScrollWidget::IsVisiblePoint(const platform::POINT& point) const
{
    // Turns the local y into a distance from the viewport's top: local 70 in a widget at y 40 with
    // the top at 100 gives 10, which is inside.
    const float offset = static_cast<float>(point.y) + GetPosition(false).y - m_viewportTop;
    return static_cast<float>(point.x) <= GetSize().x && offset >= 0 && offset <= m_viewportHeight;
}

bool CScrollWidget::OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    // A press on a scrolled-out part ends here and does not reach the children lying there.
    return IsVisiblePoint(point) && zj::gui::CWidget::OnMouseDown(point, button, modifiers, pass);
}

bool CScrollWidget::OnDoubleClick(const platform::POINT& point, uint32_t modifiers, int pass)
{
    return IsVisiblePoint(point) && zj::gui::CWidget::OnDoubleClick(point, modifiers, pass);
}

bool CScrollWidget::OnTap(const platform::POINT& point, int pass)
{
    return IsVisiblePoint(point) && zj::gui::CWidget::OnTap(point, pass);
}

bool CScrollWidget::IsInViewport(const platform::POINT& point) const
{
    const float x = static_cast<float>(point.x);
    const float y = static_cast<float>(point.y);
    return m_viewportX <= x && x <= m_viewportX + GetSize().x && m_viewportTop <= y &&
        y <= m_viewportTop + m_viewportHeight;
}

void CScrollWidget::OnDrag(const platform::POINT& point, int32_t state)
{
    if (GetFlags() & kHidden)
        return;
    const CDragHandler::CPoint at{point.x, point.y};
    switch (state) {
    case kDragBegin:
        if (IsInViewport(point))
            m_dragHandler.BeginDrag(at);
        break;
    // Move and end are passed on wherever the point is, so a drag begun inside goes on beyond the
    // viewport's edge.
    case kDragMove: m_dragHandler.Drag(at); break;
    case kDragEnd: m_dragHandler.EndDrag(at); break;
    default: break;
    }
}

void CScrollWidget::MoveTo(const CDragHandler::CPoint& point)
{
    const float height = GetSize().y;
    if (height < m_viewportHeight)
        return;
    const zj::misc::CVector2 current = GetPosition(false);
    const float wanted = static_cast<float>(point.y);
    // Moving down stops at the viewport's top, moving up where the bottoms meet. With top 100,
    // viewport height 300 and content height 500, y stays between -100 and 100.
    const float y = wanted > current.y ? std::min(wanted, m_viewportTop)
                                       : std::max(wanted, m_viewportTop + m_viewportHeight - height);
    SetPositionXY(current.x, y);
}

CDragHandler::CPoint CScrollWidget::GetPosition()
{
    const zj::misc::CVector2 position = GetPosition(false);
    return {ToCoordinate(position.x), ToCoordinate(position.y)};
}

void CScrollWidget::ArrangeChildren(int32_t perRow)
{
    SetPositionXY(m_viewportX, m_viewportTop);
    // The engine keeps children front to back; rows follow the drawing order, which is the
    // order of adding among children of one layer (the layout's order).
    const CChildList children(GetChildIterator().rbegin(), GetChildIterator().rend());
    float x = 0;
    float y = 0;
    int32_t inRow = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        zj::gui::CWidget& child = *children[i];
        child.SetPositionXY(x, y);
        const zj::misc::CVector2 size = child.GetSize();
        ++inRow;
        // The last child closes its row even when it is not full, so its height still counts:
        // seven children at three per row make rows of 3, 3 and 1.
        if ((perRow > 0 && inRow == perRow) || i + 1 == children.size()) {
            x = 0;
            // The step down is the height of the row's last child; taller children earlier in the
            // row do not widen it.
            y += size.y;
            inRow = 0;
        } else {
            x += size.x;
        }
    }
    // Without children y is still 0 and the content collapses to no height.
    SetHeightKeepingChildren(y);
}

// A layout box would arrange and stretch the children it loaded on a resize, undoing the
// rows just placed; the rows are this widget's own arrangement, so the box sits it out.
void CScrollWidget::SetHeightKeepingChildren(float height)
{
    // This local reference keeps the box alive while the widget is without it.
    const CLayoutBoxPtr box = GetLayoutBox();
    SetLayoutBox(nullptr);
    SetSize(GetSize().x, height);
    SetLayoutBox(box);
}

} // namespace game
