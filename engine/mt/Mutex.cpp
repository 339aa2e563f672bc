/*
 * Locks and unlocks a recursive mutex behind an atomic flag; Destroy clears only the flag, not the
 * mutex.
 */
#include "engine/mt/Mutex.h"

namespace zj::mt {

bool CMutex::Lock()
{
    if (!m_initialised.load())
        return false;
    m_mutex.lock();
    return true;
}

bool CMutex::Unlock()
{
    if (!m_initialised.load())
        return false;
    m_mutex.unlock();
    return true;
}

void CMutex::Destroy()
{
    m_initialised.store(false);
}

} // namespace zj::mt
