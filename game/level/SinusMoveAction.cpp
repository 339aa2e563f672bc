/*
 * Moves an object along a line while swinging it to both sides. Init works out the length and the
 * unit vectors once, Start puts the object at the first point, and Update computes each position
 * from the elapsed time alone, so uneven frames do not add up to an error. MoveTo keeps m_current
 * and the object's position in step.
 */
#include "game/level/SinusMoveAction.h"

#include <cmath>

namespace game {

using zj::misc::CVector2;

CSinusMoveAction::CSinusMoveAction(qe::CSceneObject* object, const CVector2& from, const CVector2& to,
    uint32_t amplitude, uint32_t period, uint32_t durationMs, zj::core::CClock* clock)
    : m_target(object)
{
    Init(from, to, amplitude, period, durationMs, clock);
}

CSinusMoveAction::CSinusMoveAction(qe::CSceneObject* object, const CVector2& to, uint32_t amplitude,
    uint32_t period, uint32_t durationMs, zj::core::CClock* clock)
    : m_target(object)
{
    Init(m_target.GetPosition(), to, amplitude, period, durationMs, clock);
}

void CSinusMoveAction::Init(const CVector2& from, const CVector2& to, uint32_t amplitude, uint32_t period,
    uint32_t durationMs, zj::core::CClock* clock)
{
    SetClock(clock);
    // At least 1 ms, because the speed below and the path in Update are divided by the duration.
    SetDuration(durationMs != 0 ? durationMs : 1);
    m_start = from;
    m_current = from;
    m_end = to;
    m_amplitude = amplitude;
    m_period = period >= 1 ? period : 1;
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    m_length = std::sqrt(dx * dx + dy * dy);
    m_speed = m_length / static_cast<float>(GetDuration());
    // For equal end points both vectors stay 0, which avoids dividing by zero and keeps the object
    // on the start point.
    if (m_length > 0) {
        m_direction = {dx / m_length, dy / m_length};
        // The direction turned by a quarter: a path along (1, 0) has the normal (0, 1).
        m_normal = {-dy / m_length, dx / m_length};
    }
}

void CSinusMoveAction::MoveTo(const CVector2& point)
{
    m_current = point;
    m_target.SetPosition(point);
}

void CSinusMoveAction::Start(uint32_t time)
{
    CAction::Start(time);
    if (m_showAtStart) {
        if (qe::CSceneObject* object = m_target.GetObject())
            object->ClearFlags(qe::CSceneObject::kFlagHidden);
    }
    MoveTo(m_start);
}

void CSinusMoveAction::Update()
{
    CAction::Update();
    if (IsFinished())
        return;
    const uint32_t t = GetElapsed();
    if (t == 0)
        return;
    if (IsOver()) {
        Finish();
        return;
    }
    // Multiplying first keeps whole numbers of pixels exact.
    const auto travelled = static_cast<uint32_t>(static_cast<double>(t) * m_length / GetDuration());
    // With amplitude 10 and period 40, 10 pixels of path give phase 0.25 and a side offset of 10,
    // 20 pixels give 0, 30 pixels give -10, and 50 pixels repeat the value for 10.
    const float phase = static_cast<float>(travelled % m_period) / static_cast<float>(m_period);
    float wave = phase;
    if (phase > 0.25f && phase < 0.75f)
        wave = 0.5f - phase;
    else if (phase >= 0.75f)
        wave = phase - 1.0f;
    const float side = static_cast<float>(m_amplitude) * wave * 4.0f;
    const auto along = static_cast<float>(travelled);
    MoveTo({m_start.x + m_direction.x * along + m_normal.x * side, m_start.y + m_direction.y * along + m_normal.y * side});
}

void CSinusMoveAction::ApplyEnd() { MoveTo(m_end); }

} // namespace game
