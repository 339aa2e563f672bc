/*
 * Routes input, focus, drawing and updates for a window and the modal child it may show. Key
 * events pass through RouteKey and pointer events through OfferToModal; both look at m_modalWindow
 * first, and while it is set this window's own widgets get neither. ShowModal and CloseModal
 * change that pointer, and Update calls CloseModal for a child flagged as removed. A handler may
 * replace the modal child or the focused widget while it runs, so the routing methods hold a
 * counted local copy across the call.
 */
#include "engine/gui/BaseWindow.h"

#include "engine/graphics/RenderPipelineControl.h"
#include "engine/gui/Widget.h"

namespace zj::gui {

namespace {

// kHidden is not in this mask, so a hidden widget still counts as reachable for keys and focus.
constexpr uint32_t kUnreachable = CBaseWidget::kDisabled | CBaseWidget::kRemoved;

bool Reachable(const CBaseWidget& widget) { return !(widget.GetFlags() & kUnreachable); }

// The cast limits the call to CWidget and its subclasses. Null, unreachable and other widgets are
// passed over silently, which lets SetFocusedWidget call this for both sides without checks.
void TellFocused(CBaseWidget* widget, bool focused)
{
    if (!widget || !Reachable(*widget))
        return;
    if (auto* leaf = dynamic_cast<CWidget*>(widget))
        leaf->SetFocused(focused);
}

} // namespace

CBaseWindow::CBaseWindow(const zj::core::CKeyString& name) : CBaseWidget(name) {}

// The holder base is built empty instead of from the source, and the window's own members take
// their in-class defaults, so a copy never shares a modal child with its source.
CBaseWindow::CBaseWindow(const CBaseWindow& source) : CBaseWidget(source), zj::res::CPackagesHolder() {}

CBaseWindow::~CBaseWindow()
{
    // A modal child that others keep alive must not reach this freed window as its owner.
    if (m_modalWindow && m_modalWindow->m_owner == this)
        m_modalWindow->m_owner = nullptr;
}

// Recurses up the owner chain and adds each window's own position. An owner at (100, 50) that has
// no owner itself and a window at (20, 10) give (120, 60).
CVector2 CBaseWindow::GetScreenPosition(bool toScreen)
{
    if (!toScreen)
        return {0, 0};
    const CVector2 base = m_owner ? m_owner->GetScreenPosition(true) : CVector2{0, 0};
    const CVector2 own = GetPosition(false);
    return {base.x + own.x, base.y + own.y};
}

void CBaseWindow::SetFocusedWidget(CBaseWidget* widget)
{
    if (widget == m_focusedWidget.get())
        return;
    // The old widget is told before the new one and the member changes last, so GetFocusedWidget
    // still answers the old widget during both calls. A null widget simply clears the focus.
    TellFocused(m_focusedWidget.get(), false);
    TellFocused(widget, true);
    m_focusedWidget = widget;
}

// The operation is a pointer to a virtual CBaseWidget method, so the call lands in the receiver's
// override. The kind is used only for the walk through the children.
bool CBaseWindow::RouteKey(bool (CBaseWidget::*operation)(uint32_t, uint32_t, int64_t, int), uint32_t kind,
    uint32_t code, uint32_t modifiers, int64_t data, int pass)
{
    if (const CWindowPtr modal = m_modalWindow) {
        if (Reachable(*modal))
            (modal.get()->*operation)(code, modifiers, data, pass);
        // The key is swallowed even when the modal child was unreachable and got nothing, so it
        // does not leak to the widgets beneath.
        return true;
    }
    bool consumed = false;
    if (const zj::misc::CRefPtr<CBaseWidget> focused = m_focusedWidget; focused && Reachable(*focused))
        consumed = (focused.get()->*operation)(code, modifiers, data, pass);
    // Computed before the results are combined, so the children are offered the key even if the
    // focused widget consumed it. Moving this call behind the || would end that.
    const bool walked = OfferKeyToChildren(GetChildIterator(), kind, operation, code, modifiers, data);
    return consumed || walked;
}

// The answer tells whether a modal child exists, not whether it handled the event: it is true as
// well when the child is unreachable or ScreenToLocal yields no point.
template <typename Call>
bool CBaseWindow::OfferToModal(const platform::POINT& point, Call call)
{
    const CWindowPtr modal = m_modalWindow;
    if (!modal)
        return false;
    if (Reachable(*modal)) {
        if (const std::optional<platform::POINT> local = modal->ScreenToLocal(point))
            call(*modal, *local);
    }
    return true;
}

bool CBaseWindow::OnChar(uint32_t character, uint32_t modifiers, int64_t data, int pass)
{
    return RouteKey(&CBaseWidget::OnChar, kEventChar, character, modifiers, data, pass);
}

bool CBaseWindow::OnKeyDown(uint32_t key, uint32_t modifiers, int64_t data, int pass)
{
    return RouteKey(&CBaseWidget::OnKeyDown, kEventKeyDown, key, modifiers, data, pass);
}

bool CBaseWindow::OnKeyUp(uint32_t key, uint32_t modifiers, int64_t data, int pass)
{
    return RouteKey(&CBaseWidget::OnKeyUp, kEventKeyUp, key, modifiers, data, pass);
}

// The lambda drops the modal child's own answer. Since OfferToModal is true whenever there is such
// a child, the || reaches the CBaseWidget version only without one; the other pointer and gesture
// handlers work the same way.
bool CBaseWindow::OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass)
{
    return OfferToModal(point, [&](CBaseWidget& w, const platform::POINT& p) { w.OnMouseMove(p, modifiers, pass); }) ||
        CBaseWidget::OnMouseMove(point, modifiers, pass);
}

bool CBaseWindow::OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    return OfferToModal(
               point, [&](CBaseWidget& w, const platform::POINT& p) { w.OnMouseDown(p, button, modifiers, pass); }) ||
        CBaseWidget::OnMouseDown(point, button, modifiers, pass);
}

bool CBaseWindow::OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass)
{
    return OfferToModal(
               point, [&](CBaseWidget& w, const platform::POINT& p) { w.OnMouseUp(p, button, modifiers, pass); }) ||
        CBaseWidget::OnMouseUp(point, button, modifiers, pass);
}

bool CBaseWindow::OnDoubleClick(const platform::POINT& point, uint32_t modifiers, int pass)
{
    return OfferToModal(
               point, [&](CBaseWidget& w, const platform::POINT& p) { w.OnDoubleClick(p, modifiers, pass); }) ||
        CBaseWidget::OnDoubleClick(point, modifiers, pass);
}

bool CBaseWindow::OnMouseWheel(const platform::POINT& point, int32_t delta, uint32_t modifiers, int pass)
{
    return OfferToModal(
               point, [&](CBaseWidget& w, const platform::POINT& p) { w.OnMouseWheel(p, delta, modifiers, pass); }) ||
        CBaseWidget::OnMouseWheel(point, delta, modifiers, pass);
}

bool CBaseWindow::OnTap(const platform::POINT& point, int pass)
{
    return OfferToModal(point, [&](CBaseWidget& w, const platform::POINT& p) { w.OnTap(p, pass); }) ||
        CBaseWidget::OnTap(point, pass);
}

bool CBaseWindow::OnReservedGesture1(const platform::POINT& point, int pass)
{
    return OfferToModal(point, [&](CBaseWidget& w, const platform::POINT& p) { w.OnReservedGesture1(p, pass); }) ||
        CBaseWidget::OnReservedGesture1(point, pass);
}

bool CBaseWindow::OnReservedGesture2(const platform::POINT& point, int32_t value, int pass)
{
    return OfferToModal(
               point, [&](CBaseWidget& w, const platform::POINT& p) { w.OnReservedGesture2(p, value, pass); }) ||
        CBaseWidget::OnReservedGesture2(point, value, pass);
}

bool CBaseWindow::OnSwipe(const platform::POINT& point, int32_t direction, int pass)
{
    return OfferToModal(point, [&](CBaseWidget& w, const platform::POINT& p) { w.OnSwipe(p, direction, pass); }) ||
        CBaseWidget::OnSwipe(point, direction, pass);
}

bool CBaseWindow::OnPinch(const platform::POINT& point, float scale, int32_t a, int32_t b, int pass)
{
    return OfferToModal(point, [&](CBaseWidget& w, const platform::POINT& p) { w.OnPinch(p, scale, a, b, pass); }) ||
        CBaseWidget::OnPinch(point, scale, a, b, pass);
}

bool CBaseWindow::OnReservedGesture3(const platform::POINT& point, float value, int32_t a, int32_t b, int pass)
{
    return OfferToModal(
               point, [&](CBaseWidget& w, const platform::POINT& p) { w.OnReservedGesture3(p, value, a, b, pass); }) ||
        CBaseWidget::OnReservedGesture3(point, value, a, b, pass);
}

bool CBaseWindow::OnPan(const platform::POINT& point, float velocity, int32_t state, int pass)
{
    return OfferToModal(point, [&](CBaseWidget& w, const platform::POINT& p) { w.OnPan(p, velocity, state, pass); }) ||
        CBaseWidget::OnPan(point, velocity, state, pass);
}

void CBaseWindow::Render(zj::graphics::CRenderer& renderer)
{
    // Hiding this window skips only its own content; the modal child below is still drawn.
    if (!(GetFlags() & kHidden))
        CBaseWidget::Render(renderer);
    // The modal child is drawn outside this window's render effect.
    if (zj::graphics::CRenderPipelineControl* effect = GetRenderPipelineControl(); effect && effect->IsActive())
        effect->End(renderer);
    if (const CWindowPtr modal = m_modalWindow)
        RenderChild(*modal, renderer);
}

void CBaseWindow::Update()
{
    if (m_modalWindow && (m_modalWindow->GetFlags() & kRemoved))
        CloseModal();
    // The member is read again because CloseModal may have cleared it. A child that refused to
    // close is still here and goes on being updated.
    if (const CWindowPtr modal = m_modalWindow)
        modal->UpdateTree();
}

void CBaseWindow::ShowModal(const CWindowPtr& window)
{
    if (!window)
        return;
    const CWindowPtr shown = window; // kept while the old child's Hide runs
    if (const CWindowPtr old = m_modalWindow)
        old->Hide();
    // Both links are set before Show runs, so an override of Show can already use GetOwner and the
    // owner's GetModalWindow.
    m_modalWindow = shown;
    shown->m_owner = this;
    shown->Show();
}

void CBaseWindow::CloseModal()
{
    const CWindowPtr modal = m_modalWindow;
    if (!modal)
        return;
    // Hide may itself show another modal window through ShowModal. The comparison keeps that newer
    // child from being cleared in place of the one that was asked to leave.
    if (modal->Hide() && m_modalWindow == modal)
        m_modalWindow = nullptr;
}

} // namespace zj::gui
