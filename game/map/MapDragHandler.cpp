/*
 * Runs the map's scroll gesture as one state machine: input moves it between rest, press and drag,
 * and frames carry on what the release left. End picks rest, inertia or the spring back from the
 * view's closed ratio and the last drag speed, and Update then plays the last two. Drag, inertia
 * and spring take their time from one shared m_lastTime through TakeStep, so no stretch of time is
 * spent twice. Without a move callback both input and updates do nothing.
 */
#include "game/map/MapDragHandler.h"

#include "engine/core/TimeManager.h"
#include "game/map/MapSceneView.h"

#include <algorithm>
#include <cmath>

namespace game::ui {

namespace {

int32_t Now()
{
    return zj::core::GetTimeManager().GetTime();
}

// Inertia slows by this many px/s each second in the open part, r x the factor inside
// the closed part; the spring back runs at r x its factor + its base.
constexpr float kDeceleration = 2000.0f;
constexpr float kClosedDeceleration = 50000.0f;
constexpr float kSpringFactor = 9990.0f;
constexpr float kSpringBase = 10.0f;
constexpr float kStoppedSpeed = 0.01f;

} // namespace

bool CMapDragHandler::OnInput(const zj::misc::IntVector& point, float /*unused*/, int kind, bool handled)
{
    if (!m_move)
        return false;
    switch (kind) {
    case 1:
        return Begin(point, handled);
    case 2:
        return Move(point);
    case 3:
        return End();
    default:
        return false;
    }
}

// A press is also taken while the map glides or springs back, which catches it; a second begin
// during a press or drag is refused. The zeroed speed keeps a plain tap from starting inertia.
bool CMapDragHandler::Begin(const zj::misc::IntVector& point, bool handled)
{
    if (handled || (m_state != kIdle && m_state != kInertia && m_state != kSpringBack))
        return false;
    m_last = point;
    m_state = kPressed;
    m_speed = 0.0f;
    m_lastTime = Now();
    return true;
}

bool CMapDragHandler::Move(const zj::misc::IntVector& point)
{
    const float dx = static_cast<float>(point.x - m_last.x);
    const float dy = static_cast<float>(point.y - m_last.y);
    const float distance = std::sqrt(dx * dx + dy * dy);
    // m_last stays at the press point until the threshold is passed, so small moves add up: at 10
    // px it is still a press, beyond that a drag. The move that starts the drag scrolls nothing;
    // the next one covers the whole way from the press.
    if (m_state == kPressed) {
        if (distance <= static_cast<float>(m_threshold))
            return true;
        m_state = kIdle;
        if (m_mayStart && !m_mayStart(m_last))
            return true;
        m_state = kDragging;
        return true;
    }
    if (m_state != kDragging)
        return false;
    const float resistance = 1.0f - m_view->GetClosedRatio();
    m_move({static_cast<int>(dx * resistance), static_cast<int>(dy * resistance)});
    const float dt = TakeStep();
    if (dt > 0.0f) {
        m_speed = distance / dt;
        if (distance > 0.0f)
            m_direction = {dx / distance, dy / distance};
    }
    m_last = point;
    return true;
}

bool CMapDragHandler::End()
{
    if (m_state != kPressed && m_state != kDragging)
        return false;
    if (m_view->GetClosedRatio() != 0.0f) {
        m_state = kSpringBack;
    } else if (m_speed > kStoppedSpeed) {
        m_state = kInertia;
    } else {
        m_state = kIdle;
        return true;
    }
    m_lastTime = Now();
    return true;
}

float CMapDragHandler::TakeStep()
{
    const int32_t now = Now();
    if (now <= m_lastTime)
        return 0.0f;
    // A gap of 250 ms counts as 0.1 s; the other 150 ms are dropped, since m_lastTime still moves
    // up to now.
    const float dt = static_cast<float>(std::min(now - m_lastTime, kMaxStepMs)) / 1000.0f;
    m_lastTime = now;
    return dt;
}

void CMapDragHandler::Update()
{
    if (!m_move || (m_paused && (m_state == kInertia || m_state == kSpringBack)))
        return;
    if (m_state == kInertia)
        Inertia();
    // Tested after Inertia, which may have switched to the spring back in this same update.
    if (m_state == kSpringBack)
        SpringBack();
}

void CMapDragHandler::Inertia()
{
    const float ratio = m_view->GetClosedRatio();
    if (ratio > 0.99f)
        m_state = kSpringBack;
    if (m_speed > kStoppedSpeed) {
        const float dt = TakeStep();
        if (dt > 0.0f) {
            m_move({static_cast<int>(m_direction.x * m_speed * dt), static_cast<int>(m_direction.y * m_speed * dt)});
            // At 1000 px/s a 20 ms frame takes off 40 px/s in the open part, but 500 at a closed
            // ratio of 0.5.
            m_speed -= (ratio == 0.0f ? kDeceleration : ratio * kClosedDeceleration) * dt;
        }
        return;
    }
    m_state = ratio == 0.0f ? kIdle : kSpringBack;
}

void CMapDragHandler::SpringBack()
{
    const float ratio = m_view->GetClosedRatio();
    if (ratio == 0.0f) {
        m_state = kIdle;
        return;
    }
    m_speed = ratio * kSpringFactor + kSpringBase;
    m_direction = {0.0f, -1.0f};
    const float dt = TakeStep();
    if (dt <= 0.0f)
        return;
    // Near the start the step would truncate to nothing at short frames and the spring
    // back would never end; it moves a pixel at least.
    m_move({0, std::min(-1, static_cast<int>(-m_speed * dt))});
}

void CMapDragHandler::ScrollByWheel(const zj::misc::IntVector& point, int steps)
{
    m_last = point;
    m_state = kIdle;
    if (m_move)
        m_move({0, steps * kWheelStep});
}

void CMapDragHandler::SetPaused(bool paused)
{
    // The clock restarts on resume, so the pause itself is not spent as a step.
    if (m_paused && !paused)
        m_lastTime = Now();
    m_paused = paused;
}

} // namespace game::ui
