#pragma once

#include "updater/LogSource.h"

// Every line of the run goes through the updater's own log source; for the members
// of SproutUpdater only.
#define UPDATER_LOG(severity, level, function, message) Log(SPROUT_LOG_LOCATION, severity, level, function, message)
