#pragma once

#include "updater/LogListener.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace updater::test {

// Keeps every line it is given.
class CCaptureListener : public SproutBaseLogListener {
public:
    explicit CCaptureListener(const std::vector<int>& fields = {9})
    {
        SetFields(fields);
        SetMaxLevel(10000);
        SetMaxSeverity(10000);
    }
    ~CCaptureListener() override { Unregister(); }

    void Write(const std::string& text) override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_lines.push_back(text);
        }
        m_changed.notify_all();
    }

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }

    // Waits until at least count lines have come; false when they did not within 30 s.
    bool WaitForLines(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_lines.size() >= count; });
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

// Seconds since 1970 of a local date and time.
inline int64_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&local));
}

} // namespace updater::test
