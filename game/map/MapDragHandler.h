#pragma once

// Pan gestures on the world map turned into scroll steps: a press, a drag past the
// threshold, then inertia after the release and a spring back out of the closed area,
// with resistance while the top edge is inside it. Steps go to the move callback.
#include "engine/core/Geometry.h"

#include <cstdint>
#include <functional>

namespace game {
class CMapSceneView;
}

namespace game::ui {

class CMapDragHandler {
public:
    enum State { kIdle = 0, kPressed = 1, kDragging = 2, kInertia = 3, kSpringBack = 4 };
    static constexpr int kWheelStep = 70;
    // Longer steps count as this, so a frame hitch does not throw the map far.
    static constexpr int32_t kMaxStepMs = 100;

    using MoveCallback = std::function<void(const zj::misc::IntVector&)>;
    using MayStart = std::function<bool(const zj::misc::IntVector&)>;

    explicit CMapDragHandler(CMapSceneView* view) : m_view(view) {}
    virtual ~CMapDragHandler() = default;

    // kind 1 begin, 2 move, 3 end; handled on a begin: another widget took it.
    virtual bool OnInput(const zj::misc::IntVector& point, float unused, int kind, bool handled);
    virtual void Update();

    void Stop() { m_state = kIdle; }
    void ScrollByWheel(const zj::misc::IntVector& point, int steps);
    void SetPaused(bool paused);
    void SetMoveCallback(MoveCallback callback) { m_move = std::move(callback); }
    void SetMayStart(MayStart mayStart) { m_mayStart = std::move(mayStart); }

    int GetState() const { return m_state; }
    float GetSpeed() const { return m_speed; }

private:
    bool Begin(const zj::misc::IntVector& point, bool handled);
    bool Move(const zj::misc::IntVector& point);
    bool End();
    void Inertia();
    void SpringBack();
    // The step's seconds since the last step, capped; 0 when no time has passed.
    float TakeStep();

    CMapSceneView* m_view;
    int m_threshold = 10;
    int m_state = kIdle;
    zj::misc::IntVector m_last;
    int32_t m_lastTime = 0;
    float m_speed = 0.0f;
    zj::misc::CVector2 m_direction{0.0f, 0.0f};
    MayStart m_mayStart;
    MoveCallback m_move;
    bool m_paused = false;
};

} // namespace game::ui
