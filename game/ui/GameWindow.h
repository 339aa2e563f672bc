#pragma once

// The level screen's window: the layout "game_window" over a view of the level scene,
// through which scene and screen points are converted.
#include "engine/core/Geometry.h"
#include "game/app/BaseSceneView.h"
#include "game/ui/Window.h"
#include "platform/os/WinTypes.h"

namespace game {

class CBaseScene;

class CGameWindow : public ui::CWindow {
public:
    // The scene is not owned.
    explicit CGameWindow(CBaseScene* scene);
    ~CGameWindow() override;

    // Scene to screen and back through the view; the int form truncates.
    zj::misc::CVector2 ConvertPoint(const zj::misc::CVector2& scenePoint) const;
    zj::misc::CVector2 ConvertPointBack(const zj::misc::CVector2& screenPoint) const;
    platform::POINT ConvertPointBackInt(const platform::POINT& screenPoint) const;

    CBaseSceneView& GetSceneView() { return m_view; }

private:
    CBaseSceneView m_view;
};

} // namespace game
