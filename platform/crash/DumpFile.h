#pragma once

#include <cstddef>
#include <cstdint>

// Naming and creating dump files; safe inside a signal handler.
namespace platform::crash {

struct CivilTime {
    int year;
    int month;  // 1..12
    int day;    // 1..31
    int hour;   // 0..23
    int minute; // 0..59
};

// The calendar time of seconds since 1970-01-01 00:00 UTC, shifted by offsetSeconds
// (the local zone's distance from UTC).
CivilTime ToCivilTime(int64_t seconds, int64_t offsetSeconds);

// folder + "/crashdump-" + year-month-day-hour-minute ("%i-%02i-%02i-%02i-%02i") +
// ("-" attempt, from attempt 2 on) + ".dmp"; false when it does not fit (path is then empty).
bool FormatDumpPath(char* path, size_t capacity, const char* folder, const CivilTime& time, int attempt);

// Creates a new dump file in folder, mode 0600, never following a link and never
// opening an existing file: when the name is taken, "-2", "-3", ... are tried. The
// descriptor, or -1; path receives the name used.
int CreateDumpFile(const char* folder, const CivilTime& time, char* path, size_t capacity);

} // namespace platform::crash
