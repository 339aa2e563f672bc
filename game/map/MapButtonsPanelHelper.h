#pragma once

// The map screen's side panel of buttons and the "tail" button that shows it: the promo
// button removed when the promo plug-in asks for that, the buttons and the tail placed
// outside the layout, the slide effects read from effects.config and the panel's one
// show, instant or sliding.
#include <cstdint>
#include <memory>

namespace zj::gui {
class CBaseWidget;
}
namespace game::fx::tween {
class Tweener;
}

namespace game {

namespace ui {
class CButton;
class CWidget;
} // namespace ui

class CMapButtonsPanelHelper {
public:
    enum Effect { kShowPanel = 0, kHidePanel = 1, kShowTail = 2, kHideTail = 3, kEffectCount = 4 };
    struct SEffect {
        float delay; // ms
        float time;  // ms
        short transition;
        short equation;
    };

    explicit CMapButtonsPanelHelper(zj::gui::CBaseWidget* panel);
    virtual ~CMapButtonsPanelHelper();
    CMapButtonsPanelHelper(const CMapButtonsPanelHelper&) = delete;
    CMapButtonsPanelHelper& operator=(const CMapButtonsPanelHelper&) = delete;

    // Kept for its slot; the panel takes no such query.
    virtual bool ReservedQuery(int, int) { return false; }

    // Only the first call has an effect.
    void ShowPanel(bool instant);
    // The slides, to the game time.
    void Update();
    // The four effects of effects.config "map_buttons_panel", shared by every panel.
    static void LoadEffects();
    static const SEffect& GetEffect(int index);

    ui::CWidget* GetButtons() const { return m_buttons; }
    ui::CButton* GetTail() const { return m_tail; }

private:
    void SlideButtons();
    void SlideTail();

    zj::gui::CBaseWidget* m_panel;
    ui::CWidget* m_buttons = nullptr;
    ui::CButton* m_tail = nullptr;
    std::shared_ptr<fx::tween::Tweener> m_tweener;
    bool m_busy = false;
    float m_buttonsX = 0.0f;
    float m_tailX = 0.0f;
};

} // namespace game
