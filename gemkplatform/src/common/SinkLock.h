#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace gemk::log {

// The reader/writer lock of the logger's sink list. Writers take precedence: once a
// writer has entered, new readers wait at gate 1 and the writer waits at gate 2 for the
// readers already inside to leave. (glibc's own reader/writer lock prefers readers, so a
// steady stream of log records could keep a sink from ever being attached.)
class CSinkLock {
public:
    void LockShared();
    void UnlockShared();
    void Lock();
    void Unlock();

private:
    static constexpr uint32_t kWriterEntered = 0x80000000u;
    static constexpr uint32_t kMaxReaders = 0x7FFFFFFFu;

    std::mutex m_mutex;
    std::condition_variable m_gate1;
    std::condition_variable m_gate2;
    uint32_t m_state = 0; // bit 31: a writer has entered; bits 0-30: readers inside
};

} // namespace gemk::log
