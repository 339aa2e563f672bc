#include "game/ui/BlackOut.h"

#include "engine/app/Application.h"
#include "engine/core/TimeManager.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/Window.h"

#include <algorithm>
#include <cstdint>

namespace game::ui {

namespace {

int32_t Now()
{
    return zj::core::GetTimeManager().GetTime();
}

// The darkness after part of span, out of the shown alpha; 64-bit, so long fades cannot
// overflow.
int32_t AlphaOf(int32_t part, int32_t span)
{
    return static_cast<int32_t>(static_cast<int64_t>(part) * CBlackOut::kShownAlpha / span);
}

} // namespace

CBlackOut::CBlackOut(const zj::core::CKeyString& name, int32_t layer) : zj::gui::CWidget(name, layer, 0)
{
    SetFlags(GetFlags() | kHidden | kDisabled);
}

void CBlackOut::FadeTo(bool show, int32_t durationMs)
{
    if (!GetParent())
        return;
    const bool hidden = (GetFlags() & kHidden) != 0;
    if (hidden != show)
        return;
    if (!show && !m_target)
        return;
    // Layers compare unsigned, so -1 is in front of every sibling.
    SetLayer(-1);
    m_target = show;
    m_fadeStart = Now();
    // Held to the clock's range, so a very long fade cannot wrap around.
    const int64_t end = static_cast<int64_t>(m_fadeStart) + (durationMs > 0 ? durationMs : 0);
    m_fadeEnd = static_cast<int32_t>(std::min<int64_t>(end, INT32_MAX));
    SetFlags(GetFlags() & ~(kHidden | kDisabled));
}

void CBlackOut::Update()
{
    if (GetFlags() & kDisabled)
        return;
    const int32_t now = Now();
    // The end is checked before the division, so a fade of no length ends at once.
    if (m_target) {
        if (now >= m_fadeEnd) {
            m_alpha = kShownAlpha;
            SetFlags(GetFlags() | kDisabled);
        } else {
            m_alpha = AlphaOf(now - m_fadeStart, m_fadeEnd - m_fadeStart);
        }
    } else {
        if (now >= m_fadeEnd) {
            m_alpha = 0;
            SetFlags(GetFlags() | kHidden | kDisabled);
        } else {
            m_alpha = AlphaOf(m_fadeEnd - now, m_fadeEnd - m_fadeStart);
        }
    }
}

void CBlackOut::Render(zj::graphics::CRenderer& renderer)
{
    zj::gui::CBaseWidget* parent = GetParent();
    zj::core::CApplication* application = zj::core::GetApplication();
    if (!parent || !application)
        return;
    const zj::gui::CWindowPtr root = application->GetRootWidget();
    if (!root)
        return;
    const zj::misc::CVector2 origin = parent->GetScreenPosition(true);
    const zj::misc::CVector2 screen = root->GetSize();
    const zj::misc::CVector2 corners[4] = {{-origin.x, -origin.y}, {-origin.x + screen.x, -origin.y},
        {-origin.x + screen.x, -origin.y + screen.y}, {-origin.x, -origin.y + screen.y}};
    renderer.FillQuad(corners, zj::graphics::CColor(static_cast<uint32_t>(m_alpha) << 24));
}

void CBlackOut::OnParentResized(float /*oldWidth*/, float /*oldHeight*/)
{
    if (zj::gui::CBaseWidget* parent = GetParent()) {
        const zj::misc::CVector2 size = parent->GetSize();
        SetSize(size.x, size.y);
    }
}

} // namespace game::ui
