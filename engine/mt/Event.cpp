/*
 * Wraps the platform's automatic-reset event and maps its wait results to the class's int codes;
 * Close frees the event, and the null pointer then marks the closed state for Set and Wait.
 */
#include "engine/mt/Event.h"

namespace zj::mt {

CEvent::CEvent() : m_event(std::make_unique<platform::os::CAutoResetEvent>()) {}

bool CEvent::Set()
{
    if (m_event == nullptr)
        return false;
    m_event->Set();
    return true;
}

int CEvent::Wait(uint32_t milliseconds)
{
    if (m_event == nullptr)
        return kFailed;
    switch (m_event->Wait(milliseconds)) {
    case platform::os::WaitResult::Signalled:
        return kSignalled;
    case platform::os::WaitResult::TimedOut:
        return kTimedOut;
    case platform::os::WaitResult::Failed:
        break;
    }
    return kFailed;
}

void CEvent::Close()
{
    m_event.reset();
}

} // namespace zj::mt
