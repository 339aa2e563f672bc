/*
 * Maps a raw reading, taken from a frame timer or from the download plug-in, onto a start-to-end
 * range that the login panel can draw.
 */
#include "game/ui/Progress.h"

#include "game/app/ApplicationLink.h"
#include "game/app/GameAccessors.h"
#include "game/app/api/ProgressPlugin.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace game {

namespace {

float ClampUnit(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

int SecondsToMilliseconds(int seconds)
{
    // Multiplied in 64 bits, since 3000000 seconds make 3000000000 milliseconds, more than an int
    // holds; the clamp then gives INT_MAX.
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(seconds) * 1000, INT_MIN, INT_MAX));
}

CProgress::CProgress(float endValue) : m_endValue(ClampUnit(endValue))
{
}

float CProgress::GetValue()
{
    // From 0.4 to 0.9, a raw 0.5 gives 0.65.
    return m_startValue + GetRawProgress() * (m_endValue - m_startValue);
}

void CProgress::SetStartValue(float value)
{
    DebugPrint("CProgress::SetStartValue %f", static_cast<double>(value));
    m_startValue = ClampUnit(value);
}

CFakeProgress::CFakeProgress(Callback callback, int delay, float endValue)
    : CProgress(endValue), m_timer(SecondsToMilliseconds(delay))
{
    DebugPrint("CFakeProgress::CFakeProgress delay %d", SecondsToMilliseconds(delay));
    m_timer.SetRepeat(false);
    m_timer.SetCallback(std::move(callback));
}

void CFakeProgress::Update()
{
    // Started here rather than in the constructor, so time spent before the first update does not
    // count. The flag keeps a timer that has run out from being started again, which would repeat
    // the callback.
    if (m_notStarted && m_timer.IsStopped()) {
        m_notStarted = false;
        m_timer.Restart();
    }
    m_timer.Update();
}

float CFakeProgress::GetRawProgress()
{
    // A raw progress stays within 0..1: the timer's own reading counts a zero duration in
    // milliseconds and overshoots while its completion callback runs.
    if (m_timer.GetDuration() <= 0)
        return 1.0f;
    return std::min(m_timer.GetProgress(), 1.0f);
}

CRealProgress::CRealProgress(float endValue) : CProgress(endValue), m_plugin(GetProgressPlugin())
{
    DebugPrint("CRealProgress::CRealProgress %d", 1);
}

void CRealProgress::Update()
{
    if (m_plugin)
        m_plugin->Update();
}

float CRealProgress::GetRawProgress()
{
    // With no plug-in, GetValue gives the end value from the first frame.
    return m_plugin ? m_plugin->GetProgress() : 1.0f;
}

} // namespace game
