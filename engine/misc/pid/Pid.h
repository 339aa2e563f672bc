#pragma once

// A scalar PID controller on its own timer of the root clock (milliseconds), and a 2D
// value driven by a pair of them. The integral starts at the start value, so a fresh
// controller outputs about its start value and moves toward its target.
#include "engine/core/Geometry.h"

#include <cstdint>
#include <memory>

namespace zj::core {
class CTimer;
}

namespace zj::misc {

// The controller's parameters, copied into every controller made from them.
struct CPidParameters {
    float kp;
    float ki;
    float kd;
    float tolerance; // settled when the error is at most this
    float outputMin; // both 0: no limit
    float outputMax;
    int32_t maxStep; // longest time step of one update in ms; 0 or less: no limit
};

template <typename T>
class CPid;

template <>
class CPid<float> {
public:
    CPid(const CPidParameters& parameters, float target, float start);
    // Copies every value; the copy runs on a clone of the timer.
    CPid(const CPid& source);
    CPid& operator=(const CPid&) = delete;
    ~CPid();

    // One update with the measured input; nothing while the timer has not advanced.
    void Step(float input);
    // A new target; not settled until a step finds the error within the tolerance.
    void SetTarget(float target);

    float GetTarget() const { return m_target; }
    float GetOutput() const { return m_output; }
    float GetIntegral() const { return m_integral; }
    bool IsSettled() const { return m_settled; }
    const CPidParameters& GetParameters() const { return m_parameters; }

private:
    CPidParameters m_parameters;
    zj::core::CTimer* m_timer;
    float m_target;
    float m_output;
    float m_previousError = 0;
    float m_integral;
    int32_t m_lastTime = 0;
    bool m_settled = false;
};

using CPidPtr = std::shared_ptr<CPid<float>>;

// A point whose axes each move under their own controller while one runs.
class CPidPoint {
public:
    CPidPoint(const CVector2& value, const CPidParameters& parameters) : value(value), parameters(parameters) {}
    // Running controllers are copied with cloned timers.
    CPidPoint(const CPidPoint& source);
    CPidPoint& operator=(const CPidPoint& source);

    // New controllers for both axes, from the current value to the point.
    void SetTarget(const CVector2& point);
    // Steps the running controllers; a settled axis takes its target and drops its controller.
    void UpdatePids();
    // Per axis the running controller's target, else the current value.
    CVector2 GetDestination() const;
    // Drops both controllers; the value stays where it is.
    void StopPids();
    bool IsRunning() const { return m_x || m_y; }

    CVector2 value;
    CPidParameters parameters;

private:
    CPidPtr m_x;
    CPidPtr m_y;
};

} // namespace zj::misc
