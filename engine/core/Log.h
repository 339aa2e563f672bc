#pragma once

#include "engine/fs/Path.h"
#include "platform/os/File.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace zj::core {

// The one text log of the engine and the game. Each line is
// "[hh:mm:ss:mmm][channel][level]: text" with the time since the log was opened (hours
// are not wrapped at 24). Until Open succeeds the lines go to "startup.zjlog" in the
// per-user temporary folder. Levels: 0 detail, 1 information, 2 warning, 3 error;
// errors are echoed to standard error and flushed. Lines from several threads never
// interleave: each is written whole under one lock.
class CLog {
public:
    // Milliseconds of a monotonic clock, wrapping at 2^32.
    using TickSource = std::function<uint32_t()>;

    // The start-up file in the platform's per-user temporary folder, the platform clock.
    CLog();
    // The start-up file in startupFolder (none when it is empty), times from ticks.
    CLog(const zj::fs::CPath& startupFolder, TickSource ticks);
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // Opens the real log file once: later lines go there and their times count from
    // now. When the file cannot be opened the start-up file stays, the failure is
    // written into it and the result is false; a later call may try again. False
    // without effect when a log file is already open.
    bool Open(const zj::fs::CPath& path);
    bool IsOpened() const;

    // Outside text must be an argument of "%s", never the format.
    void Write(const char* channel, int level, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // A wide format (FormatWide), cut at 4096 units; the file gets UTF-8.
    void WriteW(const char* channel, int level, const char16_t* format, ...);
    void Flush();

private:
    void WriteLine(const char* channel, int level, const std::string& text);

    mutable std::mutex m_mutex;
    TickSource m_ticks;
    platform::os::CFile m_file;
    uint32_t m_timeBase = 0;
    int m_minimumLevel = 0;
    bool m_opened = false;
};

// The engine's log, created on first use and kept to the end of the process.
CLog& GetLog();

} // namespace zj::core
