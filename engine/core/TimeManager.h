#pragma once

#include "engine/core/Clock.h"
#include "engine/core/TimeSource.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace zj::core {

// Game time: once per frame the manager reads its time source and feeds the elapsed
// milliseconds into the tree of clocks below its root clock. Main thread only.
class CTimeManager {
public:
    // The first frame's delta is this much shorter than the wall time that passed.
    static constexpr double kInitialPauseOffset = 20.0;

    // Sets up a time source over readings (which must outlive the manager) and the root
    // clock.
    explicit CTimeManager(ITimeReadings& readings);
    // Frees every clock and timer. The process's own manager is never destroyed.
    ~CTimeManager();
    CTimeManager(const CTimeManager&) = delete;
    CTimeManager& operator=(const CTimeManager&) = delete;

    // Advances the tree by the time since the last update (never by less than 0).
    void Update();
    // The root clock's total.
    int32_t GetTime() const;
    // Pauses or resumes the root clock; the resume that ends the last pause drops the
    // wall time since the last update, so game time goes on from where it stopped.
    void Pause(bool pause);

    // A clock under parent (null: the root). A non-empty name enters it in the names,
    // replacing an earlier clock of that name there.
    CClock* CreateClock(const CKeyString& name, CClock* parent);
    // A timer in clock (null: the root).
    CTimer* CreateTimer(CClock* clock);
    // Frees timer; a timer this manager does not know is left alone.
    void DestroyTimer(CTimer* timer);

    // The clock last created with name, or null.
    CClock* FindClock(const CKeyString& name) const;
    CClock& GetRootClock() { return *m_root; }

    // Game time of the manager in ms: source time - base - pause offset, truncated.
    int32_t GetCurrentTime() const;
    // The same time as of the last update, readable from any thread.
    uint32_t GetSharedCurrentTime() const { return m_sharedCurrentTime.load(std::memory_order_relaxed); }
    double GetPauseOffset() const { return m_pauseOffset; }
    // The root clock's last delta.
    int32_t GetLastDelta() const { return m_lastDelta; }

private:
    // Source time since the base.
    double Elapsed() const;

    CTimeSource m_source;
    std::set<CTimer*> m_timers;
    std::set<CClock*> m_clocks;
    std::map<std::string, CClock*> m_clocksByName;
    CClock* m_root = nullptr;
    int64_t m_currentTime = 0;
    std::atomic<uint32_t> m_sharedCurrentTime{0};
    double m_pauseOffset = kInitialPauseOffset;
    int32_t m_lastDelta = 0;
};

// The process's time manager: the one installed by SetTimeManager, else the manager over
// the platform's readings, created on first use and kept to the end of the process.
CTimeManager& GetTimeManager();
// Makes manager (which must outlive its installation) the process's time manager, so that
// tests drive game time with readings of their own; null puts the platform's one back.
void SetTimeManager(CTimeManager* manager);

} // namespace zj::core
