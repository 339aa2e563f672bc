/*
 * Drives a comic clip from an elapsed-time counter and lets a tap move on once the clip's duration
 * has passed. Update grows the counter and sets the clip's time from it; OnTap compares the same
 * counter with the duration read at construction.
 */
#include "game/ui/StartComicsWindow.h"

#include "engine/core/TimeManager.h"
#include "engine/gui/ClipWidget.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/StartWindow.h"
#include "game/ui/WidgetPath.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace game {

namespace {

constexpr uint32_t kRemovedFlag = 8;

} // namespace

CStartComicsWindow::CStartComicsWindow() : ui::CWindow(zj::res::MakeKey("start_comics_window"))
{
    const std::vector<zj::gui::CClipWidget*> clips = FindClipWidgets("/clip", this);
    if (!clips.empty())
        m_clip = clips.front();
    if (m_clip)
        m_duration = m_clip->GetClip().GetDuration();
}

void CStartComicsWindow::Update()
{
    ui::CWindow::Update();
    // Held at the top of the range: a comics screen left open for weeks must not wrap.
    const int64_t elapsed = static_cast<int64_t>(m_elapsed) + zj::core::GetTimeManager().GetLastDelta();
    // The sum is made in 64 bits, so it can be limited before it is narrowed.
    m_elapsed = static_cast<int32_t>(std::min<int64_t>(elapsed, std::numeric_limits<int32_t>::max()));
    if (m_clip)
        m_clip->GetClip().SetTime(m_elapsed);
}

bool CStartComicsWindow::OnTap(const platform::POINT& point, int pass)
{
    if (pass != 0)
        return ui::CWindow::OnTap(point, pass);
    // An earlier tap is consumed without effect. The flag is set before the next screen opens, so
    // a second tap cannot open it again.
    if (m_elapsed > m_duration && (GetFlags() & kRemovedFlag) == 0) {
        AddFlags(kRemovedFlag);
        CStartWindow::OpenMapOrTutorial();
    }
    return true;
}

} // namespace game
