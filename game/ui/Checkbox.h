#pragma once

// The game's check box: a game widget that takes its default look from the GUI asset
// "checkbox". Its working parts are children: a press of "tick_button" flips the state, and
// "tick_image" shows while it is checked. The parent hears "pressed" from the check box
// itself; no other event of its children goes further.
#include "game/ui/Widget.h"

namespace game::ui {

class CCheckbox : public CWidget {
public:
    // Loads the asset "checkbox" as its own layout, so every check box starts with its parts.
    CCheckbox(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    CCheckbox(const CCheckbox&) = delete;

    // Not cloned: its button part has no copy.
    zj::gui::CBaseWidget* Clone() override { return nullptr; }
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    // The game widget's load, then the tick is the first descendant "tick_image".
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;

    // Sends nothing.
    virtual void SetChecked(bool checked);

    bool IsChecked() const { return m_checked; }
    zj::gui::CBaseWidget* GetTick() const { return m_tick.get(); }

private:
    // Hidden while unchecked; a check box without a tick only keeps its state.
    void ShowTick();

    bool m_checked = false;
    // Held so that a tick removed from the tree is never reached freed.
    zj::misc::CRefPtr<zj::gui::CBaseWidget> m_tick;
};

} // namespace game::ui
