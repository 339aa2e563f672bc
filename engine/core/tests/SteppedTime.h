#pragma once

#include "engine/core/TimeManager.h"

#include <cstdint>
#include <memory>

namespace zj::test {

// Readings whose millisecond timer moves only when the test steps it; nothing sleeps.
class CSteppedTimeReadings final : public zj::core::ITimeReadings {
public:
    bool RequestTimerResolution() override { return true; }
    void ReleaseTimerResolution() override {}
    uint64_t ReadTimer() override { return now; }
    uint64_t ReadCounter() override { return now * 1000000; }
    void Sleep(uint32_t) override {}

    uint64_t now = 1000;
};

// Installs a time manager over stepped readings as the process's one for the scope and
// puts the previous one back at its end. The start-up offset is used up at once, so every
// Step advances game time by exactly its milliseconds.
class CScopedTimeManager {
public:
    CScopedTimeManager()
        : m_previous(&zj::core::GetTimeManager())
        , m_manager(std::make_unique<zj::core::CTimeManager>(m_readings))
    {
        zj::core::SetTimeManager(m_manager.get());
        m_readings.now += static_cast<uint64_t>(zj::core::CTimeManager::kInitialPauseOffset);
        m_manager->Update();
    }
    ~CScopedTimeManager() { zj::core::SetTimeManager(m_previous); }
    CScopedTimeManager(const CScopedTimeManager&) = delete;
    CScopedTimeManager& operator=(const CScopedTimeManager&) = delete;

    // Moves the readings on by ms and updates the manager once, as a frame does.
    void Step(uint32_t ms)
    {
        m_readings.now += ms;
        m_manager->Update();
    }
    zj::core::CTimeManager& Get() { return *m_manager; }

private:
    zj::core::CTimeManager* m_previous;
    CSteppedTimeReadings m_readings;
    std::unique_ptr<zj::core::CTimeManager> m_manager;
};

} // namespace zj::test
