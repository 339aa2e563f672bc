#include "platform/os/ThreadPriority.h"

#include <sched.h>
#include <time.h>

#include <mutex>
#include <type_traits>
#include <unordered_map>

namespace platform::os {

namespace {

static_assert(std::is_integral_v<pthread_t>, "thread handles are used as map keys");

// glibc hands the handle of a finished thread to the next one it starts, so each
// remembered value also keeps the thread's CPU-time clock id, which the kernel derives
// from its own thread id: a later thread on the same handle does not match it.
struct SRemembered {
    clockid_t identity = 0;
    int32_t value = kThreadPriorityNormal;
};

class CRegistry {
public:
    void Remember(pthread_t thread, clockid_t identity, int32_t value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values[thread] = SRemembered{identity, value};
    }

    int32_t Recall(pthread_t thread, clockid_t identity)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_values.find(thread);
        if (it == m_values.end())
            return kThreadPriorityNormal;
        if (it->second.identity != identity) {
            m_values.erase(it); // left by a finished thread
            return kThreadPriorityNormal;
        }
        return it->second.value;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<pthread_t, SRemembered> m_values;
};

// Never destroyed, so threads still running during exit can use it.
CRegistry& Registry()
{
    static CRegistry* registry = new CRegistry;
    return *registry;
}

clockid_t IdentityOf(pthread_t thread)
{
    clockid_t clock = 0;
    if (pthread_getcpuclockid(thread, &clock) != 0)
        return 0;
    return clock;
}

int PolicyFor(int32_t priority)
{
    if (priority <= kThreadPriorityIdle)
        return SCHED_IDLE;
    if (priority < kThreadPriorityNormal)
        return SCHED_BATCH;
    return SCHED_OTHER;
}

} // namespace

int32_t GetThreadPriority(NativeThreadHandle thread)
{
    return Registry().Recall(thread, IdentityOf(thread));
}

void SetThreadPriority(NativeThreadHandle thread, int32_t priority)
{
    Registry().Remember(thread, IdentityOf(thread), priority);
    sched_param param{};
    param.sched_priority = 0; // the only value these policies take
    pthread_setschedparam(thread, PolicyFor(priority), &param);
}

} // namespace platform::os
