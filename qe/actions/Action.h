#pragma once

#include "engine/core/RefCountedObj.h"

#include <cstdint>

namespace zj::core {
class CClock;
}

namespace qe::actions {

// The base of every timed action. Times are milliseconds of the action's clock (its
// total is "now"), in unsigned 32-bit arithmetic; an action given no clock reads
// "qe_actions". The owner starts an action and updates it once per frame, usually
// through an action list, which drops it once it has finished or been asked to stop.
class CAction : public zj::misc::CRefCountedObj {
public:
    // The duration a move at speed 0 or an unsolvable move takes: "forever".
    static constexpr uint32_t kForever = 0x7FFFFFFF;

    CAction() = default;
    ~CAction() override;

    // Virtual operations in slot order.
    // Start time = last update time = time, or now when time is 0.
    virtual void Start(uint32_t time);
    virtual uint32_t GetDuration() const { return m_duration; }
    // Marks the action finished and puts its target into the end state.
    virtual void Finish();
    // Last delta = now - last update time; last update time = now.
    virtual void Update();
    // What a stop request does before the list drops the action: nothing here.
    virtual void Abort() {}
    // Puts the target into its end state.
    virtual void ApplyEnd() = 0;

    void SetDuration(uint32_t ms) { m_duration = ms; }
    // Start time + duration < now.
    bool IsOver() const;
    // Now - start time.
    uint32_t GetElapsed() const;
    // Now: the clock's total.
    uint32_t GetClockTime() const;

    bool IsFinished() const { return m_finished; }
    // Asks the list that runs the action to abort and drop it.
    void RequestStop() { m_stopRequested = true; }
    bool IsStopRequested() const { return m_stopRequested; }
    uint32_t GetStartTime() const { return m_startTime; }
    uint32_t GetLastUpdateTime() const { return m_lastUpdateTime; }
    uint32_t GetLastDelta() const { return m_lastDelta; }
    // The clock as given, null when none was.
    zj::core::CClock* GetClock() const { return m_clock; }
    void SetClock(zj::core::CClock* clock) { m_clock = clock; }

protected:
    // The update of the animating actions: the base update, then Finish once over. True
    // when the caller should place its target at *elapsed ms: not finished, not over and,
    // with skipZero, some time has passed.
    bool UpdateTimed(uint32_t* elapsed, bool skipZero);
    // Moves the start alone (the speed forms start their time at construction, and a
    // sequence follows its current child).
    void SetStartTime(uint32_t time) { m_startTime = time; }

private:
    bool m_finished = false;
    bool m_stopRequested = false;
    uint32_t m_duration = 0;
    uint32_t m_startTime = 0;
    uint32_t m_lastUpdateTime = 0;
    uint32_t m_lastDelta = 0;
    zj::core::CClock* m_clock = nullptr;
};

using CActionPtr = zj::misc::CRefPtr<CAction>;

// Converts a computed duration in ms to the 32-bit duration: values that are not finite
// or not in 0 to kForever become kForever, the rest are truncated.
uint32_t DurationFromMilliseconds(double ms);

} // namespace qe::actions
