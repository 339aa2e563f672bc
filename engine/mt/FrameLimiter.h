#pragma once

#include "engine/mt/Event.h"
#include "engine/mt/Thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace zj::mt {

// Paces a loop: a thread of the highest normal priority sleeps one interval and signals an
// automatic-reset event, turn after turn; the loop waits for the event once per frame.
// A frame that takes longer than the interval finds one signal waiting, never more.
class CFramePacer {
public:
    using SleepFunction = std::function<void(uint32_t milliseconds)>;

    // sleep is what the pacing thread calls for each interval.
    explicit CFramePacer(SleepFunction sleep);
    ~CFramePacer(); // stops the thread
    CFramePacer(const CFramePacer&) = delete;
    CFramePacer& operator=(const CFramePacer&) = delete;

    // Interval := 1000 / fps ms. A non-zero interval starts the thread when none runs
    // (a running one takes the new interval at its next sleep); interval 0 (fps 0 or
    // less, or above 1000) joins the thread and closes the event.
    void SetFps(int fps);
    // Takes the next signal, waiting at most milliseconds for it; true when one was taken
    // and at once when no limiter runs.
    bool WaitForFrame(uint32_t milliseconds = CEvent::kInfinite);

    int32_t GetInterval() const { return m_interval.load(); }
    bool IsRunning() const { return m_thread.IsValid(); }

private:
    static void RunThread(void* pacer);

    SleepFunction m_sleep;
    std::atomic<int32_t> m_interval{0}; // written by the owner, read by the thread
    std::unique_ptr<CEvent> m_event;
    CThread m_thread;
};

// The process's frame limiter: one pacer over real sleeping.
class CFrameLimiter {
public:
    static void SetFps(int fps);
    // SetFps(0).
    static void Stop();
    // Waits without limit for the next tick; returns at once when no limiter runs.
    static void WaitForFrame();
};

// Starts, retunes or, with 0, stops the process's frame limiter.
void SetFrameLimit(int fps);

} // namespace zj::mt
