#pragma once

#include <cstdint>

namespace zj::core {

// The readings a time source is built on. The platform's are used in the program; tests
// give their own.
class ITimeReadings {
public:
    virtual ~ITimeReadings() = default;
    // Asks for a 1 ms resolution of the millisecond timer; true when granted.
    virtual bool RequestTimerResolution() = 0;
    virtual void ReleaseTimerResolution() = 0;
    // The millisecond timer.
    virtual uint64_t ReadTimer() = 0;
    // The processor's tick counter.
    virtual uint64_t ReadCounter() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// The platform's readings: the monotonic clock in milliseconds as the timer (its 1 ms
// resolution is always there), the monotonic clock in nanoseconds as the counter.
ITimeReadings& GetPlatformTimeReadings();

// The high-resolution time of the engine in milliseconds: the millisecond timer, or
// when its resolution is refused the processor's counter, calibrated against it.
class CTimeSource {
public:
    explicit CTimeSource(ITimeReadings& readings);

    // Chooses the timer or the counter, takes the base and logs the choice.
    void Init();
    // Measures the counter's ticks per microsecond over one second of the timer and
    // switches to the counter; false, staying with the timer, when neither advanced.
    bool Calibrate();

    // Milliseconds now.
    double Now() const;
    double GetBase() const { return m_base; }
    bool UsesCounter() const { return m_useCounter; }
    double GetTicksPerMicrosecond() const { return m_ticksPerMicrosecond; }

private:
    ITimeReadings& m_readings;
    double m_ticksPerMicrosecond = 0.0;
    bool m_useCounter = false;
    double m_base = 0.0;
};

} // namespace zj::core
