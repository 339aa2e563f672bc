/*
 * Passes the layout key to the base window and keeps the level model alive as long as the window
 * exists.
 */
#include "game/ui/GamePauseWindow.h"

#include "game/level/LevelModel.h"

namespace game {

namespace {
const zj::core::CKeyStringStorage<88> kLayout("game_briefing_base");
} // namespace

CGamePauseWindow::CGamePauseWindow(std::shared_ptr<CLevelModel> model) : ui::CWindow(kLayout), m_model(std::move(model))
{
}

CGamePauseWindow::~CGamePauseWindow() = default;

void CGamePauseWindow::Setup()
{
}

} // namespace game
