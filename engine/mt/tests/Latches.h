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

// Holds the threads that pass it until the test opens it. A test that holds pool workers
// declares the gate before the pool (queued tasks still use it while the pool stops) and a
// COpenAtExit after it: a failed ASSERT returns from the test body, and the workers must
// be let go before the pool joins them, or the binary hangs.
class CGate {
public:
    // Opens the gate when it goes out of scope.
    class COpenAtExit {
    public:
        explicit COpenAtExit(CGate& gate) : m_gate(gate) {}
        ~COpenAtExit() { m_gate.Open(); }
        COpenAtExit(const COpenAtExit&) = delete;
        COpenAtExit& operator=(const COpenAtExit&) = delete;

    private:
        CGate& m_gate;
    };

    // Counts the caller in and waits until the gate opens; false when it stayed shut past
    // the bound.
    bool Pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        return m_changed.wait_for(lock, kGiveUpAfter, [&] { return m_open; });
    }
    // False when fewer than `count` threads came to the gate in time.
    bool WaitForArrivals(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kGiveUpAfter, [&] { return m_arrived >= count; });
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_arrived = 0;
    bool m_open = false;
};

} // namespace zj::mt::testing
