#pragma once

// Drag and glide of a target: the target follows the pointer while dragged, and after the
// release glides on at the drag's average speed, slowing by the friction until it stops or
// the target refuses to move further. A drag held still for 3000 ms ends by itself.
#include <cstdint>

namespace game {

class CDragHandler {
public:
    struct CPoint {
        int32_t x = 0;
        int32_t y = 0;
    };

    // What the handler moves; it may refuse or limit a position (a scroll widget keeps its
    // content inside its bounds).
    class CDraggable {
    public:
        virtual void MoveTo(const CPoint& point) = 0;
        virtual CPoint GetPosition() = 0;

    protected:
        ~CDraggable() = default;
    };

    enum State : int32_t { kIdle = 0, kDragging = 1, kGliding = 2 };

    static constexpr int32_t kIdleTimeoutMs = 3000;

    // The target is not owned. Friction is in pixels per millisecond squared.
    CDragHandler(CDraggable* target, float friction);

    // From any state; a glide in progress stops.
    void BeginDrag(const CPoint& point);
    // False outside a drag.
    bool Drag(const CPoint& point);
    // False outside a drag; otherwise the last move, then a glide when the drag moved.
    bool EndDrag(const CPoint& point);
    // Once per frame, with the time manager's frame step.
    void Update();

    State GetState() const { return static_cast<State>(m_state); }

private:
    void MoveBy(const CPoint& point);
    void Glide();

    CDraggable* m_target;
    int32_t m_state = kIdle;
    CPoint m_startPoint;
    CPoint m_lastPoint;
    float m_velocityX = 0;
    float m_velocityY = 0;
    float m_decelerationX = 0;
    float m_decelerationY = 0;
    float m_friction;
    int32_t m_elapsed = 0;
    bool m_stoppedX = false;
    bool m_stoppedY = false;
    int32_t m_idleTimeout = 0;
};

} // namespace game
