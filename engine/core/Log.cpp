/*
 * Formats log lines and writes them to a single file shared by all threads. Construction opens a
 * start-up file, and Open later swaps in the real one and restarts the clock. Write and WriteW
 * format their text without the lock, then WriteLine adds the time prefix and writes the line
 * under the mutex. That mutex is not recursive, so nothing may log while holding it.
 */
#include "engine/core/Log.h"

#include "engine/core/Format.h"
#include "engine/core/TextConversion.h"
#include "platform/os/Clock.h"
#include "platform/os/Folders.h"
#include "platform/os/System.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace zj::core {

namespace {

constexpr size_t kWideLineUnits = 4096;
constexpr char16_t kStartupFileName[] = u"startup.zjlog";

// Only the user may read the log, and a link planted under its name is never followed.
constexpr unsigned kLogOpenFlags =
    platform::os::kOpenWrite | platform::os::kOpenCreate | platform::os::kOpenTruncate | platform::os::kOpenNoFollow;
constexpr unsigned kLogFileMode = 0600;

// Keeps the low 32 bits, which wrap after about 49.7 days.
uint32_t PlatformTicks() { return static_cast<uint32_t>(platform::os::MonotonicMilliseconds()); }

std::string FormatNarrow(const char* format, va_list args)
{
    va_list measure;
    // The measuring pass consumes its argument list, so it works on a copy and leaves args for the
    // real pass.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return std::string();
    // One extra character gives vsnprintf room for its terminator; the resize below removes it.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string Prefix(uint32_t milliseconds, const char* channel, int level)
{
    char prefix[128];
    // 3723004 ms prints as 01:02:03:004. Only the hours are left without a modulo.
    const int length = std::snprintf(prefix, sizeof(prefix), "[%02i:%02i:%02i:%03i][%s][%i]: ",
        static_cast<int>(milliseconds / 3600000), static_cast<int>(milliseconds / 60000 % 60),
        static_cast<int>(milliseconds / 1000 % 60), static_cast<int>(milliseconds % 1000), channel, level);
    if (length < 0)
        return std::string();
    // A channel too long for the buffer still ends the prefix properly.
    if (static_cast<size_t>(length) >= sizeof(prefix))
        return std::string(prefix, sizeof(prefix) - 4) + "]: ";
    return std::string(prefix, static_cast<size_t>(length));
}

zj::fs::CPath PlatformTempFolder() { return zj::fs::CPath(Utf8ToWide(platform::os::GetUserTempFolder())); }

} // namespace

CLog::CLog() : CLog(PlatformTempFolder(), PlatformTicks) {}

CLog::CLog(const zj::fs::CPath& startupFolder, TickSource ticks) : m_ticks(std::move(ticks))
{
    // With an empty folder no file is opened, and WriteLine drops lines until Open succeeds.
    m_timeBase = m_ticks();
    if (!startupFolder.IsEmpty())
        m_file.Open(ToUtf8(startupFolder.Join(kStartupFileName)), kLogOpenFlags, kLogFileMode);
}

bool CLog::Open(const zj::fs::CPath& path)
{
    const std::string name = ToUtf8(path);
    bool opened = false;
    int error = 0;
    {
        // Testing and setting m_opened under one lock lets only one of several concurrent calls
        // succeed. The block ends before Write is called, since WriteLine takes the same mutex and
        // would deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_opened)
            return false;
        // Opened into a local so that a failure leaves m_file untouched and able to take the error
        // line.
        platform::os::CFile file;
        if (file.Open(name, kLogOpenFlags, kLogFileMode)) {
            m_file = std::move(file); // only now is the start-up file closed
            m_timeBase = m_ticks();
            m_opened = true;
            opened = true;
        } else {
            // Read at once, before another system call can replace the error code.
            error = platform::os::GetLastError();
        }
    }
    if (!opened) {
        Write("log", 3, "cannot open the log file %s: %s", name.c_str(), std::strerror(error));
        return false;
    }
    Write("log", 1, "log created");
    return true;
}

bool CLog::IsOpened() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opened;
}

void CLog::Write(const char* channel, int level, const char* format, ...)
{
    // Tested before formatting, so a filtered line costs almost nothing.
    if (level < m_minimumLevel)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = FormatNarrow(format, args);
    va_end(args);
    WriteLine(channel, level, text);
}

void CLog::WriteW(const char* channel, int level, const char16_t* format, ...)
{
    if (level < m_minimumLevel)
        return;
    char16_t text[kWideLineUnits];
    va_list args;
    va_start(args, format);
    const size_t length = FormatWideV(text, kWideLineUnits, format, args);
    va_end(args);
    WriteLine(channel, level, ToUtf8(std::u16string_view(text, length)));
}

void CLog::WriteLine(const char* channel, int level, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file.IsOpen())
        return;
    // The clock is read under the lock, so it matches the current file's time base and lines are
    // stamped in the order written. Unsigned subtraction survives one wrap: base 0xFFFFFF00 and
    // now 0x100 give 512 ms.
    const std::string line = Prefix(m_ticks() - m_timeBase, channel, level) + text + "\n";
    m_file.Write(line.data(), static_cast<uint32_t>(line.size()));
    if (level > 2) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
}

void CLog::Flush()
{
    // Lines reach the file whole as they are written; only the error stream buffers.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fflush(stderr);
}

// The first call builds the log while concurrent first callers wait. Code reached from the CLog
// constructor must not call this, as re-entering the initialisation is undefined.
CLog& GetLog()
{
    // Never destroyed: objects torn down at exit may still log.
    static CLog* const log = new CLog();
    return *log;
}

} // namespace zj::core
