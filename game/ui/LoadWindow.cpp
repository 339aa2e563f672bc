/*
 * Waits out a package load by testing every condition afresh each frame, so a dialog or a busy
 * spell only delays the scene switch.
 */
#include "game/ui/LoadWindow.h"

#include "engine/res/Package.h"
#include "engine/res/ResourceManager.h"
#include "game/app/ApplicationBusy.h"
#include "game/app/GameAccessors.h"
#include "game/app/SceneManager.h"
#include "game/ui/ConnectionPopups.h"

#include <utility>

namespace game {

namespace {
const zj::core::CKeyStringStorage<88> kLayout("load_window");
} // namespace

CLoadWindow::CLoadWindow(int32_t targetScene, const Value& params, zj::res::CHolderList packages)
    : ui::CWindow(kLayout), m_targetScene(targetScene), m_params(params), m_packages(std::move(packages))
{
}

void CLoadWindow::Update()
{
    ui::CWindow::Update();
    // Asked once: a closing window waits for the scene manager to replace it.
    if (IsClosing())
        return;
    ShowConnectionErrorIfNeeded(this);
    // Tested after the connection check, so a dialog opened by that call holds the switch back in
    // the same frame.
    if (GetModalWindow() || IsApplicationBusy() || IsLoading())
        return;
    if (CSceneManager* scenes = GetSceneManager())
        scenes->SwitchToScene(m_targetScene, m_params);
    OnBack();
}

bool CLoadWindow::IsLoading() const
{
    if (!m_packages)
        return false;
    for (const std::weak_ptr<zj::res::CPackage>& held : m_packages->GetPackages()) {
        const std::shared_ptr<zj::res::CPackage> package = held.lock();
        // The list refers to packages weakly. One that is gone can never reach the loaded state,
        // so waiting for it would keep this window up for ever.
        if (!package)
            zj::res::LogDeadPackage();
        else if (package->GetState() != zj::res::CPackage::kStateLoaded)
            return true;
    }
    return false;
}

} // namespace game
