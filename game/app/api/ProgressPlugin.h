#pragma once

#include "game/app/ScenePackages.h"
#include "game/app/Version.h"
#include "game/app/api/Plugin.h"

#include <functional>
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
    // The start window asks once, after its first notices, so the plug-in can get ready.
    virtual void Prepare() = 0;
    // While true the start window waits before it asks for packages.
    virtual bool IsBusy() = 0;
    // Starts getting the packages ready; onReady runs once they are. False when the
    // plug-in refuses, and then onReady is never run.
    virtual bool DownloadPackages(const CPackageIdSet& packages, std::function<void()> onReady) = 0;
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
