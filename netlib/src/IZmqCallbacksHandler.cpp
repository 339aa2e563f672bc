/*
 * Ends a handler's registrations through the shared helper as it is destroyed.
 */
#include "netlib/src/IZmqCallbacksHandler.h"

namespace netlib {

IZmqCallbacksHandler::~IZmqCallbacksHandler()
{
    helpers::DetachFromManagers(m_Registrations);
}

} // namespace netlib
