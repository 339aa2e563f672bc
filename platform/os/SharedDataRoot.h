#pragma once

#include <string>

namespace platform::os {

// The shared data root that the environment asks for ($ZJ_SHARED_DATA_HOME), whether
// GetSharedDataRoot accepts it or not; empty when none is asked for. Callers tell a
// refused root from an absent one with it.
std::string GetRequestedSharedDataRoot();

} // namespace platform::os
