/*
 * Sets an object's alpha from the elapsed time at each update, and to the final value when the
 * action finishes. The value is computed afresh from the start time, so uneven frames add up no
 * error.
 */
#include "qe/actions/AlphaAction.h"

#include "qe/actions/ActionClock.h"

namespace qe::actions {

CAlphaAction::CAlphaAction(CSceneObject* object, float from, float to, uint32_t ms, uint32_t periodMs)
    : m_object(object), m_from(from), m_to(to), m_period(periodMs)
{
    SetDuration(ms);
    SetClock(&GetObjectClock(object));
}

void CAlphaAction::Start(uint32_t time)
{
    CAction::Start(time);
    SetAlpha(m_from);
}

void CAlphaAction::Update()
{
    uint32_t elapsed = 0;
    if (UpdateTimed(&elapsed, false))
        SetAlpha(ValueAt(elapsed));
}

void CAlphaAction::ApplyEnd() { SetAlpha(m_to); }

float CAlphaAction::ValueAt(uint32_t elapsed) const
{
    if (m_period == 0) {
        // An action of 0 ms would divide by 0 before it is over.
        if (GetDuration() == 0)
            return m_from;
        // From 0 to 1 over 400 ms, 100 ms gives 0.25.
        return m_from + (m_to - m_from) * static_cast<float>(elapsed) / static_cast<float>(GetDuration());
    }
    const uint32_t periods = elapsed / m_period;
    const uint32_t rest = elapsed % m_period;
    // From 0.5 to 1 with a period of 200 ms, 50 ms gives 0.375 (period 0, minus), and 250 ms gives
    // 0.625 (period 1, plus).
    const float sign = (periods % 2) != 0 ? 1.0f : -1.0f;
    return m_from + (m_to - m_from) * (static_cast<float>(rest) / static_cast<float>(m_period)) * sign;
}

void CAlphaAction::SetAlpha(float alpha) const
{
    if (CSceneObject* object = m_object.Get())
        object->SetAlpha(alpha);
}

} // namespace qe::actions
