/*
 * Formats a debug message into a stack buffer and appends it to a list under a mutex; readers get
 * a copy of that list, so later logging cannot change what they hold.
 */
#pragma once

// The test application whose debug output may come from a downloader's thread.
#include "game/app/testing/TestGameApplication.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace integration::test {

class CThreadSafeDebugApplication : public game::test::CTestGameApplication {
public:
    void DebugLog(const char* format, va_list args) override
    {
        char line[2048];
        // A message of 2048 characters or more is cut to 2047 and still terminated.
        std::vsnprintf(line, sizeof line, format, args);
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.emplace_back(line);
    }
    std::vector<std::string> Lines() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

} // namespace integration::test
