/*
 * Gives the session events' base class its out-of-line virtual destructor.
 */
#include "netlib/src/ZmqEvents.h"

namespace netlib {

ZmqSessionEvent::~ZmqSessionEvent() = default;

} // namespace netlib
