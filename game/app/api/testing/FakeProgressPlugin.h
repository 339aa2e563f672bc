#pragma once

// A progress plug-in for tests: it reports the pending, finished and busy flags and the
// progress the test sets, counts its updates and content-update starts, keeps the packages
// and the completion of the last download it accepted (or refused, as the test says), and,
// given a record, appends the name of every call that changes something to it.
#include "game/app/api/ProgressPlugin.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace game::test {

class CFakeProgressPlugin : public api::IProgressPlugin {
public:
    void Update() override
    {
        ++updates;
        Note("progress update");
    }
    bool IsContentUpdatePending() override { return pending; }
    void StartContentUpdate() override
    {
        ++updatesStarted;
        Note("StartContentUpdate");
    }
    bool IsContentUpdateFinished() override { return finished; }
    float GetProgress() override { return progress; }
    void OnGameInitialized() override { Note("OnGameInitialized"); }
    void StartContentDownload() override { Note("StartContentDownload"); }
    void StartContentReinstall() override { Note("StartContentReinstall"); }
    void Prepare() override
    {
        ++prepares;
        Note("Prepare");
    }
    bool IsBusy() override { return busy; }
    bool DownloadPackages(const CPackageIdSet& packages, std::function<void()> onReady) override
    {
        Note("DownloadPackages");
        requested = packages;
        if (acceptDownload)
            downloadDone = std::move(onReady);
        return acceptDownload;
    }

    bool pending = false;
    bool finished = false;
    float progress = 0;
    int updates = 0;
    int updatesStarted = 0;
    int prepares = 0;
    bool busy = false;
    bool acceptDownload = true;
    CPackageIdSet requested;
    // The completion of the accepted download; the test runs it when the packages are ready.
    std::function<void()> downloadDone;
    // Not owned; null records nothing.
    std::vector<std::string>* record = nullptr;

private:
    void Note(const char* call)
    {
        if (record)
            record->push_back(call);
    }
};

} // namespace game::test
