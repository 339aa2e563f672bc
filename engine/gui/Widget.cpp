/*
 * Adds layers, event masks and anchoring to the base widget. Calls that a widget does not settle
 * itself climb the parent chain: positions are summed on the way, while focus requests and named
 * events are passed on until a parent handles them or the chain ends. Masks are gathered the other
 * way, from the children up. When a parent changes size, the anchor flags decide how position and
 * size follow.
 */
#include "engine/gui/Widget.h"

#include "engine/gui/WidgetAttributes.h"

namespace zj::gui {

CWidget::CWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : CBaseWidget(name), m_layer(layer), m_eventMask(eventMask)
{
}

// The focus mark is not copied, so a clone starts unfocused.
CWidget::CWidget(const CWidget& source)
    : CBaseWidget(source), m_layer(source.m_layer), m_eventMask(source.m_eventMask), m_anchorFlags(source.m_anchorFlags)
{
}

CVector2 CWidget::GetScreenPosition(bool toScreen)
{
    const CVector2 own = GetPosition(false);
    if (!GetParent())
        return own;
    const CVector2 parent = GetParent()->GetScreenPosition(toScreen);
    return {parent.x + own.x, parent.y + own.y};
}

void CWidget::SetFocusedWidget(CBaseWidget* widget)
{
    if (CBaseWidget* parent = GetParent())
        parent->SetFocusedWidget(widget);
}

void CWidget::OnEvent(const char* name, CBaseWidget* sender)
{
    if (CBaseWidget* parent = GetParent())
        parent->OnEvent(name, sender);
}

void CWidget::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    CBaseWidget::Load(node, templates);
    int32_t layer = m_layer;
    // m_layer is the starting value, so a missing, invalid or unchanged attribute does not notify
    // the parent.
    if (ReadAttributeInt(node, "layer", layer) && layer != m_layer)
        SetLayer(layer);
}

void CWidget::SetLayer(int32_t layer)
{
    // Stored before the parent is told, so the parent reads the new layer from GetLayer.
    m_layer = layer;
    if (CBaseWidget* parent = GetParent())
        parent->OnChildLayerChanged(this);
}

uint32_t CWidget::GetEventMask() const
{
    uint32_t mask = m_eventMask;
    for (const CWidgetPtr& child : GetChildIterator())
        mask |= child->GetEventMask();
    return mask;
}

namespace {

// One axis: near and far are the edge flags, pos and len the widget's, old and now the
// parent's lengths before and after.
void FollowParent(bool nearEdge, bool farEdge, float& pos, float& len, float oldLength, float newLength)
{
    // The distance to the far edge before the resize. Take pos 10, len 50 and a parent going from
    // 100 to 200, a margin of 40: both edges give len 150, the far edge alone gives pos 110,
    // neither gives pos 20 and len 100, and the near edge alone changes nothing.
    const float margin = oldLength - (pos + len);
    if (nearEdge && farEdge) {
        len = newLength - margin - pos;
    } else if (farEdge) {
        pos = newLength - margin - len;
    } else if (!nearEdge && oldLength > 0) {
        // A parent that had no size yet gives no proportion to keep.
        const float scale = newLength / oldLength;
        pos *= scale;
        len *= scale;
    }
}

} // namespace

// Expects the parent to have its new size already, since that is read from the parent; the old
// lengths can come just from the caller.
void CWidget::OnParentResized(float oldWidth, float oldHeight)
{
    CBaseWidget* parent = GetParent();
    if (!parent)
        return;
    const CVector2 parentSize = parent->GetSize();
    const CVector2 position = GetPosition(false);
    const CVector2 size = GetSize();
    CVector2 newPosition = position;
    CVector2 newSize = size;
    FollowParent(m_anchorFlags & kAnchorLeft, m_anchorFlags & kAnchorRight, newPosition.x, newSize.x, oldWidth,
        parentSize.x);
    FollowParent(m_anchorFlags & kAnchorTop, m_anchorFlags & kAnchorBottom, newPosition.y, newSize.y, oldHeight,
        parentSize.y);
    if (newPosition.x != position.x || newPosition.y != position.y)
        SetPositionXY(newPosition.x, newPosition.y);
    if (newSize.x != size.x || newSize.y != size.y)
        SetSize(newSize.x, newSize.y);
}

} // namespace zj::gui
