/*
 * Counts down by the milliseconds that the virtual GetElapsed reports: the frame time in CDtTimer,
 * the advance of a clock in CCustomDtTimer. Update subtracts them, calls the callback at 0 or
 * below and then restarts or stops. CIntervalTimer stands apart and counts frame time upwards
 * until its duration is reached.
 */
#include "game/app/DtTimer.h"

#include "engine/core/Clock.h"
#include "game/app/FrameTime.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace game::helpers {

namespace {

// A difference of two readings, held to the range of int.
int SaturatingDifference(int64_t a, int64_t b)
{
    return static_cast<int>(std::clamp<int64_t>(a - b, INT_MIN, INT_MAX));
}

} // namespace

CDtTimer::CDtTimer(int duration) : m_duration(duration), m_remaining(duration)
{
}

void CDtTimer::Restart()
{
    m_remaining = m_duration;
    m_stopped = false;
}

int CDtTimer::GetElapsed()
{
    int32_t frameTime = 0;
    GetFrameTime(&frameTime);
    return frameTime;
}

void CDtTimer::Update()
{
    // The value is not used: the call only tells whether a frame time is available, even for a
    // timer on its own clock.
    int32_t unused = 0;
    if (m_stopped || !GetFrameTime(&unused))
        return;
    m_remaining = SaturatingDifference(m_remaining, GetElapsed());
    if (m_remaining > 0)
        return;
    if (m_callback) {
        // A copy: the callback may set another one while it runs.
        const Callback callback = m_callback;
        // m_repeat and m_duration are read after this, so the callback may change them for the
        // next period but must not destroy the timer.
        callback();
    }
    // The overshoot below 0 is dropped: a repeating timer starts each period whole.
    if (m_repeat)
        Restart();
    else
        m_stopped = true;
}

float CDtTimer::GetProgress() const
{
    if (m_stopped)
        return 1.0f;
    const int divisor = m_duration >= 1 ? m_duration : 1;
    return static_cast<float>(std::max(SaturatingDifference(m_duration, m_remaining), 0)) / static_cast<float>(divisor);
}

int CCustomDtTimer::CurrentSourceTime() const
{
    return m_source->total;
}

void CCustomDtTimer::Restart()
{
    // Marks the clock, so that time before the restart is not charged to the first update.
    if (m_source != nullptr)
        m_lastSourceTime = CurrentSourceTime();
    CDtTimer::Restart();
}

int CCustomDtTimer::GetElapsed()
{
    if (m_source == nullptr)
        return 0;
    const int now = CurrentSourceTime();
    const int elapsed = SaturatingDifference(now, m_lastSourceTime);
    m_lastSourceTime = now;
    return elapsed;
}

bool CIntervalTimer::Tick()
{
    int32_t frameTime = 0;
    if (!GetFrameTime(&frameTime))
        return false;
    // With a duration of 100 and frames of 40 the sum stops at 120.
    if (m_elapsed < m_duration)
        m_elapsed += frameTime;
    return m_elapsed >= m_duration;
}

} // namespace game::helpers
