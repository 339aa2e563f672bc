#pragma once

// The opening comics: a clip laid out in the window, played at the game's own pace. Once
// it has played to its end a tap leaves it for the map or the first level.
#include "game/ui/Window.h"

#include <cstdint>

namespace zj::gui {
class CClipWidget;
}

namespace game {

class CStartComicsWindow : public ui::CWindow {
public:
    CStartComicsWindow();

    // The clip follows the frame time.
    void Update() override;
    // Consumed in the first pass; after the end the window goes and the next scene is
    // asked for at once, so leaving the game while the comics show asks for nothing.
    bool OnTap(const platform::POINT& point, int pass) override;

    zj::gui::CClipWidget* GetClipWidget() const { return m_clip; }
    int32_t GetElapsed() const { return m_elapsed; }
    // -1 without a clip or when every object loops: the first tap ends the comics.
    int32_t GetDuration() const { return m_duration; }

private:
    zj::gui::CClipWidget* m_clip = nullptr;
    int32_t m_elapsed = 0;
    int32_t m_duration = -1;
};

} // namespace game
