#pragma once

// The progress the start screen's login panel shows while the game gets ready: a run from
// a start value to an end value, so that one progress can take over from another on the
// same bar without the bar jumping back. Simulated (a countdown of frame time) or real (the
// package-download plug-in's own figure). Held by shared pointers.
#include "game/app/DtTimer.h"

#include <functional>

namespace game {

namespace api {
class IProgressPlugin;
}

// Seconds from configuration as timer milliseconds; a huge value saturates instead of
// overflowing.
int SecondsToMilliseconds(int seconds);

class CProgress {
public:
    // The end value is held to 0..1; the start value is 0.
    explicit CProgress(float endValue);
    virtual ~CProgress() = default;
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

    // Once per frame while shown.
    virtual void Update() = 0;
    // How far the run has gone, 0..1.
    virtual float GetRawProgress() = 0;

    // The raw progress mapped onto start..end.
    float GetValue();
    // Held to 0..1; the log line carries the value as given.
    void SetStartValue(float value);
    float GetStartValue() const { return m_startValue; }
    float GetEndValue() const { return m_endValue; }

private:
    float m_startValue = 0;
    float m_endValue;
};

// Runs for a fixed time from its first update, then calls back once.
class CFakeProgress : public CProgress {
public:
    using Callback = std::function<void()>;

    // The callback may be empty; the delay is in seconds.
    CFakeProgress(Callback callback, int delay, float endValue);

    void Update() override;
    // 1 before the first update (the timer is stopped) and after the time has run out.
    float GetRawProgress() override;

private:
    helpers::CDtTimer m_timer;
    bool m_notStarted = true;
};

// Reports the package-download plug-in taken at construction; without one it is complete.
class CRealProgress : public CProgress {
public:
    explicit CRealProgress(float endValue);

    void Update() override;
    float GetRawProgress() override;

private:
    api::IProgressPlugin* m_plugin;
};

} // namespace game
