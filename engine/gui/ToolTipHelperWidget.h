#pragma once

// The invisible child that a widget with a tooltip text gets: it covers the widget, and
// once the pointer has rested over it for more than 500 ms it asks its window to show the
// window's tooltip 30 pixels below the pointer; when the pointer leaves, the tooltip is
// hidden again. It never consumes input.
#include "engine/gui/Widget.h"

#include <cstdint>
#include <string>

namespace zj::gui {

class CToolTipHelperWidget : public CWidget {
public:
    static constexpr uint32_t kDelayMs = 500;
    static constexpr int32_t kOffsetBelow = 30;

    CToolTipHelperWidget();
    CToolTipHelperWidget(const CToolTipHelperWidget& source) = default;

    // Pass 0 notes the hover start and the last point inside; pass 1 sees the pointer
    // leave. Always false.
    bool OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass) override;
    // Anchored to every edge, so it keeps covering its widget.
    void SetParent(CBaseWidget* parent) override;
    void Update() override;
    CBaseWidget* Clone() override { return new CToolTipHelperWidget(*this); }

    // "$" references are replaced by their localised strings.
    void SetText(const std::u16string& text);
    const std::u16string& GetText() const { return m_text; }

private:
    bool Inside(const platform::POINT& point) const;

    uint32_t m_hoverStart = 0;
    bool m_shown = false;
    platform::POINT m_lastPosition{0, 0};
    std::u16string m_text;
};

} // namespace zj::gui
