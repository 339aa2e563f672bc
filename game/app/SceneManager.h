#pragma once

// Switches the game between its screens by scene type (1 splash, 2 start, 3 start comics,
// 4 map, 5 level, 6 logout, 7 restarting; 0 none). In this form a request is only kept:
// the switch itself, in Update, does nothing yet.
#include "engine/res/HeldPackages.h"
#include "game/app/Value.h"

namespace game {

// Set once a splash screen has been shown, or skipped by the first scene.
extern bool g_splash_shown_flag;

class CSceneManager {
public:
    CSceneManager() = default;
    CSceneManager(const CSceneManager&) = delete;
    CSceneManager& operator=(const CSceneManager&) = delete;
    virtual ~CSceneManager() = default;

    // Requests sceneType for the next Update; a later request replaces it.
    void SwitchToScene(int sceneType, const Value& params);
    void Update() {}
    // 0 from a request until the switch.
    int GetCurrentScene() const { return m_currentScene; }
    int GetRequestedScene() const { return m_requestedScene; }
    const Value& GetSceneParams() const { return m_sceneParams; }
    // Lets go of the packages loaded for the next scene.
    void ReleasePackages() { m_resPrefetchCtx.reset(); }

private:
    int m_currentScene = 0;
    int m_requestedScene = 0;
    Value m_sceneParams;
    bool m_firstMapOpen = true;
    zj::res::CHolderList m_resPrefetchCtx;
};

} // namespace game
