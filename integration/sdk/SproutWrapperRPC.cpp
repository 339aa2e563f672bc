#include "integration/sdk/SproutWrapperRPC.h"

#include <algorithm>

namespace orvane {

SproutWrapperRPC::SproutWrapperRPC() : m_lock(std::make_unique<std::timed_mutex>()) {}

SproutWrapperRPC::~SproutWrapperRPC() = default;

bool SproutWrapperRPC::Lock(std::chrono::milliseconds bound)
{
    // The bound is kept on the steady clock; each wait is a short one on the system clock,
    // whose form (pthread_mutex_timedlock) the thread checker understands, so a clock
    // step changes one slice at most.
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const auto left = end - std::chrono::steady_clock::now();
        const auto slice = std::min<std::chrono::steady_clock::duration>(
            std::max<std::chrono::steady_clock::duration>(left, std::chrono::steady_clock::duration::zero()),
            std::chrono::milliseconds(50));
        if (m_lock->try_lock_until(std::chrono::system_clock::now() + slice)) {
            m_busy.store(1);
            return true;
        }
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
    }
}

void SproutWrapperRPC::Unlock()
{
    m_busy.store(0);
    m_lock->unlock();
}

} // namespace orvane
