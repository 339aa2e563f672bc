#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform::os {

enum class WaitResult { Signalled, TimedOut, Failed };

constexpr uint32_t kWaitInfinite = 0xFFFFFFFFu;

// An automatic-reset event: Set leaves one signal, which one Wait takes.
class CAutoResetEvent {
public:
    void Set();
    WaitResult Wait(uint32_t milliseconds);

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_signalled = false;
};

} // namespace platform::os
