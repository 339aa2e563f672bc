#pragma once

// Shows the activity window while the game waits (over the topmost window, or as the
// root when there is none) and removes it again. It keeps the packages of that window
// loaded from its first use on.
#include "engine/res/GuiWaitingHandler.h"
#include "engine/res/HeldPackages.h"

namespace game {

class CWaitingHandler : public zj::res::IGuiWaitingHandler {
public:
    CWaitingHandler();
    ~CWaitingHandler() override = default;

    // The widget arguments of OnStart and OnCancel are not used.
    void OnStart(zj::gui::CBaseWidget* widget) override;
    // Removes the activity window, then shows widget (a window) over the topmost window,
    // or as the root when there is no window.
    void ShowWidget(zj::gui::CBaseWidget* widget) override;
    void OnCancel(zj::gui::CBaseWidget* widget) override;

    // Live profile: the activity window's GUI asset; otherwise its packages, into a new
    // holder list.
    void LoadPackages();

    const zj::res::CHolderList& GetPackages() const { return m_packages; }
    bool IsLoaded() const { return m_Loaded; }

private:
    zj::res::CHolderList m_packages;
    bool m_Loaded = false;
};

} // namespace game
