/*
 * Keeps the time bookkeeping that timed actions share, reading "now" from one clock per action.
 * UpdateTimed is the step for animating actions: it refreshes the times, finishes an action that
 * is over, and otherwise hands back the elapsed time.
 */
#include "qe/actions/Action.h"

#include "engine/core/Clock.h"
#include "qe/actions/ActionClock.h"

#include <cmath>

namespace qe::actions {

CAction::~CAction() = default;

void CAction::Start(uint32_t time)
{
    const uint32_t start = time != 0 ? time : GetClockTime();
    m_startTime = start;
    m_lastUpdateTime = start;
}

void CAction::Finish()
{
    m_finished = true;
    ApplyEnd();
}

void CAction::Update()
{
    const uint32_t now = GetClockTime();
    m_lastDelta = now - m_lastUpdateTime;
    m_lastUpdateTime = now;
}

bool CAction::UpdateTimed(uint32_t* elapsed, bool skipZero)
{
    CAction::Update();
    if (IsFinished())
        return false;
    *elapsed = GetElapsed();
    if (skipZero && *elapsed == 0)
        return false;
    if (IsOver()) {
        Finish();
        return false;
    }
    return true;
}

// The comparison is strict: started at 1000 for 500 ms, an action still runs at 1500 and is over
// at 1501.
bool CAction::IsOver() const { return m_startTime + m_duration < GetClockTime(); }

uint32_t CAction::GetElapsed() const { return GetClockTime() - m_startTime; }

uint32_t CAction::GetClockTime() const
{
    const zj::core::CClock& clock = m_clock != nullptr ? *m_clock : GetActionsClock();
    return static_cast<uint32_t>(clock.total);
}

uint32_t DurationFromMilliseconds(double ms)
{
    // These values are caught first because casting them to uint32_t could be undefined.
    if (!std::isfinite(ms) || ms < 0.0 || ms >= static_cast<double>(CAction::kForever) + 1.0)
        return CAction::kForever;
    return static_cast<uint32_t>(ms);
}

} // namespace qe::actions
