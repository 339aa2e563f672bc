#pragma once

// A tall content widget that the user drags up and down inside the window area it took
// when it was loaded (its viewport), with a glide after the release. Only the part inside
// the viewport is drawn and receives presses and taps. Owners may run actions on it.
#include "engine/graphics/RenderTypes.h"
#include "engine/gui/Widget.h"
#include "game/ui/DragHandler.h"
#include "qe/actions/ActionList.h"

#include <cstdint>

namespace game {

class CScrollWidget : public zj::gui::CWidget, public CDragHandler::CDraggable {
public:
    // Gesture states of OnDrag.
    static constexpr int32_t kDragBegin = 1;
    static constexpr int32_t kDragMove = 2;
    static constexpr int32_t kDragEnd = 3;

    // Empty name, layer 0, event mask 0.
    CScrollWidget();
    // The viewport; a handler of its own and an empty action list.
    CScrollWidget(const CScrollWidget& source);
    CScrollWidget& operator=(const CScrollWidget&) = delete;

    zj::gui::CBaseWidget* Clone() override { return new CScrollWidget(*this); }
    // The engine widget's attributes; the viewport becomes the loaded position and height.
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    void Render(zj::graphics::CRenderer& renderer) override;
    void Update() override;
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    bool OnDoubleClick(const platform::POINT& point, uint32_t modifiers, int pass) override;
    bool OnTap(const platform::POINT& point, int pass) override;

    // A pan gesture in the parent's coordinates; a drag begins only inside the viewport.
    void OnDrag(const platform::POINT& point, int32_t state);
    // The part inside the viewport, in the widget's own coordinates.
    zj::graphics::CRectF GetVisibleRect() const;
    // Back to the viewport's start, the children in rows of perRow (one row when 0 or less)
    // from (0, 0), and the height of all rows.
    void ArrangeChildren(int32_t perRow);

    // Only y moves, and only when the content is at least as tall as the viewport; it stays
    // between the viewport's top and the place where its bottom meets the viewport's bottom.
    void MoveTo(const CDragHandler::CPoint& point) override;
    // The position cut toward zero.
    CDragHandler::CPoint GetPosition() override;
    using zj::gui::CBaseWidget::GetPosition;

    qe::actions::CActionList& GetActionList() { return m_actions; }
    const CDragHandler& GetDragHandler() const { return m_dragHandler; }
    float GetViewportX() const { return m_viewportX; }
    float GetViewportTop() const { return m_viewportTop; }
    float GetViewportHeight() const { return m_viewportHeight; }

private:
    static constexpr float kFriction = 0.004f;

    // The local point lies in the visible part.
    bool IsVisiblePoint(const platform::POINT& point) const;
    // The parent's point lies in the viewport, edges included.
    bool IsInViewport(const platform::POINT& point) const;
    void SetHeightKeepingChildren(float height);

    CDragHandler m_dragHandler;
    float m_viewportX = 0;
    float m_viewportTop = 0;
    float m_viewportHeight = 0;
    qe::actions::CActionList m_actions;
};

} // namespace game
