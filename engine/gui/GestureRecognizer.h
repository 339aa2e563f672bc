#pragma once

// The base of the gesture recognisers the widget manager owns and feeds: a small state
// machine given the left-button presses, moves and releases with the pointer positions
// (window pixels) and the time of the message. The manager resets a finished one at the
// next press and gives it nothing before that.
#include "platform/window/WinUserTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zj::gui {
class CWidgetManagerBase;
}

namespace zj::gui::gestures {

// Recogniser states.
constexpr int32_t kStatePossible = 0;
constexpr int32_t kStateBegan = 1;
constexpr int32_t kStateEnded = 3;
constexpr int32_t kStateCancelled = 4;
constexpr int32_t kStateFailed = 5;
constexpr int32_t kStateRecognized = 6;

// Gesture types, handed to the platform shell when a recogniser is added.
constexpr int32_t kGestureTap = 2;
constexpr int32_t kGestureDrag = 4;
constexpr int32_t kGestureSwipe = 6;

using CPointerPositions = std::vector<platform::POINT>;

class CBaseGestureRecognizer {
public:
    CBaseGestureRecognizer(std::string name, int32_t type) : m_name(std::move(name)), m_type(type) {}
    virtual ~CBaseGestureRecognizer() = default;

    virtual void OnMouseDown(const CPointerPositions& /*positions*/, int32_t /*time*/) {}
    virtual void OnMouseMove(const CPointerPositions& /*positions*/, int32_t /*time*/) {}
    virtual void OnMouseUp(const CPointerPositions& /*positions*/, int32_t /*time*/) {}
    // Once per frame.
    virtual void Update() {}
    virtual void Reset() { m_state = kStatePossible; }

    int32_t GetState() const { return m_state; }
    // Ended, cancelled or failed.
    bool IsFinished() const
    {
        return m_state == kStateEnded || m_state == kStateCancelled || m_state == kStateFailed;
    }
    const std::string& GetName() const { return m_name; }
    int32_t GetType() const { return m_type; }
    // The manager that gets the reports; set when it adds the recogniser.
    void SetManager(CWidgetManagerBase* manager) { m_manager = manager; }

protected:
    void SetState(int32_t state) { m_state = state; }
    // Reports to the manager, points in window pixels; nothing without a manager.
    void ReportTap(const platform::POINT& point);
    void ReportPan(const platform::POINT& point, float velocity, int32_t panState);
    void ReportSwipe(const platform::POINT& point, int32_t direction);

private:
    int32_t m_state = kStatePossible;
    std::string m_name;
    int32_t m_type;
    CWidgetManagerBase* m_manager = nullptr;
};

} // namespace zj::gui::gestures
