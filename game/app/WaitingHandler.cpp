/*
 * Puts an activity window on screen and takes it down again. The constructor requests the
 * packages, and OnStart completes them once before it builds the window and shows it over the
 * topmost window or as the root. OnCancel removes the window if it is on top, and ShowWidget calls
 * it first to put another window in its place.
 */
#include "game/app/WaitingHandler.h"

#include "engine/core/Log.h"
#include "engine/gui/WidgetManager.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/ResourceManager.h"
#include "game/app/ApplicationLink.h"
#include "game/app/GameApplication.h"
#include "game/app/SceneManager.h"
#include "game/ui/WaitingHandlerWindow.h"

namespace game {

namespace {

constexpr uint32_t kHiddenFlag = 1;
constexpr uint32_t kRemovedFlag = 8;

const zj::core::CKeyStringStorage<88> kActivityAsset("game_activity_gui");
const zj::core::CKeyStringStorage<88> kActivityPackage("game_activity");
const zj::core::CKeyStringStorage<88> kFontsPackage("fonts");
const zj::core::CKeyStringStorage<88> kActivityWindowName("activity_window");

void Trace(const char* what)
{
    DebugPrint("%s %s", "CWaitingHandler::OnStart", what);
}

} // namespace

CWaitingHandler::CWaitingHandler()
{
    LoadPackages();
}

void CWaitingHandler::LoadPackages()
{
    // Created before the resource manager is checked, because OnStart dereferences it even when
    // there was no manager.
    m_packages = std::make_shared<zj::res::CHeldPackages>();
    zj::res::CResourceManager* resources = zj::res::GetResourceManager();
    if (!resources)
        return;
    if (resources->IsLive()) {
        // On this path nothing is put into m_packages, so the holder stays empty.
        resources->LoadAsset(kActivityAsset);
        return;
    }
    resources->LoadPackage(kActivityPackage, m_packages.get());
    resources->LoadPackage(kFontsPackage, m_packages.get());
}

void CWaitingHandler::OnStart(zj::gui::CBaseWidget*)
{
    Trace("Start");
    if (!m_packages)
        LoadPackages();
    Trace("Check \"!m_Loaded\".");
    // Later starts skip the completion, since the packages are held by this object.
    if (!m_Loaded) {
        zj::res::CompleteHeldPackages(*m_packages);
        m_Loaded = true;
    }
    CGameApplication* application = CGameApplication::GetInstance();
    if (!application)
        return;
    const zj::gui::CWindowPtr wnd = application->GetTopmostWindow();
    // This reference is kept to the end of the function, as the window is still used after it has
    // been handed over.
    const zj::misc::CRefPtr<CWaitingHandlerWindow> window(new CWaitingHandlerWindow());
    window->SetDimOwner(false);
    window->UpdateLayout(true);
    if (wnd) {
        Trace("wnd != nullptr");
        wnd->ShowModal(zj::gui::CWindowPtr(window.get()));
    } else {
        Trace("wnd == nullptr");
        application->SetRootWindow(zj::gui::CWindowPtr(window.get()));
    }
    window->PlayShowHideAnimation(true, false);
    if (!g_splash_shown_flag) {
        Trace("!g_splash_shown_flag");
        window->AddFlags(kHiddenFlag);
    }
}

void CWaitingHandler::OnCancel(zj::gui::CBaseWidget*)
{
    zj::core::GetLog().Write("Log", 1, "CWaitingHandler::OnCancel");
    CGameApplication* application = CGameApplication::GetInstance();
    if (!application)
        return;
    const zj::gui::CWindowPtr top = application->GetTopmostWindow();
    // Another window on top is left alone, so cancelling twice or without a start does nothing to
    // it.
    if (!top || !top->GetName().Equals(zj::res::kNarrow, kActivityWindowName))
        return;
    // A window with an owner is closed through that owner, after its own OnBack has run.
    if (zj::gui::CBaseWindow* owner = top->GetOwner()) {
        if (auto* window = dynamic_cast<ui::CWindow*>(top.get()))
            window->OnBack();
        owner->CloseModal();
        return;
    }
    if (zj::gui::CWindowPtr root = application->GetRootWidget()) {
        root->AddFlags(kRemovedFlag);
        root.reset();
        // Updating at once matters to ShowWidget, which asks for the topmost window right after
        // OnCancel returns.
        application->GetWidgetManager().Update();
    }
}

void CWaitingHandler::ShowWidget(zj::gui::CBaseWidget* widget)
{
    // Must come before the topmost window is fetched, or the new window could be shown on top of
    // the activity window. It also runs when widget turns out not to be a window.
    OnCancel(widget);
    auto* window = dynamic_cast<zj::gui::CBaseWindow*>(widget);
    CGameApplication* application = CGameApplication::GetInstance();
    if (!window || !application)
        return;
    const zj::gui::CWindowPtr top = application->GetTopmostWindow();
    if (top) {
        // A window that is already topmost is not made modal over itself.
        if (top.get() != window)
            top->ShowModal(zj::gui::CWindowPtr(window));
    } else {
        application->SetRootWindow(zj::gui::CWindowPtr(window));
    }
}

} // namespace game
