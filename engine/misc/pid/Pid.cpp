/*
 * Steps a float toward a target with a PID law over elapsed timer time, and moves a 2D point with
 * one such controller per axis. The point's SetTarget builds both controllers; each UpdatePids
 * feeds an axis value in as the measurement and takes the output back as the new value. An axis
 * whose error falls within the tolerance gets the exact target and loses its controller, so the
 * point counts as running until both are gone.
 */
#include "engine/misc/pid/Pid.h"

#include "engine/core/Clock.h"
#include "engine/core/TimeManager.h"

#include <algorithm>
#include <cmath>

namespace zj::misc {

CPid<float>::CPid(const CPidParameters& parameters, float target, float start)
    : m_parameters(parameters)
    , m_timer(zj::core::GetTimeManager().CreateTimer(nullptr))
    , m_target(target)
    , m_output(start)
    , m_integral(start)
{
}

CPid<float>::CPid(const CPid& source)
    : m_parameters(source.m_parameters)
    , m_timer(source.m_timer->Clone())
    , m_target(source.m_target)
    , m_output(source.m_output)
    , m_previousError(source.m_previousError)
    , m_integral(source.m_integral)
    , m_lastTime(source.m_lastTime)
    , m_settled(source.m_settled)
{
}

CPid<float>::~CPid()
{
    zj::core::CTimer::Destroy(m_timer);
}

void CPid<float>::Step(float input)
{
    const int32_t now = m_timer->total;
    int32_t dt = now - m_lastTime;
    // A zero dt would divide by zero in the derivative term, so such a call leaves the output and
    // the settled state as they were.
    if (dt == 0)
        return;
    if (m_parameters.maxStep > 0 && dt > m_parameters.maxStep)
        dt = m_parameters.maxStep;
    const float step = static_cast<float>(dt);
    const float error = m_target - input;
    const float integral = m_parameters.ki * step * error + m_integral;
    // The previous error starts at 0, so the first step's derivative term sees the whole error as
    // change.
    m_output = m_parameters.kp * error + integral + m_parameters.kd / step * (error - m_previousError);
    if (m_parameters.outputMin != 0 || m_parameters.outputMax != 0) {
        // std::clamp needs its lower bound first, so limits given in reverse are sorted here: 25
        // and -5 hold the output within -5 to 25.
        m_output = std::clamp(m_output, std::min(m_parameters.outputMin, m_parameters.outputMax),
            std::max(m_parameters.outputMin, m_parameters.outputMax));
    }
    m_integral = integral;
    m_previousError = error;
    m_lastTime = now;
    m_settled = m_parameters.tolerance >= std::fabs(error);
}

void CPid<float>::SetTarget(float target)
{
    // The integral and the previous error stay, so the output carries on from where it was.
    m_target = target;
    m_settled = false;
}

namespace {

// Gives the copy a controller of its own; sharing the pointer would let two points step one
// controller.
CPidPtr CopyOf(const CPidPtr& pid)
{
    return pid ? std::make_shared<CPid<float>>(*pid) : nullptr;
}

// One axis: a step with its value, then the target once settled, else the output.
void UpdateAxis(CPidPtr& pid, float& value)
{
    if (!pid)
        return;
    pid->Step(value);
    if (pid->IsSettled()) {
        value = pid->GetTarget();
        pid = nullptr;
    } else {
        value = pid->GetOutput();
    }
}

} // namespace

CPidPoint::CPidPoint(const CPidPoint& source)
    : value(source.value), parameters(source.parameters), m_x(CopyOf(source.m_x)), m_y(CopyOf(source.m_y))
{
}

CPidPoint& CPidPoint::operator=(const CPidPoint& source)
{
    if (this != &source) {
        value = source.value;
        parameters = source.parameters;
        m_x = CopyOf(source.m_x);
        m_y = CopyOf(source.m_y);
    }
    return *this;
}

void CPidPoint::SetTarget(const CVector2& point)
{
    m_x = std::make_shared<CPid<float>>(parameters, point.x, value.x);
    m_y = std::make_shared<CPid<float>>(parameters, point.y, value.y);
}

void CPidPoint::UpdatePids()
{
    UpdateAxis(m_x, value.x);
    UpdateAxis(m_y, value.y);
}

CVector2 CPidPoint::GetDestination() const
{
    return {m_x ? m_x->GetTarget() : value.x, m_y ? m_y->GetTarget() : value.y};
}

void CPidPoint::StopPids()
{
    m_x = nullptr;
    m_y = nullptr;
}

} // namespace zj::misc
