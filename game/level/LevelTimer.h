#pragma once

// The level's countdown in milliseconds, counted on the level's own clock, with the
// hurry-up warning sent once when little time is left.
#include <cstdint>

namespace game {

class CBaseScene;

class LevelTimer {
public:
    // Hurry time: misc.config "config" "game_scene" "hurry_up_time" in seconds, 10 when
    // missing. The scene is not owned; its level gives the frame time.
    explicit LevelTimer(CBaseScene* scene);

    // The limit from seconds; frozen, and armed when the limit exceeds the hurry time.
    void Start(float seconds);
    void AddSeconds(int seconds);
    void SetLimitSeconds(int seconds);
    // Once per frame while the level runs.
    void Tick();

    // The ms moved by the last tick when it moved, else 0.
    int GetDelta() const { return m_advanced ? m_delta : 0; }
    // Limit minus elapsed, never below 0; in seconds each term is truncated on its own.
    uint32_t GetRemaining(bool milliseconds) const;
    // Over only once a tick has reported it, so that a limit lowered to or below the
    // elapsed time still gets its advancing tick.
    bool IsOver() const { return m_elapsed >= m_limit && !m_overPending; }
    bool IsAdvanced() const { return m_advanced; }
    void SetFrozen(bool frozen) { m_frozen = frozen; }
    bool IsFrozen() const { return m_frozen; }
    bool IsHurryArmed() const { return m_hurryArmed; }
    uint32_t GetLimit() const { return m_limit; }
    uint32_t GetElapsed() const { return m_elapsed; }
    uint32_t GetHurryTime() const { return m_hurryTime; }

private:
    // A limit at or below the elapsed time ends the countdown at the next tick.
    void SetLimit(int64_t limitMs);
    // Armed again when more than the hurry time is left; never disarmed here.
    void RearmHurry();
    int64_t Left() const { return static_cast<int64_t>(m_limit) - static_cast<int64_t>(m_elapsed); }

    CBaseScene* m_scene;
    uint32_t m_limit = 0;
    uint32_t m_elapsed = 0;
    int32_t m_lastWhole = 0;
    bool m_advanced = false;
    int32_t m_delta = 0;
    bool m_frozen = false;
    bool m_hurryArmed = false;
    uint32_t m_hurryTime = 0;
    bool m_overPending = false;
};

} // namespace game
