#pragma once

#include "downloadmgr/src/ContentTypes.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace downloadmgr {

class IDownloadManager;

// Which of the two kinds of work a progress query asks about.
enum ProcessKind : int32_t {
    Downloading = 0,
    Installing = 1,
};

struct ItemProgress {
    float progress = 0.0f; // done / total, 0 when total is 0
    uint64_t done = 0;
    uint64_t total = 0;
};

// The application's receiver of the content item manager's events, called on the thread
// that calls Update, with no lock held; it may call the manager again.
class EventHandler {
public:
    virtual ~EventHandler() = default;
    virtual void OnEvent(std::shared_ptr<IDownloadManager> manager, int32_t code,
        const std::string& contentVersion, const std::string& itemId, const std::string& attribute) = 0;
};

// The content item manager: downloads optional content items from a content server,
// installs, uninstalls and updates them, and reports every step as an event that Update
// delivers. Every operation is called from one thread, the application's.
class IDownloadManager {
public:
    virtual ~IDownloadManager() = default;
    virtual void SetEventHandler(std::shared_ptr<EventHandler> handler) = 0;
    // Runs one tick and delivers at most one event; true while more events wait.
    virtual bool Update() = 0;
    virtual void Init(const std::string& serverUrl, const ContentListKey& key, const Folders& folders,
        uint32_t blocksCount, bool backgroundDownloading) = 0;
    virtual bool IsInitialized() = 0;
    virtual bool DownloadItem(const std::string& id) = 0;
    virtual bool InstallItem(const std::string& id) = 0;
    virtual void CheckUpdates() = 0;
    virtual bool DownloadUpdates() = 0;
    virtual bool InstallUpdates() = 0;
    virtual const std::string& GetNewContentVersion() = 0;
    virtual const std::string& GetNewContentUserData() = 0;
    virtual const std::string& GetContentVersion() = 0;
    virtual const std::string& GetContentUserData() = 0;
    virtual uint32_t GetUpdatesSize() = 0;
    virtual uint32_t GetItemSize(const std::string& id) = 0;
    virtual void StopProgress() = 0;
    virtual void ResumeProgress() = 0;
    virtual bool Cleanup() = 0;
    virtual void CancelItemDownloading(const std::string& id, bool deleteFiles) = 0;
    virtual void CancelAllDownloads(bool deleteFiles) = 0;
    virtual const int32_t& GetIntValue() = 0;
    virtual void SetIntValue(const int32_t& value) = 0;
    virtual bool IsUpdateDownloaded() = 0;
    virtual bool IsInProgress(ProcessKind kind) = 0;
    virtual std::list<std::string> GetListOfItemsInProgress(ProcessKind kind) = 0;
    virtual ItemProgress GetProgress(const std::string& id, ProcessKind kind) = 0;
    virtual bool IsUpdateInProgress() = 0;
    virtual bool IsItemInstalled(const std::string& id) = 0;
    virtual std::list<std::string> GetListOfDownloadedItems() = 0;
    virtual std::list<std::string> GetListOfInstalledItems() = 0;
    virtual bool IsDownloadingCompleted(const std::string& id) = 0;
    // Ids of the new (true) or current (false) content list, ascending.
    virtual std::list<std::string> GetAvailableItems(bool fromNewList) = 0;
    virtual bool IsItemAvailable(const std::string& id, bool fromNewList) = 0;
    // Install paths relative to the install folder.
    virtual std::list<gemk::filesystem::Path> GetItemFiles(const std::string& id, bool fromNewList) = 0;
    virtual void EnableBackgroundDownloading(bool enable) = 0;
    virtual std::list<gemk::filesystem::Path> GetListOfDownloadingFiles(const std::string& id) = 0;
    virtual bool UninstallItem(const std::string& id) = 0;
};

} // namespace downloadmgr
