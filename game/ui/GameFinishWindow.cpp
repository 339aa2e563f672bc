/*
 * Hands the layout key to the base window and shares ownership of the level model for the window's
 * whole life.
 */
#include "game/ui/GameFinishWindow.h"

#include "game/level/LevelModel.h"

namespace game {

namespace {
const zj::core::CKeyStringStorage<88> kLayout("game_briefing_base");
} // namespace

CGameFinishWindow::CGameFinishWindow(std::shared_ptr<CLevelModel> model) : ui::CWindow(kLayout), m_model(std::move(model))
{
}

CGameFinishWindow::~CGameFinishWindow() = default;

void CGameFinishWindow::Setup()
{
}

} // namespace game
