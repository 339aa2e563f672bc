#pragma once

// A container that draws itself and its children only inside a fixed quad of its own
// space (intersected with any clipping already active), such as the cell container of a
// scrolling list. Until the quad is set it is empty, and nothing is drawn at all.
#include "game/ui/Widget.h"

namespace game::ui {

class CClippedWidget : public CWidget {
public:
    CClippedWidget();

    zj::gui::CBaseWidget* Clone() override { return new CClippedWidget(*this); }
    // The game widget's attributes, then "clip_rect" "{x;y;w;h}": exactly four numbers set the
    // quad to that rectangle, any other count leaves it alone.
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    void Render(zj::graphics::CRenderer& renderer) override;

    // Corners in the widget's own coordinates, in drawing order.
    void SetClipQuad(const zj::misc::CVector2 quad[4]);
    const zj::misc::CVector2* GetClipQuad() const { return m_quad; }

private:
    zj::misc::CVector2 m_quad[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
};

} // namespace game::ui
