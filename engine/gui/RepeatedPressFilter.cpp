#include "engine/gui/RepeatedPressFilter.h"

#include "engine/core/TimeManager.h"

#include <algorithm>
#include <cmath>

namespace zj::gui {

namespace {

bool IsNear(const platform::POINT& a, const platform::POINT& b)
{
    const float dx = static_cast<float>(a.x) - static_cast<float>(b.x);
    const float dy = static_cast<float>(a.y) - static_cast<float>(b.y);
    return std::sqrt(dx * dx + dy * dy) < CRepeatedPressFilter::kRadius;
}

} // namespace

bool CRepeatedPressFilter::FilterPress(const platform::POINT& point)
{
    const int32_t now = zj::core::GetTimeManager().GetTime();
    bool repeated = false;
    // Presses too old to count are dropped as well, which changes no answer and keeps
    // the list as short as the presses of the last interval.
    m_presses.erase(std::remove_if(m_presses.begin(), m_presses.end(),
                        [&](const CPress& press) {
                            const bool recent = now - press.time < kIntervalMs;
                            if (!IsNear(press.point, point))
                                return !recent;
                            repeated = repeated || recent;
                            return true;
                        }),
        m_presses.end());
    m_presses.push_back({point, now});
    m_blocked = repeated ? point : platform::POINT{-1, -1};
    return repeated;
}

bool CRepeatedPressFilter::IsNearBlockedPoint(const platform::POINT& point) const
{
    if (m_blocked.x == -1 && m_blocked.y == -1)
        return false;
    return IsNear(point, m_blocked);
}

} // namespace zj::gui
