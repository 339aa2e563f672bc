#pragma once

#include "game/app/Version.h"
#include "game/app/api/Plugin.h"

#include <string>

namespace game::api {

// The optional content plug-in of platforms that update and download the game's content
// themselves. The desktop host has none; every caller tests for null.
class IProgressPlugin : public IPlugin {
public:
    // Asked before the map scene opens.
    virtual bool IsContentUpdatePending() = 0;
    // After the application released its resources for a content reload.
    virtual void StartContentUpdate() = 0;
    // Polled every frame while a content reload is pending.
    virtual bool IsContentUpdateFinished() = 0;
    // From 0 to 1, shown by the start window.
    virtual float GetProgress() = 0;
    // At the end of the game's first initialisation.
    virtual void OnGameInitialized() = 0;
    virtual void StartContentDownload() = 0;
    // After the application released its resources for a reinstall of the content.
    virtual void StartContentReinstall() = 0;
    // The version of the content the plug-in keeps under the name; the statistics report
    // it. Zeros from a plug-in that keeps no versions.
    virtual Version GetVersion(const std::string& /*name*/) { return Version(); }
};

} // namespace game::api
