/*
 * Counts a level's time up towards a limit and tells the rest of the game how much is left. Start
 * sets the limit but leaves the count frozen, so nothing moves until SetFrozen(false). Each Tick
 * then adds the level clock's frame time, records the step for GetDelta and may send the hurry-up
 * event. Limit changes go through SetLimit, which leaves the reporting of a reached end to the
 * next Tick.
 */
#include "game/level/LevelTimer.h"

#include "engine/core/Clock.h"
#include "game/app/BaseScene.h"
#include "game/app/ConfigManager.h"
#include "game/app/Events.h"
#include "qe/Level.h"

#include <algorithm>

namespace game {

namespace {

constexpr int kDefaultHurrySeconds = 10;
// A limit past this would not fit the unsigned count.
constexpr int64_t kMaxLimitMs = UINT32_MAX;

uint32_t ReadHurryTime()
{
    const Value& settings = GetProjectConfig("misc.config")["config"]["game_scene"];
    const int seconds =
        settings.HasKey("hurry_up_time") ? settings["hurry_up_time"].AsInt() : kDefaultHurrySeconds;
    // Widened to 64 bits before multiplying, so a large setting cannot overflow; a negative one
    // becomes 0.
    return static_cast<uint32_t>(std::clamp<int64_t>(static_cast<int64_t>(seconds) * 1000, 0, kMaxLimitMs));
}

} // namespace

LevelTimer::LevelTimer(CBaseScene* scene) : m_scene(scene), m_hurryTime(ReadHurryTime())
{
}

void LevelTimer::Start(float seconds)
{
    SetLimit(static_cast<int64_t>(seconds * 1000.0));
    m_frozen = true;
    m_hurryArmed = m_limit > m_hurryTime;
}

void LevelTimer::AddSeconds(int seconds)
{
    SetLimit(static_cast<int64_t>(m_limit) + static_cast<int64_t>(seconds) * 1000);
    m_advanced = true;
    RearmHurry();
}

void LevelTimer::SetLimitSeconds(int seconds)
{
    SetLimit(static_cast<int64_t>(seconds) * 1000);
    m_advanced = true;
    RearmHurry();
}

void LevelTimer::SetLimit(int64_t limitMs)
{
    m_limit = static_cast<uint32_t>(std::clamp<int64_t>(limitMs, 0, kMaxLimitMs));
    // With nothing elapsed no end is left pending, so a limit of 0 set before the first frame is
    // over at once, without an advancing tick.
    if (m_elapsed >= m_limit && m_elapsed > 0) {
        m_elapsed = m_limit;
        m_overPending = true;
    } else {
        m_overPending = false;
    }
}

void LevelTimer::RearmHurry()
{
    if (Left() > static_cast<int64_t>(m_hurryTime))
        m_hurryArmed = true;
}

void LevelTimer::Tick()
{
    qe::CLevel* level = m_scene ? m_scene->GetLevel().get() : nullptr;
    if (level == nullptr)
        return;
    if (m_overPending) {
        // The limit came down to the elapsed time: report the end once.
        m_overPending = false;
        m_advanced = true;
        m_delta = static_cast<int32_t>(m_elapsed) - m_lastWhole;
        m_lastWhole = static_cast<int32_t>(m_elapsed);
        // A lowered limit pulls the count back: from 50000 to 40000 ms the step is -10000,
        // reported as 0.
        m_delta = std::max(m_delta, 0);
        return;
    }
    if (m_elapsed >= m_limit)
        return;
    if (!m_frozen) {
        const int32_t frame = std::max(level->GetActionClock()->lastDelta, 0);
        m_elapsed = static_cast<uint32_t>(std::min<int64_t>(static_cast<int64_t>(m_elapsed) + frame, m_limit));
    }
    if (static_cast<int32_t>(m_elapsed) != m_lastWhole) {
        m_advanced = true;
        m_delta = static_cast<int32_t>(m_elapsed) - m_lastWhole;
        m_lastWhole = static_cast<int32_t>(m_elapsed);
    } else {
        m_advanced = false;
    }
    // Checked even while frozen, so a limit cut below the hurry time warns at the next tick.
    if (m_hurryArmed && Left() < static_cast<int64_t>(m_hurryTime)) {
        m_hurryArmed = false;
        SendEvent(MakeEvent("hurry_up"));
    }
}

uint32_t LevelTimer::GetRemaining(bool milliseconds) const
{
    if (m_elapsed >= m_limit)
        return 0;
    if (milliseconds)
        return m_limit - m_elapsed;
    // A limit of 90500 ms with 1600 elapsed gives 90 - 1 = 89, though 88900 ms are left.
    return m_limit / 1000 - m_elapsed / 1000;
}

} // namespace game
