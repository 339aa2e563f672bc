#pragma once

// The dimming layer a game window keeps behind a modal child: it fades in over the whole
// screen, stays at darkness 200, and fades out to hidden when the child goes. A fade-out
// is never reversed while it runs. Times are the application clock in milliseconds.
#include "engine/gui/Widget.h"

namespace game::ui {

class CBlackOut : public zj::gui::CWidget {
public:
    static constexpr int32_t kShownAlpha = 200;

    // Hidden and disabled: a new blackout neither draws nor updates.
    CBlackOut(const zj::core::CKeyString& name, int32_t layer);

    zj::gui::CBaseWidget* Clone() override { return new CBlackOut(*this); }
    // Black at the current darkness over the whole screen; no children.
    void Render(zj::graphics::CRenderer& renderer) override;
    void Update() override;
    // The parent's size.
    void OnParentResized(float oldWidth, float oldHeight) override;

    // Starts a fade in front of every sibling, unless it is already there or fading out;
    // a negative duration counts as 0.
    virtual void FadeTo(bool show, int32_t durationMs);

    int32_t GetAlpha() const { return m_alpha; }

private:
    int32_t m_alpha = 0;
    int32_t m_fadeStart = 0;
    int32_t m_fadeEnd = 0;
    bool m_target = false;
};

} // namespace game::ui
