#pragma once

#include <cstdint>
#include <string>

namespace updater {

// Severities of a log record; lower is more severe.
enum SproutLogSeverity : int {
    kSeverityCrit = 0,
    kSeverityErr = 1,
    kSeverityWarn = 2,
    kSeverityInfo = 3,
    kSeverityDebug = 4,
};

// One queued record of the updater's log.
struct SproutLogRecord {
    int ticks = 0;          // milliseconds since the process started
    int64_t time = 0;       // calendar time, seconds since 1970-01-01 UTC
    std::string message;    // without a trailing line feed
    std::string location;   // the caller's source position, as the caller made it
    std::string function;   // the logging function's name
    std::string sourceName;
    std::string sourceDisplayName;
    int severity = kSeverityInfo;
    int id = 0;             // process-wide running number
    int level = 0;          // verbosity level given by the caller
};

// Milliseconds of the steady clock since the process started.
int ProcessTicks();

} // namespace updater
