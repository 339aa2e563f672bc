#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zj::mt::testing {

// Bound of every wait in these tests: a broken pool fails the test instead of hanging it.
constexpr auto kGiveUpAfter = std::chrono::seconds(30);

// A counter that threads raise and the test waits on.
class CCounter {
public:
    void Add()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_count;
        }
        m_changed.notify_all();
    }
    // False when the count was not reached in time.
    bool WaitFor(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kGiveUpAfter, [&] { return m_count >= count; });
    }
    int Get()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

// Permits that the test hands out and threads take one at a time.
class CPermits {
public:
    void Release(int count)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_available += count;
        }
        m_changed.notify_all();
    }
    // False when no permit came in time.
    bool Acquire()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, kGiveUpAfter, [&] { return m_available > 0; }))
            return false;
        --m_available;
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_available = 0;
};

} // namespace zj::mt::testing
