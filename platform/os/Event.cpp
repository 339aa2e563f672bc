/*
 * Builds the event from a flag guarded by a mutex, with a condition variable to wake waiters. Two
 * Sets before a Wait leave one signal.
 */
#include "platform/os/Event.h"

#include <chrono>

namespace platform::os {

void CAutoResetEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    m_condition.notify_one();
}

WaitResult CAutoResetEvent::Wait(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Checked before sleeping and after each wake-up, so an earlier Set is not missed and a
    // spurious wake-up does not count.
    const auto signalled = [this] { return m_signalled; };
    if (milliseconds == kWaitInfinite)
        m_condition.wait(lock, signalled);
    else if (!m_condition.wait_for(lock, std::chrono::milliseconds(milliseconds), signalled))
        return WaitResult::TimedOut;
    // Cleared while the lock is still held, so no second waiter takes the same signal.
    m_signalled = false;
    return WaitResult::Signalled;
}

} // namespace platform::os
