/*
 * Looks the variable up afresh on each call; unset and empty give the same result.
 */
#include "platform/os/SharedDataRoot.h"

#include <cstdlib>

namespace platform::os {

std::string GetRequestedSharedDataRoot()
{
    const char* requested = std::getenv("ZJ_SHARED_DATA_HOME");
    return requested != nullptr ? requested : std::string();
}

} // namespace platform::os
