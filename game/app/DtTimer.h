#pragma once

// Timers that add up frame times instead of reading the wall clock, so that whatever
// stops updating them (a paused level) stops them too. Without an application they do
// nothing. Main thread only.
#include <functional>

namespace zj::core {
class CClock;
}

namespace game::helpers {

// A countdown that calls its callback when it runs out, and then stops or starts over.
class CDtTimer {
public:
    using Callback = std::function<void()>;

    // Stopped, not repeating, no callback; remaining = duration.
    explicit CDtTimer(int duration);
    virtual ~CDtTimer() = default;

    // remaining := duration, running.
    virtual void Restart();
    // Milliseconds since the previous update: the frame time.
    virtual int GetElapsed();

    // Counts down; at 0 or below calls the callback, then restarts (repeat) or stops.
    void Update();
    // 1 when stopped; otherwise the share of the duration that has passed (an overshoot
    // of a zero duration counts in whole milliseconds).
    float GetProgress() const;

    void SetStopped(bool stopped) { m_stopped = stopped; }
    bool IsStopped() const { return m_stopped; }
    void SetRepeat(bool repeat) { m_repeat = repeat; }
    // Used from the next Restart on.
    void SetDuration(int duration) { m_duration = duration; }
    int GetDuration() const { return m_duration; }
    int GetRemaining() const { return m_remaining; }
    void SetCallback(const Callback& callback) { m_callback = callback; }

protected:
    bool m_stopped = true;
    bool m_repeat = false;
    int m_duration;
    int m_remaining;
    Callback m_callback;
};

// A countdown on a clock of its own choosing (a level's clock, which its pause stops)
// instead of the frame time; without a clock it never advances.
class CCustomDtTimer : public CDtTimer {
public:
    explicit CCustomDtTimer(int duration) : CDtTimer(duration) {}

    // Not owned; null removes the source.
    void SetTimeSource(const zj::core::CClock* source) { m_source = source; }
    void Restart() override;
    int GetElapsed() override;

private:
    int CurrentSourceTime() const;

    const zj::core::CClock* m_source = nullptr;
    int m_lastSourceTime = 0;
};

// Answers whether a duration of frame time has passed since the last Reset.
class CIntervalTimer {
public:
    explicit CIntervalTimer(const int& duration) : m_duration(duration) {}

    void Reset() { m_elapsed = 0; }
    // Adds the frame time while the duration is not reached; true once it is.
    bool Tick();

private:
    int m_duration;
    int m_elapsed = 0;
};

} // namespace game::helpers
