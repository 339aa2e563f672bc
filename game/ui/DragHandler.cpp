#include "game/ui/DragHandler.h"

#include "engine/core/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace game {

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// An axis has stopped once its speed is zero or has turned against the glide.
bool HasStopped(float velocity, float deceleration, float t)
{
    const float speed = velocity + deceleration * t;
    return speed == 0 || (speed > 0) != (velocity > 0);
}

// Truncated toward zero, and held to the coordinate range however long the glide.
int32_t GlidePosition(int32_t start, float velocity, float deceleration, float t)
{
    const double position =
        std::trunc(start + static_cast<double>(velocity) * t + static_cast<double>(deceleration) * t * t / 2);
    return static_cast<int32_t>(std::clamp(position, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

// position + (to - from), in 64 bits and held to the coordinate range.
int32_t MovedBy(int32_t position, int32_t to, int32_t from)
{
    const int64_t moved = static_cast<int64_t>(position) + (static_cast<int64_t>(to) - from);
    return static_cast<int32_t>(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
}

float Speed(int32_t to, int32_t from, int32_t elapsed)
{
    return static_cast<float>(static_cast<int64_t>(to) - from) / static_cast<float>(elapsed);
}

} // namespace

CDragHandler::CDragHandler(CDraggable* target, float friction) : m_target(target), m_friction(friction) {}

void CDragHandler::BeginDrag(const CPoint& point)
{
    m_state = kDragging;
    m_elapsed = 0;
    m_startPoint = m_lastPoint = point;
    m_idleTimeout = kIdleTimeoutMs;
}

void CDragHandler::MoveBy(const CPoint& point)
{
    const CPoint position = m_target->GetPosition();
    m_target->MoveTo({MovedBy(position.x, point.x, m_lastPoint.x), MovedBy(position.y, point.y, m_lastPoint.y)});
    m_lastPoint = point;
}

bool CDragHandler::Drag(const CPoint& point)
{
    if (m_state != kDragging)
        return false;
    MoveBy(point);
    m_idleTimeout = kIdleTimeoutMs;
    return true;
}

bool CDragHandler::EndDrag(const CPoint& point)
{
    if (m_state != kDragging)
        return false;
    MoveBy(point);
    m_state = kIdle;
    if (m_friction == 0 || m_elapsed == 0)
        return true;
    // The average speed over the whole drag, in pixels per millisecond.
    m_velocityX = Speed(point.x, m_startPoint.x, m_elapsed);
    m_velocityY = Speed(point.y, m_startPoint.y, m_elapsed);
    if (m_velocityX == 0 && m_velocityY == 0)
        return true;
    m_state = kGliding;
    const double angle = m_velocityX == 0 ? kHalfPi : std::atan(m_velocityY / m_velocityX);
    m_startPoint = m_lastPoint = m_target->GetPosition();
    m_elapsed = 0;
    // Opposite to the speed, split over the axes by the glide's direction.
    const float alongX = static_cast<float>(std::fabs(std::cos(angle) * m_friction));
    const float alongY = static_cast<float>(std::fabs(std::sin(angle) * m_friction));
    m_decelerationX = m_velocityX > 0 ? -alongX : (m_velocityX < 0 ? alongX : 0.0f);
    m_decelerationY = m_velocityY > 0 ? -alongY : (m_velocityY < 0 ? alongY : 0.0f);
    m_stoppedX = m_stoppedY = false;
    return true;
}

void CDragHandler::Update()
{
    const int32_t step = zj::core::GetTimeManager().GetLastDelta();
    // Counted in every state; held at the top rather than wrapping after weeks of frames.
    m_elapsed = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(m_elapsed) + step, INT32_MAX));
    if (m_state == kGliding) {
        Glide();
    } else if (m_state == kDragging) {
        m_idleTimeout -= std::min(step, m_idleTimeout);
        if (m_idleTimeout == 0)
            m_state = kIdle;
    }
}

void CDragHandler::Glide()
{
    const float t = static_cast<float>(m_elapsed);
    m_stoppedX = m_stoppedX || HasStopped(m_velocityX, m_decelerationX, t);
    m_stoppedY = m_stoppedY || HasStopped(m_velocityY, m_decelerationY, t);
    if (m_stoppedX && m_stoppedY) {
        m_state = kIdle;
        return;
    }
    const CPoint current = m_target->GetPosition();
    const CPoint wanted{
        m_stoppedX ? current.x : GlidePosition(m_startPoint.x, m_velocityX, m_decelerationX, t),
        m_stoppedY ? current.y : GlidePosition(m_startPoint.y, m_velocityY, m_decelerationY, t),
    };
    m_target->MoveTo(wanted);
    const CPoint reached = m_target->GetPosition();
    if (reached.x != wanted.x && reached.y != wanted.y)
        m_state = kIdle;
}

} // namespace game
