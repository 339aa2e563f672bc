#pragma once

#include "downloadmgr/src/IDownloadManager.h"
#include "downloadmgr/src/ItemManager.h"
#include "downloadmgr/src/State.h"

#include <deque>
#include <memory>
#include <mutex>

namespace downloadmgr {

// The content item manager's one entry point. Every step behind it reports by posting an
// event, from any thread; Update delivers them one at a time on the caller's thread.
// Always owned by a std::shared_ptr, which the handler is given.
class DownloadManager : public IDownloadManager, public std::enable_shared_from_this<DownloadManager> {
public:
    DownloadManager();
    // Writes the state file once more, then lets the item manager go.
    ~DownloadManager() override;

    void SetEventHandler(std::shared_ptr<EventHandler> handler) override;
    bool Update() override;
    void Init(const std::string& serverUrl, const ContentListKey& key, const Folders& folders,
        uint32_t blocksCount, bool backgroundDownloading) override;
    bool IsInitialized() override;
    bool DownloadItem(const std::string& id) override;
    bool InstallItem(const std::string& id) override;
    void CheckUpdates() override;
    bool DownloadUpdates() override;
    bool InstallUpdates() override;
    const std::string& GetNewContentVersion() override;
    const std::string& GetNewContentUserData() override;
    const std::string& GetContentVersion() override;
    const std::string& GetContentUserData() override;
    uint32_t GetUpdatesSize() override;
    uint32_t GetItemSize(const std::string& id) override;
    void StopProgress() override;
    void ResumeProgress() override;
    bool Cleanup() override;
    void CancelItemDownloading(const std::string& id, bool deleteFiles) override;
    void CancelAllDownloads(bool deleteFiles) override;
    const int32_t& GetIntValue() override;
    void SetIntValue(const int32_t& value) override;
    bool IsUpdateDownloaded() override;
    bool IsInProgress(ProcessKind kind) override;
    std::list<std::string> GetListOfItemsInProgress(ProcessKind kind) override;
    ItemProgress GetProgress(const std::string& id, ProcessKind kind) override;
    bool IsUpdateInProgress() override;
    bool IsItemInstalled(const std::string& id) override;
    std::list<std::string> GetListOfDownloadedItems() override;
    std::list<std::string> GetListOfInstalledItems() override;
    bool IsDownloadingCompleted(const std::string& id) override;
    std::list<std::string> GetAvailableItems(bool fromNewList) override;
    bool IsItemAvailable(const std::string& id, bool fromNewList) override;
    std::list<gemk::filesystem::Path> GetItemFiles(const std::string& id, bool fromNewList) override;
    void EnableBackgroundDownloading(bool enable) override;
    std::list<gemk::filesystem::Path> GetListOfDownloadingFiles(const std::string& id) override;
    bool UninstallItem(const std::string& id) override;

    // Queues a copy of the event; any thread.
    void PostEvent(const Event& event);
    // Writes the state file from the item manager's state, under the queue's lock.
    void SaveState();

private:
    // Guarded operations: false, with a record, before the current list is loaded.
    bool CheckInitialized();
    // Tolerant operations: a failed-expectation record before it, then on as usual.
    void ExpectInitialized();
    void LoadState();
    void WriteState();

    bool m_Paused = false;
    std::recursive_mutex m_Mutex;
    std::deque<Event> m_Events;
    std::shared_ptr<EventHandler> m_Handler;
    ItemManager m_ItemManager;
    int32_t m_IntValue = 0;
    State m_State;
    // The state file's place is known only from the first Init on.
    bool m_HasStateFile = false;
};

} // namespace downloadmgr
