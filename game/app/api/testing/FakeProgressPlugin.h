#pragma once

// A progress plug-in for tests: it reports the pending and finished flags and the progress
// the test sets, counts its updates and content-update starts, and, given a record, appends
// the name of every call that changes something to it.
#include "game/app/api/ProgressPlugin.h"

#include <string>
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

    bool pending = false;
    bool finished = false;
    float progress = 0;
    int updates = 0;
    int updatesStarted = 0;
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
