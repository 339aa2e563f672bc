/*
 * Moves game time down a tree of clocks. Each clock scales the milliseconds its parent passes on,
 * adds the result to its total and hands that same result to its timers and then its child clocks,
 * so speeds multiply along a branch. A paused clock still walks its subtree with 0, which resets
 * every last delta below it.
 */
#include "engine/core/Clock.h"

#include "engine/core/TimeManager.h"

#include <cmath>
#include <limits>

namespace zj::core {

namespace {

// Totals wrap instead of overflowing after 24.8 days of game time.
void AddWrapping(int32_t& total, int32_t delta)
{
    // Unsigned addition wraps by definition where signed overflow would be undefined: 2147483647
    // plus 1 becomes -2147483648.
    total = static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(delta));
}

int32_t Scale(int32_t delta, float speed)
{
    // The fraction is dropped at each update and not carried over: 5 ms at speed 0.5 adds 2 each
    // time.
    return TruncateMilliseconds(static_cast<double>(delta) * static_cast<double>(speed));
}

} // namespace

int32_t TruncateMilliseconds(double milliseconds)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(milliseconds))
        return 0;
    if (milliseconds >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (milliseconds <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(milliseconds);
}

void CPauseCount::Pause(bool pause)
{
    if (pause) {
        if (m_count < 255)
            ++m_count;
    } else if (m_count != 0) {
        --m_count;
    }
}

CClock::CClock(CTimeManager& manager, const CKeyString& name, CClock* parent) : m_manager(manager), m_parent(parent)
{
    m_name.AssignN(CKeyString::kNarrow, name.GetData(), name.GetLength());
}

void CClock::Update(int32_t delta)
{
    const int32_t own = IsPaused() ? 0 : Scale(delta, speed);
    AddWrapping(total, own);
    lastDelta = own;
    for (CTimer* timer : m_timers)
        timer->Update(own);
    for (CClock* child : m_children)
        child->Update(own);
}

CTimer* CTimer::Create(CClock* clock)
{
    return GetTimeManager().CreateTimer(clock);
}

void CTimer::Destroy(CTimer* timer)
{
    GetTimeManager().DestroyTimer(timer);
}

CTimer* CTimer::Clone(CClock* clock) const
{
    CTimer* copy = m_clock->GetManager().CreateTimer(clock != nullptr ? clock : m_clock);
    copy->total = total;
    copy->lastDelta = lastDelta;
    copy->speed = speed;
    copy->m_pauses.Set(m_pauses.Get());
    return copy;
}

void CTimer::Update(int32_t delta)
{
    const int32_t own = IsPaused() ? 0 : Scale(delta, speed);
    AddWrapping(total, own);
    lastDelta = own;
}

} // namespace zj::core
