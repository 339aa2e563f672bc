/*
 * Builds the window from the "tournament_info_window" asset key and stores the requested page.
 */
#include "game/tournament/TournamentInfoWindow.h"

#include "engine/res/KeyStringValue.h"

namespace game {

CTournamentInfoWindow::CTournamentInfoWindow(int32_t page)
    : ui::CWindow(zj::res::MakeKey("tournament_info_window")), m_page(page)
{
}

} // namespace game
