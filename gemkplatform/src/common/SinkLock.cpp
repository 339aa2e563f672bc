/*
 * Keeps a reader count and a writer bit in one word, guarded by a mutex that is held only while
 * the word is tested or changed.
 */
#include "gemkplatform/src/common/SinkLock.h"

namespace gemk::log {

void CSinkLock::LockShared()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_gate1.wait(lock, [this] { return (m_state & kWriterEntered) == 0 && m_state != kMaxReaders; });
    ++m_state;
}

void CSinkLock::UnlockShared()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint32_t readersBefore = m_state & kMaxReaders;
    --m_state;
    if ((m_state & kWriterEntered) != 0) {
        if ((m_state & kMaxReaders) == 0)
            m_gate2.notify_one();
    } else if (readersBefore == kMaxReaders) {
        // With no writer entered, only a full count can have held a reader at gate 1.
        m_gate1.notify_one();
    }
}

void CSinkLock::Lock()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_gate1.wait(lock, [this] { return (m_state & kWriterEntered) == 0; });
    m_state |= kWriterEntered;
    // With two readers inside, the word is now 0x80000002; the wait ends at 0x80000000, after both
    // have left.
    m_gate2.wait(lock, [this] { return (m_state & kMaxReaders) == 0; });
}

void CSinkLock::Unlock()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = 0;
    // Both waiting readers and waiting writers sit at gate 1.
    m_gate1.notify_all();
}

} // namespace gemk::log
