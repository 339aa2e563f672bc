/*
 * Turns a scene request into a root window. SwitchToScene only records the request; Update carries
 * it out by loading the scene's packages and building the window through the game hooks. If
 * packages are still loading or the application is busy, a load window is shown instead, and it
 * receives the scene, its parameters and the held packages. Data models wait in a queue by scene
 * type until their window is made. A request is open as long as m_requestedScene differs from
 * m_currentScene.
 */
#include "game/app/SceneManager.h"

#include "engine/gui/WidgetManager.h"
#include "engine/res/Package.h"
#include "engine/res/ResourceManager.h"
#include "game/app/ApplicationBusy.h"
#include "game/app/ApplicationLink.h"
#include "game/app/GameApplication.h"
#include "game/app/GameHooks.h"
#include "game/app/ScenePackages.h"
#include "game/app/api/PromoPlugin.h"
#include "game/level/SceneDataModel.h"

namespace game {

bool g_splash_shown_flag = false;

namespace {

constexpr uint32_t kRemovedFlag = 8;

// The hook's window for the arguments; false when the entry is empty.
template <typename Creator, typename... Args>
bool Create(const Creator& creator, zj::gui::CWindowPtr& window, Args&&... args)
{
    if (!creator)
        return false;
    // True means only that the creator was called. If it returned null, Update leaves the current
    // scene unchanged and the request open.
    window = creator(std::forward<Args>(args)...);
    return true;
}

} // namespace

CSceneManager::CSceneManager() : m_resPrefetchCtx(std::make_shared<zj::res::CHeldPackages>())
{
}

CSceneManager::~CSceneManager() = default;

void CSceneManager::SwitchToScene(int sceneType, const Value& params)
{
    // Clearing the current scene makes a switch to the scene already on display count as a change,
    // so its window is built anew.
    m_currentScene = kSceneNone;
    m_requestedScene = sceneType;
    m_sceneParams = params;
    DebugPrint("%s %s %d", "CSceneManager::SwitchToScene", "SceneType", sceneType);
}

void CSceneManager::AddSceneData(int sceneType, std::shared_ptr<CSceneDataModel> model)
{
    if (model)
        m_sceneData.emplace_back(sceneType, std::move(model));
}

std::shared_ptr<CSceneDataModel> CSceneManager::TakeSceneData(int sceneType)
{
    for (auto it = m_sceneData.begin(); it != m_sceneData.end(); ++it) {
        if (it->first == sceneType) {
            // Moved out before the erase, which destroys the entry. With several models for one
            // scene, the one added first is taken.
            std::shared_ptr<CSceneDataModel> model = std::move(it->second);
            m_sceneData.erase(it);
            return model;
        }
    }
    return nullptr;
}

void CSceneManager::DropSceneData(int sceneType)
{
    m_sceneData.remove_if([sceneType](const auto& entry) { return entry.first == sceneType; });
}

void CSceneManager::ReleasePackages()
{
    // A fresh object replaces the old one instead of emptying it, because a load window may share
    // the old one and still need its packages.
    m_resPrefetchCtx = std::make_shared<zj::res::CHeldPackages>();
}

void CSceneManager::Update()
{
    CGameApplication* application = CGameApplication::GetInstance();
    if (!application || application->IsContentReloadPending())
        return;
    if (m_requestedScene == m_currentScene)
        return;
    if (!HasWindowFor(m_requestedScene)) {
        // Creators are filled at start-up, so a retry could never succeed in this run.
        DebugPrint("CSceneManager::Update no window for scene %d", m_requestedScene);
        // Making the two equal closes the request, so the next update returns early.
        m_requestedScene = m_currentScene;
        return;
    }
    Prefetch();
    const bool needsWindow = IsApplicationBusy();
    zj::gui::CWindowPtr window;
    if (m_requestedScene == kSceneSplash) {
        // The splash has nothing to stand in for it: its packages load now.
        if (!ArePrefetchedPackagesLoaded())
            zj::res::CompleteHeldPackages(*m_resPrefetchCtx);
    } else {
        const bool allLoaded = ArePrefetchedPackagesLoaded();
        if (!allLoaded || needsWindow) {
            // Without a load window the request stays and is tried again next frame.
            const auto& createLoadWindow = GetGameHooks().createLoadWindow;
            if (!createLoadWindow)
                return;
            DebugPrint("%s %s %s %s %s", "CSceneManager::Update", "CLoadWindow::IsLoading()",
                needsWindow ? "true" : "false", "!m_resPrefetchCtx->IsLoaded()", allLoaded ? "false" : "true");
            window = createLoadWindow(m_requestedScene, m_sceneParams, m_resPrefetchCtx);
            // The load window is not a scene of its own: current and requested both end up as
            // kSceneNone, and Update rests until another scene is requested. It also means that
            // DropSceneData below spares the models queued for the real scene.
            m_requestedScene = kSceneNone;
        }
    }
    if (!window && !MakeSceneWindow(window))
        return;
    // The level window has taken its model by now; others queued for the same scene are dropped so
    // that they cannot turn up on a later visit.
    DropSceneData(m_requestedScene);
    if (!window)
        return;
    m_currentScene = m_requestedScene;
    application->SetRootWindow(window);
    if (m_currentScene == kSceneMap && m_firstMapOpen) {
        if (api::IPromoPlugin* promo = application->GetPromoPlugin())
            promo->OnMapEntered();
        m_firstMapOpen = false;
    }
}

void CSceneManager::Prefetch()
{
    zj::res::CResourceManager* resources = zj::res::GetResourceManager();
    for (const zj::res::CAssetKey& id : GetScenePackageIds(m_requestedScene)) {
        // This test must come before FindPackage, whose result is dereferenced without a check.
        if (!IsPackageKnown(id)) {
            DebugPrint("ContentDownloader: Unknown package state [%s]", id.GetText());
            continue;
        }
        const auto found = resources->FindPackage(id, false);
        // An open request can bring this method back every frame, so only packages still in the
        // registered state are loaded.
        if ((*found)->GetState() == zj::res::CPackage::kStateRegistered)
            resources->LoadPackage(id, m_resPrefetchCtx.get());
    }
}

bool CSceneManager::ArePrefetchedPackagesLoaded() const
{
    bool allLoaded = true;
    for (const std::weak_ptr<zj::res::CPackage>& held : m_resPrefetchCtx->GetPackages()) {
        const std::shared_ptr<zj::res::CPackage> package = held.lock();
        // A package that no longer exists is logged but does not count as unfinished; otherwise it
        // would hold the scene back for good.
        if (!package)
            zj::res::LogDeadPackage();
        else if (package->GetState() != zj::res::CPackage::kStateLoaded)
            allLoaded = false;
    }
    return allLoaded;
}

bool CSceneManager::HasWindowFor(int sceneType) const
{
    // Keep this switch in step with MakeSceneWindow: a scene missing here whose creator is empty
    // would pass the test, fail there, and be tried again every frame.
    const CGameHooks& hooks = GetGameHooks();
    switch (sceneType) {
    case kSceneSplash:
        return static_cast<bool>(hooks.createSplashWindow);
    case kSceneStart:
        return static_cast<bool>(hooks.createStartWindow);
    case kSceneStartComics:
        return static_cast<bool>(hooks.createStartComicsWindow);
    case kSceneMap:
        // A pending content update takes the map's place and needs no window.
        return hooks.createMapWindow || CGameApplication::GetInstance()->HasPendingContentUpdate();
    case kSceneLevel:
        return static_cast<bool>(hooks.createGameWindow);
    case kSceneLogout:
        return static_cast<bool>(hooks.createLogoutSceneWindow);
    case kSceneRestarting:
        return static_cast<bool>(hooks.createRestartingSceneWindow);
    default:
        return true;
    }
}

bool CSceneManager::MakeSceneWindow(zj::gui::CWindowPtr& window)
{
    const CGameHooks& hooks = GetGameHooks();
    switch (m_requestedScene) {
    case kSceneSplash:
        return Create(hooks.createSplashWindow, window);
    case kSceneStart:
        if (!hooks.createStartWindow)
            return false;
        DebugPrint("CSceneManager::Update() SceneStart");
        return Create(hooks.createStartWindow, window, m_sceneParams);
    case kSceneStartComics:
        if (!hooks.createStartComicsWindow)
            return false;
        DebugPrint("CSceneManager::Update() SceneStartComics");
        return Create(hooks.createStartComicsWindow, window);
    case kSceneMap:
        if (CGameApplication::GetInstance()->HasPendingContentUpdate()) {
            // The window stays null although the answer is true, so the map does not become the
            // current scene and its request remains open during the reload.
            StartContentReload();
            return true;
        }
        return Create(hooks.createMapWindow, window, m_sceneParams);
    case kSceneLevel:
        if (!hooks.createGameWindow)
            return false;
        // The hook is tested before this call because TakeSceneData removes the model from the
        // queue, and without a window it would be lost.
        return Create(hooks.createGameWindow, window, TakeSceneData(kSceneLevel));
    case kSceneLogout:
        return Create(hooks.createLogoutSceneWindow, window, m_sceneParams);
    case kSceneRestarting:
        return Create(hooks.createRestartingSceneWindow, window, m_sceneParams);
    default:
        return true;
    }
}

void CSceneManager::StartContentReload()
{
    CGameApplication* application = CGameApplication::GetInstance();
    if (zj::gui::CWindowPtr root = application->GetRootWidget()) {
        root->AddFlags(kRemovedFlag);
        // The local reference is given up before the widget manager runs, so that it does not keep
        // the flagged window alive. The window is dealt with first and its packages are released
        // after it.
        root.reset();
        application->GetWidgetManager().Update();
    }
    m_resPrefetchCtx = std::make_shared<zj::res::CHeldPackages>();
    application->BeginContentReload();
}

} // namespace game
