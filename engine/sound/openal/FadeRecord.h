#pragma once

#include "engine/core/Clock.h"

namespace zj::sound {

// The clock every timer of every sound is made on: the audio manager's, or the root
// clock while there is no manager.
zj::core::CClock* GetSoundClock();

// A timer that belongs to one object: a copy gets a clone, destruction frees it.
class COwnedTimer {
public:
    explicit COwnedTimer(zj::core::CClock* clock);
    COwnedTimer(const COwnedTimer& other);
    COwnedTimer(COwnedTimer&& other) noexcept;
    COwnedTimer& operator=(COwnedTimer other) noexcept;
    ~COwnedTimer();

    zj::core::CTimer* Get() const { return m_timer; }
    // The timer's total milliseconds.
    float Reading() const { return static_cast<float>(m_timer->total); }

private:
    zj::core::CTimer* m_timer;
};

// A change of one value (volume, pan, or none for the stop ramp) by delta, spread
// linearly over [start, end] of its own timer, so pausing the timer freezes it.
struct CFadeRecord {
    // Inactive: start = end = last = the reading - 1000, no delta.
    CFadeRecord();
    // Starts delayMs from now and lasts durationMs.
    CFadeRecord(float delayMs, float durationMs, float delta);

    // Something is left to do: a span to run, or a whole delta due at one instant.
    bool IsActive() const { return start != end || delta != 0.0f; }
    // The part of delta due since the last step; last becomes the reading.
    float Step();

    COwnedTimer timer;
    float start;
    float end;
    float last; // the reading at the previous step
    float delta;
};

} // namespace zj::sound
