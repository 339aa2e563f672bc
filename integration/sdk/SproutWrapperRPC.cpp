#include "integration/sdk/SproutWrapperRPC.h"

namespace orvane {

SproutWrapperRPC::SproutWrapperRPC() : m_lock(std::make_unique<std::timed_mutex>()) {}

SproutWrapperRPC::~SproutWrapperRPC() = default;

bool SproutWrapperRPC::Lock(std::chrono::milliseconds bound)
{
    if (!m_lock->try_lock_for(bound))
        return false;
    m_busy.store(1);
    return true;
}

void SproutWrapperRPC::Unlock()
{
    m_busy.store(0);
    m_lock->unlock();
}

} // namespace orvane
