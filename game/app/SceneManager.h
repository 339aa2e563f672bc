#pragma once

// Switches the game between its screens by scene type (1 splash, 2 start, 3 start comics,
// 4 map, 5 level, 6 logout, 7 restarting; 0 none). A request is carried out by the next
// Update: the scene's packages are prefetched, and its window is made once they are
// loaded and the application is not busy; until then a load window stands in, which
// requests the scene again. It also hands data models from one scene to the next.
#include "engine/gui/BaseWindow.h"
#include "engine/res/HeldPackages.h"
#include "game/app/Value.h"

#include <list>
#include <memory>
#include <utility>

namespace game {

class CSceneDataModel;

// Set once a splash screen has been shown, or skipped by the first scene.
extern bool g_splash_shown_flag;

class CSceneManager {
public:
    static constexpr int kSceneNone = 0;
    static constexpr int kSceneSplash = 1;
    static constexpr int kSceneStart = 2;
    static constexpr int kSceneStartComics = 3;
    static constexpr int kSceneMap = 4;
    static constexpr int kSceneLevel = 5;
    static constexpr int kSceneLogout = 6;
    static constexpr int kSceneRestarting = 7;

    CSceneManager();
    CSceneManager(const CSceneManager&) = delete;
    CSceneManager& operator=(const CSceneManager&) = delete;
    ~CSceneManager();

    // Requests sceneType for the next Update; a later request replaces it.
    void SwitchToScene(int sceneType, const Value& params);
    // Carries out a pending request; called once per frame.
    void Update();
    // 0 from a request until the switch, and while a load window stands in.
    int GetCurrentScene() const { return m_currentScene; }
    int GetRequestedScene() const { return m_requestedScene; }
    const Value& GetSceneParams() const { return m_sceneParams; }

    // Null models are ignored.
    void AddSceneData(int sceneType, std::shared_ptr<CSceneDataModel> model);
    // Removes and returns the first model stored for sceneType; empty when there is none.
    std::shared_ptr<CSceneDataModel> TakeSceneData(int sceneType);
    void DropSceneData(int sceneType);

    // Lets go of the packages loaded for the next scene.
    void ReleasePackages();
    const zj::res::CHolderList& GetPrefetchedPackages() const { return m_resPrefetchCtx; }

private:
    void Prefetch();
    // Whether every package of the prefetch list is loaded; vanished ones are logged
    // and count as loaded.
    bool ArePrefetchedPackagesLoaded() const;
    // Whether the hook table can make the scene's window (or the scene needs none).
    bool HasWindowFor(int sceneType) const;
    // The window of the requested scene; also false when the scene makes none.
    bool MakeSceneWindow(zj::gui::CWindowPtr& window);
    // The map's pending content update: the root goes and the content reloads.
    void StartContentReload();

    std::list<std::pair<int, std::shared_ptr<CSceneDataModel>>> m_sceneData;
    int m_currentScene = kSceneNone;
    int m_requestedScene = kSceneNone;
    Value m_sceneParams;
    bool m_firstMapOpen = true;
    zj::res::CHolderList m_resPrefetchCtx;
};

} // namespace game
