/*
 * Defines the virtual destructors, of which the handler's undoes its registrations.
 */
#include "netlib/src/HttpSessionEvents.h"

namespace netlib {

HttpSessionEvent::~HttpSessionEvent() = default;

IHttpEventsHandler::~IHttpEventsHandler()
{
    helpers::DetachFromManagers(m_Registrations);
}

} // namespace netlib
