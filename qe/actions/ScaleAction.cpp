/*
 * Resizes a target linearly over time. Both factors apply to the size read at construction, so a
 * later size change from elsewhere does not alter the start and end pairs. Start sets the first
 * pair, Update computes each size from the elapsed time, and ApplyEnd sets the last one.
 */
#include "qe/actions/ScaleAction.h"

namespace qe::actions {

CScaleAction::CScaleAction(CSceneObject* object, float endFactor, uint32_t ms) : m_target(object)
{
    // The duration must be set before Init, which divides by it to get the rate.
    SetDuration(ms);
    Init(1.0f, endFactor);
}

CScaleAction::CScaleAction(CSceneObject* object, float startFactor, float endFactor, uint32_t ms) : m_target(object)
{
    SetDuration(ms);
    Init(startFactor, endFactor);
}

CScaleAction::CScaleAction(zj::gui::CBaseWidget* widget, float startFactor, float endFactor, uint32_t ms)
    : m_target(widget)
{
    SetDuration(ms);
    Init(startFactor, endFactor);
}

void CScaleAction::Init(float startFactor, float endFactor)
{
    SetClock(&m_target.GetClock());
    const zj::misc::CVector2 current = m_target.GetSize();
    m_start = {startFactor * current.x, startFactor * current.y};
    m_end = {endFactor * current.x, endFactor * current.y};
    // An action of 0 ms keeps the start pair until it is over.
    if (GetDuration() != 0) {
        const auto duration = static_cast<float>(GetDuration());
        // The rate is start minus end, hence positive when shrinking, and is subtracted later. A
        // width going from 200 to 100 in 100 ms has rate 1, so at 40 ms it is 160.
        m_rate = {(m_start.x - m_end.x) / duration, (m_start.y - m_end.y) / duration};
    }
}

void CScaleAction::Start(uint32_t time)
{
    CAction::Start(time);
    m_target.SetSize(m_start);
}

void CScaleAction::Update()
{
    uint32_t elapsed = 0;
    if (!UpdateTimed(&elapsed, false) || GetClockTime() == 0)
        return;
    const auto t = static_cast<float>(elapsed);
    m_target.SetSize({m_start.x - m_rate.x * t, m_start.y - m_rate.y * t});
}

void CScaleAction::ApplyEnd()
{
    // With 0 ms the rate stayed 0 and the formula below would give the start pair, so the end pair
    // is set directly.
    if (GetDuration() == 0) {
        m_target.SetSize(m_end);
        return;
    }
    const auto duration = static_cast<float>(GetDuration());
    m_target.SetSize({m_start.x - m_rate.x * duration, m_start.y - m_rate.y * duration});
}

} // namespace qe::actions
