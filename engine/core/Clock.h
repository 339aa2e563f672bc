#pragma once

#include "engine/core/KeyString.h"

#include <cstdint>
#include <set>

namespace zj::core {

class CTimeManager;
class CTimer;

// Milliseconds truncated toward 0 and held inside the i32 range (NaN gives 0).
int32_t TruncateMilliseconds(double milliseconds);

// Counts how often something was paused; paused while not 0. It stops at 255 instead of
// wrapping to "not paused".
class CPauseCount {
public:
    // true adds a pause; false takes one away, and nothing when there is none.
    void Pause(bool pause);
    bool IsPaused() const { return m_count != 0; }
    uint8_t Get() const { return m_count; }
    void Set(uint8_t count) { m_count = count; }

private:
    uint8_t m_count = 0;
};

// A node of the game-time tree: it scales the time its parent passes on by its speed,
// stops while paused, and passes its own elapsed time on to its timers and child clocks.
// Clocks belong to their time manager and live as long as it does.
class CClock {
public:
    static constexpr size_t kNameCapacity = 24;

    CClock(const CClock&) = delete;
    CClock& operator=(const CClock&) = delete;

    // Nested pausing: see CPauseCount.
    void Pause(bool pause) { m_pauses.Pause(pause); }
    bool IsPaused() const { return m_pauses.IsPaused(); }
    uint8_t GetPauseCount() const { return m_pauses.Get(); }

    const CKeyString& GetName() const { return m_name; }
    CClock* GetParent() const { return m_parent; }
    const std::set<CClock*>& GetChildren() const { return m_children; }
    const std::set<CTimer*>& GetTimers() const { return m_timers; }
    CTimeManager& GetManager() const { return m_manager; }

    // Read and set directly by the clock's users.
    int32_t total = 0;     // ms accumulated
    int32_t lastDelta = 0; // ms the last update added, 0 while paused
    float speed = 1.0f;

private:
    friend class CTimeManager;
    CClock(CTimeManager& manager, const CKeyString& name, CClock* parent);

    // Adds delta ms scaled by the speed (0 while paused) and passes it down.
    void Update(int32_t delta);

    CTimeManager& m_manager;
    CKeyStringStorage<kNameCapacity> m_name;
    CClock* m_parent;
    std::set<CClock*> m_children;
    std::set<CTimer*> m_timers;
    CPauseCount m_pauses;
};

// Elapsed time of one user inside a clock, with its own speed and pause.
class CTimer {
public:
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    // CTimeManager::CreateTimer and DestroyTimer of the process's time manager.
    static CTimer* Create(CClock* clock);
    static void Destroy(CTimer* timer);

    // A new timer in clock (null: this timer's clock) with this timer's total, last
    // delta, pause count and speed.
    CTimer* Clone(CClock* clock = nullptr) const;

    void Pause(bool pause) { m_pauses.Pause(pause); }
    bool IsPaused() const { return m_pauses.IsPaused(); }
    uint8_t GetPauseCount() const { return m_pauses.Get(); }
    CClock* GetClock() const { return m_clock; }

    // Read and set directly by the timer's users.
    int32_t total = 0;
    int32_t lastDelta = 0;
    float speed = 1.0f;

private:
    friend class CTimeManager;
    friend class CClock;
    explicit CTimer(CClock* clock) : m_clock(clock) {}
    ~CTimer() = default;

    // Adds delta ms of its clock scaled by the speed (0 while paused).
    void Update(int32_t delta);

    CClock* m_clock;
    CPauseCount m_pauses;
};

} // namespace zj::core
