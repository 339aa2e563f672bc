#pragma once

// An animated scroll of the world map by a given distance (bringing an unlocked blocker
// into view): a hidden widget is moved by the scene engine's move action and its steps
// are reported as whole-pixel deltas.
#include "engine/core/Geometry.h"
#include "engine/gui/BaseWidget.h"
#include "qe/actions/ActionList.h"

#include <cstdint>
#include <functional>

namespace game {

class CMapMoveHandler {
public:
    static constexpr float kAcceleration = 0.0005f;
    using MoveCallback = std::function<void(const zj::misc::IntVector&)>;

    CMapMoveHandler();
    virtual ~CMapMoveHandler();
    CMapMoveHandler(const CMapMoveHandler&) = delete;
    CMapMoveHandler& operator=(const CMapMoveHandler&) = delete;

    // A running move is dropped without its completion.
    void MoveTo(const zj::misc::IntVector& delta, int32_t ms, std::function<void()> completion);
    virtual void Update();
    void OnMoveFinished();

    bool IsBusy() const { return m_busy; }
    void SetMoveCallback(MoveCallback callback) { m_move = std::move(callback); }

private:
    zj::gui::CWidgetPtr m_target;
    qe::actions::CActionList m_actions;
    zj::misc::IntVector m_last;
    bool m_busy = false;
    MoveCallback m_move;
    std::function<void()> m_completion;
};

} // namespace game
