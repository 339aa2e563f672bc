#pragma once

#include <atomic>
#include <mutex>

namespace zj::mt {

// A lock that its owner may take again (recursive), usable until Destroy.
class CMutex {
public:
    CMutex() = default;
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    // False without doing anything once destroyed.
    bool Lock();
    bool Unlock();
    // Makes every later Lock and Unlock fail. The lock must not be held.
    void Destroy();

private:
    std::recursive_mutex m_mutex;
    std::atomic<bool> m_initialised{true};
};

// Holds a CMutex for its scope.
class CMutexHold {
public:
    explicit CMutexHold(CMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~CMutexHold() { m_mutex.Unlock(); }
    CMutexHold(const CMutexHold&) = delete;
    CMutexHold& operator=(const CMutexHold&) = delete;

private:
    CMutex& m_mutex;
};

} // namespace zj::mt
