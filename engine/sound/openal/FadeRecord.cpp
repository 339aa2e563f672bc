#include "engine/sound/openal/FadeRecord.h"

#include "engine/core/BaseAudioManager.h"
#include "engine/core/TimeManager.h"

#include <utility>

namespace zj::sound {

zj::core::CClock* GetSoundClock()
{
    if (CBaseAudioManager* manager = GetAudioManager()) {
        if (zj::core::CClock* clock = manager->GetPauseObject())
            return clock;
    }
    return &zj::core::GetTimeManager().GetRootClock();
}

// Timers are made and freed by the manager of their own clock, which need not be the
// process's current one.
COwnedTimer::COwnedTimer(zj::core::CClock* clock) : m_timer(clock->GetManager().CreateTimer(clock)) {}

COwnedTimer::COwnedTimer(const COwnedTimer& other) : m_timer(other.m_timer->Clone()) {}

COwnedTimer::COwnedTimer(COwnedTimer&& other) noexcept : m_timer(std::exchange(other.m_timer, nullptr)) {}

COwnedTimer& COwnedTimer::operator=(COwnedTimer other) noexcept
{
    std::swap(m_timer, other.m_timer);
    return *this;
}

COwnedTimer::~COwnedTimer()
{
    if (m_timer != nullptr)
        m_timer->GetClock()->GetManager().DestroyTimer(m_timer);
}

CFadeRecord::CFadeRecord() : timer(GetSoundClock())
{
    start = end = last = timer.Reading() - 1000.0f;
    delta = 0.0f;
}

CFadeRecord::CFadeRecord(float delayMs, float durationMs, float change) : timer(GetSoundClock())
{
    const float now = timer.Reading();
    start = last = now + delayMs;
    end = start + durationMs;
    delta = change;
}

float CFadeRecord::Step()
{
    const float now = timer.Reading();
    float change = 0.0f;
    if (now >= start) {
        const float to = now >= end ? end : now;
        const float from = last >= start ? last : start;
        // Without a duration the whole delta falls due at the start.
        change = end == start ? delta : delta * (to - from) / (end - start);
    }
    last = now;
    return change;
}

} // namespace zj::sound
