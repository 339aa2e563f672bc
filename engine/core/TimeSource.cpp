/*
 * Supplies time in milliseconds from one of two readings. Init picks the millisecond timer if its
 * resolution is granted, otherwise it tries to calibrate the counter against that timer, and then
 * takes the base. Now follows that choice on each call, so Init has to run before differences from
 * the base mean anything.
 */
#include "engine/core/TimeSource.h"

#include "engine/core/Log.h"
#include "platform/os/Clock.h"

#include <chrono>
#include <thread>

namespace zj::core {

namespace {

constexpr uint32_t kCalibrationMs = 1000;

class CPlatformTimeReadings final : public ITimeReadings {
public:
    // Always granted, so with these readings Init does not calibrate and startup has no one second
    // sleep.
    bool RequestTimerResolution() override { return true; }
    void ReleaseTimerResolution() override {}
    uint64_t ReadTimer() override { return platform::os::MonotonicMilliseconds(); }
    uint64_t ReadCounter() override
    {
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
    }
    void Sleep(uint32_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

} // namespace

ITimeReadings& GetPlatformTimeReadings()
{
    static CPlatformTimeReadings readings;
    return readings;
}

CTimeSource::CTimeSource(ITimeReadings& readings) : m_readings(readings) {}

void CTimeSource::Init()
{
    // A granted resolution stays requested for the life of the process.
    if (!m_readings.RequestTimerResolution())
        Calibrate();
    // Taken after the choice, since timer and counter may count from different origins.
    m_base = Now();
    GetLog().Write("core", 1, "%s", m_useCounter ? "Time system choose rdtsc" : "Time system choose multimedia timer");
}

bool CTimeSource::Calibrate()
{
    m_readings.RequestTimerResolution();
    const uint64_t timer0 = m_readings.ReadTimer();
    const uint64_t counter0 = m_readings.ReadCounter();
    m_readings.Sleep(kCalibrationMs);
    const uint64_t counter1 = m_readings.ReadCounter();
    const uint64_t timer1 = m_readings.ReadTimer();
    m_readings.ReleaseTimerResolution();
    // Also keeps the unsigned differences from wrapping and the division from a zero divisor.
    if (timer1 <= timer0 || counter1 <= counter0)
        return false;
    // 3,000,000,000 ticks over 1000 ms are 3,000,000 per millisecond, so 3000 per microsecond.
    m_ticksPerMicrosecond = static_cast<double>(counter1 - counter0) / static_cast<double>(timer1 - timer0) / 1000.0;
    m_useCounter = true;
    return true;
}

double CTimeSource::Now() const
{
    if (m_useCounter)
        return static_cast<double>(m_readings.ReadCounter()) / m_ticksPerMicrosecond / 1000.0;
    return static_cast<double>(m_readings.ReadTimer());
}

} // namespace zj::core
