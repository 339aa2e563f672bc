#pragma once

// The first scene: the logos listed in "project/splash.config", each faded in, held and
// faded out on a private clock that no frame moves by more than 50 ms, then the start
// scene. Destroying it records that a splash has been shown.
#include "game/app/Value.h"
#include "game/ui/Window.h"

#include <cstdint>

namespace game {

namespace ui {
class CImage;
}

class CSplashWindow : public ui::CWindow {
public:
    enum State : int32_t {
        kNextImage = 0,
        kFadingIn = 1,
        kFadingOut = 2,
        kHolding = 3,
        kFinished = 4,
    };

    // Built from the layout "splash_window", with the configuration read.
    CSplashWindow();
    ~CSplashWindow() override;

    void Update() override;
    // The key is taken and does nothing.
    bool OnBackKey() override { return true; }

    int32_t GetState() const { return m_state; }
    int32_t GetSplashClock() const { return m_splashClock; }
    int32_t GetNextIndex() const { return m_nextIndex; }
    ui::CImage* GetLogo() const { return m_logo; }

private:
    void ReadConfig();
    // Moves through the phases whose time is up, each at most once.
    void AdvancePhases(int32_t elapsed);
    // The next listed logo, centred and transparent, its phase and clock from 0.
    void StartNextImage();
    void SetLogoAlpha(int32_t alpha);
    int32_t FadeInAlpha(int32_t elapsed) const;
    int32_t FadeOutAlpha(int32_t elapsed) const;

    ui::CImage* m_logo = nullptr;
    Value m_config;
    int32_t m_fadeIn = 0;
    int32_t m_show = 0;
    int32_t m_fadeOut = 0;
    int32_t m_nextIndex = 0;
    int32_t m_phaseStart = 0;
    int32_t m_splashClock = 0;
    int32_t m_lastTime = 0;
    int32_t m_state = kNextImage;
};

} // namespace game
