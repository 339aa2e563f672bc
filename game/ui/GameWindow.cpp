#include "game/ui/GameWindow.h"

#include "engine/res/KeyStringValue.h"

namespace game {

CGameWindow::CGameWindow(CBaseScene* scene) : ui::CWindow(zj::res::MakeKey("game_window")), m_view(scene)
{
}

CGameWindow::~CGameWindow() = default;

zj::misc::CVector2 CGameWindow::ConvertPoint(const zj::misc::CVector2& scenePoint) const
{
    return m_view.SceneToScreen(scenePoint);
}

zj::misc::CVector2 CGameWindow::ConvertPointBack(const zj::misc::CVector2& screenPoint) const
{
    return m_view.ScreenToScene(screenPoint);
}

platform::POINT CGameWindow::ConvertPointBackInt(const platform::POINT& screenPoint) const
{
    const zj::misc::CVector2 scene =
        ConvertPointBack({static_cast<float>(screenPoint.x), static_cast<float>(screenPoint.y)});
    return {static_cast<platform::LONG>(scene.x), static_cast<platform::LONG>(scene.y)};
}

} // namespace game
