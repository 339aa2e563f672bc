/*
 * Shows a tooltip after the pointer has rested over a widget, working as a small state machine fed
 * by two callers. Mouse moves set the state: pass 0 starts the hover clock and pass 1 clears it
 * when the pointer is outside. Update reads that state each time it runs and makes one attempt per
 * hover to show the text. A hover start of 0 means no hover is being timed.
 */
#include "engine/gui/ToolTipHelperWidget.h"

#include "engine/core/TimeManager.h"
#include "engine/gui/GuiHost.h"
#include "engine/gui/Window.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/StringsFactory.h"

#include <cmath>

namespace zj::gui {

namespace {

// Cut to 32 bits; the unsigned subtraction in Update still gives the right elapsed time when this
// counter wraps.
uint32_t Now() { return static_cast<uint32_t>(zj::core::GetTimeManager().GetCurrentTime()); }

// The window on top, when it is an engine window.
CWindow* TopmostWindow()
{
    IGuiHost* host = GetGuiHost();
    if (!host)
        return nullptr;
    return dynamic_cast<CWindow*>(host->GetTopmostWindow().get());
}

} // namespace

CToolTipHelperWidget::CToolTipHelperWidget() : CWidget(zj::res::MakeKey("ToolTipHelperWidget"), 0, kEventMouseMove)
{
    SetFlags(kHidden);
}

void CToolTipHelperWidget::SetText(const std::u16string& text)
{
    zj::res::CStringsFactory* strings = zj::res::GetStringsFactory();
    m_text = strings ? strings->ExpandStringRefs(text) : text;
}

void CToolTipHelperWidget::SetParent(CBaseWidget* parent)
{
    CWidget::SetParent(parent);
    SetAnchorFlags(kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom);
}

bool CToolTipHelperWidget::Inside(const platform::POINT& point) const
{
    const CVector2 size = GetSize();
    const auto x = static_cast<float>(point.x);
    const auto y = static_cast<float>(point.y);
    return x >= 0 && y >= 0 && x < size.x && y < size.y;
}

bool CToolTipHelperWidget::OnMouseMove(const platform::POINT& point, uint32_t, int pass)
{
    const bool inside = Inside(point);
    if (pass == 0) {
        if (inside) {
            if (m_hoverStart == 0)
                m_hoverStart = Now();
            m_lastPosition = point;
        }
        return false;
    }
    // Leaving is handled in pass 1 alone, and clearing m_shown here is what allows the next hover
    // to show the text again.
    if (inside)
        return false;
    if (m_shown) {
        if (CWindow* window = TopmostWindow())
            window->HideToolTip();
        m_shown = false;
    }
    m_hoverStart = 0;
    return false;
}

void CToolTipHelperWidget::Update()
{
    // With a start of 1000 the text is still held back at 1500, since 500 is not more than the
    // delay, and goes out at 1501.
    if (m_hoverStart == 0 || m_shown || Now() - m_hoverStart <= kDelayMs)
        return;
    const CVector2 position = GetScreenPosition(false);
    CBaseWindow* window = nullptr;
    for (CBaseWidget* ancestor = GetParent(); ancestor && !window; ancestor = ancestor->GetParent())
        window = dynamic_cast<CBaseWindow*>(ancestor);
    CWindow* topmost = TopmostWindow();
    // A widget in a window that is not on top shows nothing, yet the attempt counts as made:
    // m_shown is set below either way.
    if (window && window == topmost) {
        const platform::POINT at{static_cast<int32_t>(std::trunc(position.x)) + m_lastPosition.x,
            static_cast<int32_t>(std::trunc(position.y)) + m_lastPosition.y + kOffsetBelow};
        topmost->ShowToolTip(at, m_text);
    }
    m_hoverStart = 0;
    m_shown = true;
}

} // namespace zj::gui
