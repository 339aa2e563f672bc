#pragma once

// The tournament's static description; "close_button" closes it.
#include "game/ui/Window.h"

#include <cstdint>

namespace game {

class CTournamentInfoWindow : public ui::CWindow {
public:
    // The page the opener asks for is kept for the content; it changes nothing here.
    explicit CTournamentInfoWindow(int32_t page = 0);

    int32_t GetPage() const { return m_page; }

private:
    int32_t m_page;
};

} // namespace game
