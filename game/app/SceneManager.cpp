#include "game/app/SceneManager.h"

#include "game/app/ApplicationLink.h"

namespace game {

bool g_splash_shown_flag = false;

void CSceneManager::SwitchToScene(int sceneType, const Value& params)
{
    m_currentScene = 0;
    m_requestedScene = sceneType;
    m_sceneParams = params;
    DebugPrint("%s %s %d", "CSceneManager::SwitchToScene", "SceneType", sceneType);
}

} // namespace game
