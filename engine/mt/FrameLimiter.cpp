#include "engine/mt/FrameLimiter.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <thread>

namespace zj::mt {

namespace {

int32_t IntervalFor(int fps)
{
    // Above 1000 the integer division gives 0, which stops the limiter as fps 0 does.
    return fps <= 0 ? 0 : 1000 / fps;
}

// The pacing thread should wake on time even when the machine is busy, yet stay in the
// normal scheduling class (a real-time thread could starve the rest of the system): it
// takes the lowest nice value the process may set, which on Linux applies to this thread only.
void RaiseToHighestNormalPriority()
{
    const auto thread = static_cast<id_t>(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (current == -1 && errno != 0)
        return;
    for (int nice = -20; nice < current; ++nice) {
        if (setpriority(PRIO_PROCESS, thread, nice) == 0)
            return;
    }
}

void SleepMilliseconds(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

CFramePacer& ProcessPacer()
{
    static CFramePacer pacer(SleepMilliseconds);
    return pacer;
}

} // namespace

CFramePacer::CFramePacer(SleepFunction sleep) : m_sleep(std::move(sleep)) {}

CFramePacer::~CFramePacer()
{
    SetFps(0);
}

void CFramePacer::SetFps(int fps)
{
    const int32_t interval = IntervalFor(fps);
    m_interval.store(interval);
    if (interval != 0) {
        if (m_event == nullptr)
            m_event = std::make_unique<CEvent>();
        if (!m_thread.IsValid())
            m_thread.Start(RunThread, this);
        return;
    }
    if (m_thread.IsValid()) {
        m_thread.Join();
        m_thread.Close();
    }
    m_event.reset();
}

bool CFramePacer::WaitForFrame(uint32_t milliseconds)
{
    if (m_event == nullptr)
        return true;
    return m_event->Wait(milliseconds) == CEvent::kSignalled;
}

void CFramePacer::RunThread(void* pacer)
{
    auto& self = *static_cast<CFramePacer*>(pacer);
    RaiseToHighestNormalPriority();
    // The interval is read anew every turn, so a new rate applies from the next sleep.
    for (int32_t interval = self.m_interval.load(); interval != 0; interval = self.m_interval.load()) {
        self.m_sleep(static_cast<uint32_t>(interval));
        self.m_event->Set();
    }
}

void CFrameLimiter::SetFps(int fps)
{
    ProcessPacer().SetFps(fps);
}

void CFrameLimiter::Stop()
{
    ProcessPacer().SetFps(0);
}

void CFrameLimiter::WaitForFrame()
{
    ProcessPacer().WaitForFrame();
}

void SetFrameLimit(int fps)
{
    CFrameLimiter::SetFps(fps);
}

} // namespace zj::mt
