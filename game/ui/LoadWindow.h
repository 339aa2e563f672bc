#pragma once

// The scene window that stands in while the packages of the next scene load: once every
// package is ready, no dialog is over it and the application is idle, it asks the scene
// manager for that scene again and closes.
#include "engine/res/HeldPackages.h"
#include "game/app/Value.h"
#include "game/ui/Window.h"

namespace game {

class CLoadWindow : public ui::CWindow {
public:
    // Built from the layout "load_window"; the parameters are copied.
    CLoadWindow(int32_t targetScene, const Value& params, zj::res::CHolderList packages);

    void Update() override;
    // The key is taken and does nothing.
    bool OnBackKey() override { return true; }

private:
    // Whether a package of the list still loads; vanished ones are logged and passed over.
    bool IsLoading() const;

    int32_t m_targetScene;
    Value m_params;
    zj::res::CHolderList m_packages;
};

} // namespace game
