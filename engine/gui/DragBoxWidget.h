#pragma once

// A clipping viewport holding one inner box that slides along the drag box's layout
// orientation when the user drags. Pans set the target of a PID controller whose output
// moves the inner box each frame, so the content follows the finger with a smooth lag;
// when the drag ends the box snaps to a child's start or end by its stick mode within the
// anchor limit, or springs back inside the viewport.
#include "engine/gui/Widget.h"
#include "engine/misc/pid/Pid.h"

#include <cstdint>
#include <functional>

namespace zj::gui {

class CDragBoxWidget : public CWidget {
public:
    enum EState { kIdle = 0, kTouched = 1, kMoved = 2, kDragging = 3, kAnimating = 4, kCaught = 5 };
    enum EStickMode { kStickNone = 0, kStickUpLeft = 1, kStickDownRight = 2, kStickByWay = 3 };

    CDragBoxWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    // Settings copied; the copy starts idle, unlocked and without a controller.
    CDragBoxWidget(const CDragBoxWidget& source);
    ~CDragBoxWidget() override;

    bool OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    bool OnPan(const platform::POINT& point, float velocity, int32_t state, int pass) override;
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    void Render(zj::graphics::CRenderer& renderer) override;
    void Update() override;
    CBaseWidget* Clone() override { return new CDragBoxWidget(*this); }

    void SetDragLocked(bool locked) { m_dragLocked = locked; }
    // The last child of the inner box, in child order, whose start lies inside the box.
    CWidgetPtr GetCurrentPage();
    void ScrollToChild(CBaseWidget* child, bool immediate);
    // Only while idle; held so that the inner box neither leaves a gap at the start nor
    // ends before the box's end.
    void ScrollTo(float position, bool immediate);

    int GetState() const { return m_state; }
    float GetOffset() const { return m_offset; }
    int32_t GetThreshold() const { return m_threshold; }
    uint32_t GetAnchorLimit() const { return m_anchorLimit; }
    int GetStickMode() const { return m_stickMode; }
    float GetStartInset() const { return m_startInset; }
    const zj::misc::CPidParameters& GetParameters() const { return m_parameters; }
    const zj::misc::CPidPtr& GetController() const { return m_controller; }
    void SetStopCallback(std::function<void()> callback) { m_stopCallback = std::move(callback); }

private:
    bool IsHorizontal() const;
    float Along(const CVector2& value) const { return IsHorizontal() ? value.x : value.y; }
    // The only child, else the drag box itself.
    CBaseWidget& Inner();
    // Moves the only child along the axis; nothing with no child or several.
    void MoveInner(float delta);
    void StartController(float target, float start);
    // The drag has ended: animating towards the snap target.
    void EndDrag();
    void SetSnapTarget();
    // The scans of the inner box's children for a snap distance; false for none.
    bool ScanStarts(float& move);
    bool ScanEnds(float& move);
    void ReadSettings(const zj::core::CSettingsGroup& node);

    zj::misc::CPidPtr m_controller;
    zj::misc::CPidParameters m_parameters{0.01f, 0.01f, 0.01f, 10.0f, 0.0f, 0.0f, 100};
    int m_state = kIdle;
    float m_offset = 0;
    int32_t m_threshold = 10;
    int32_t m_lastCoordinate = 0;
    bool m_forward = false;
    uint32_t m_anchorLimit = 0;
    int m_stickMode = kStickNone;
    bool m_debugDraw = false;
    float m_scale = 1.0f;
    std::function<void()> m_stopCallback;
    float m_startInset = 0;
    bool m_dragLocked = false;
};

} // namespace zj::gui
