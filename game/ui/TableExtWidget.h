#pragma once

// The extended table: added items laid out in a grid of rows and columns and, when asked,
// scrolled vertically by dragging, with a fling that slows down after the release. The
// items are children, so the engine updates and draws them; a scrolling table draws them
// inside its own rectangle only.
#include "engine/gui/Widget.h"

#include <cstdint>
#include <vector>

namespace game {

class CTableExtWidget : public zj::gui::CWidget {
public:
    // How fast a fling slows down, in pixels per second per second.
    static constexpr float kFlingDeceleration = 200;
    // A fling advances once this many seconds have passed since its last step.
    static constexpr float kFlingStepSeconds = 0.02f;
    // A drag starts once the pointer is farther than this from where it began.
    static constexpr double kDragStartDistance = 10;

    CTableExtWidget();

    // Not cloned: the items are references into the child list.
    zj::gui::CBaseWidget* Clone() override { return nullptr; }
    // The engine widget's attributes, then "rows", "columns" and "vertical_scroll".
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    // Pass 0 drags the items when the table scrolls and no child took the pan; pass 1
    // goes to the children only.
    bool OnPan(const platform::POINT& point, float velocity, int32_t state, int pass) override;
    // Steps a running fling.
    void Update() override;
    void Render(zj::graphics::CRenderer& renderer) override;

    // The visible rows stay as loaded.
    void SetRows(int32_t rows) { m_rows = rows; }
    // Placed in the next grid cell and made a child; a table that does not scroll then
    // takes the size of its grid.
    void AddItem(const zj::gui::CWidgetPtr& item);
    // Out of the grid and off the children at the next update; in a scrolling table the
    // items below move up.
    void RemoveItem(const zj::gui::CWidgetPtr& item);
    // Moves the items vertically by dy, held so that they never leave the table's top and
    // the last one never rises above the bottom.
    void ScrollBy(float dx, float dy);

    const std::vector<zj::gui::CWidgetPtr>& GetItems() const { return m_items; }
    int32_t GetRows() const { return m_rows; }
    int32_t GetColumns() const { return m_columns; }
    int32_t GetVisibleRows() const { return m_visibleRows; }
    bool HasVerticalScroll() const { return m_verticalScroll; }
    float GetSpeed() const { return m_speed; }

private:
    struct CIntPoint {
        int32_t x = 0;
        int32_t y = 0;
    };

    zj::misc::CVector2 NextItemPosition() const;
    bool BeginDrag(const CIntPoint& point, int32_t time);
    bool MoveDrag(const CIntPoint& point, int32_t time);
    bool EndDrag(int32_t time);

    float m_directionX = 0;
    float m_directionY = 0;
    float m_speed = 0;
    std::vector<zj::gui::CWidgetPtr> m_items;
    int32_t m_rows = 1;
    int32_t m_columns = 1;
    int32_t m_visibleRows = 1;
    bool m_verticalScroll = false;
    CIntPoint m_lastDragPoint;
    CIntPoint m_lastSamplePoint;
    bool m_dragStarted = false;
    bool m_dragging = false;
    int32_t m_lastSampleTime = 0;
};

} // namespace game
