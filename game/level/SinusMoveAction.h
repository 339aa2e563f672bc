#pragma once

// Moves a scene object along a straight line with a zigzag to the side: a triangle wave
// of the amplitude, one wave per period of path travelled.
#include "engine/core/Geometry.h"
#include "qe/actions/Action.h"
#include "qe/actions/ActionTarget.h"

#include <cstdint>

namespace game {

class CSinusMoveAction : public qe::actions::CAction {
public:
    // A duration of 0 counts as 1 ms, a period below 1 as 1 pixel.
    CSinusMoveAction(qe::CSceneObject* object, const zj::misc::CVector2& from, const zj::misc::CVector2& to,
        uint32_t amplitude, uint32_t period, uint32_t durationMs, zj::core::CClock* clock);
    // From the object's position.
    CSinusMoveAction(qe::CSceneObject* object, const zj::misc::CVector2& to, uint32_t amplitude, uint32_t period,
        uint32_t durationMs, zj::core::CClock* clock);

    // Shows the object (when asked to) and puts it at the start.
    void Start(uint32_t time) override;
    void Update() override;
    // At the end point.
    void ApplyEnd() override;

    void SetShowAtStart(bool show) { m_showAtStart = show; }
    const zj::misc::CVector2& GetCurrentPoint() const { return m_current; }

private:
    void Init(const zj::misc::CVector2& from, const zj::misc::CVector2& to, uint32_t amplitude, uint32_t period,
        uint32_t durationMs, zj::core::CClock* clock);
    void MoveTo(const zj::misc::CVector2& point);

    qe::actions::CActionTarget m_target;
    zj::misc::CVector2 m_start{0, 0};
    zj::misc::CVector2 m_current{0, 0};
    zj::misc::CVector2 m_end{0, 0};
    uint32_t m_amplitude = 0;
    uint32_t m_period = 1;
    float m_speed = 0;
    bool m_showAtStart = true;
    float m_length = 0;
    // Unit vectors along and across the path; 0 for a path of no length.
    zj::misc::CVector2 m_direction{0, 0};
    zj::misc::CVector2 m_normal{0, 0};
};

} // namespace game
