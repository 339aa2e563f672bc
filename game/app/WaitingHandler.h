#pragma once

// Shows the activity window while the packages of a resource load are not yet loaded.
// In this form its operations do nothing yet.
#include "engine/res/HeldPackages.h"

#include <memory>

namespace game {

class CWaitingHandler {
public:
    virtual ~CWaitingHandler() = default;
    virtual void OnStart() {}
    virtual void ShowWidget() {}
    // Closes the activity window when one is showing.
    virtual void OnCancel() {}

private:
    zj::res::CHolderList m_packages;
    bool m_Loaded = false;
};

} // namespace game
