#pragma once

#include "downloadmgr/src/ContentManager.h"
#include "downloadmgr/src/ContentTypes.h"
#include "downloadmgr/src/IContentManagerOwner.h"
#include "downloadmgr/src/IDownloadManager.h"
#include "downloadmgr/src/IItemDownloaderOwner.h"
#include "downloadmgr/src/ItemDownloader.h"
#include "downloadmgr/src/ItemInstaller.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <list>
#include <string>

namespace downloadmgr {

class DownloadManager;

// Decides what may happen to a content item at a given moment: keeps the installed list
// and the update state, checks every item operation's preconditions, drives a content
// update (new list, changed items downloaded, installed, the new list made current), and
// keeps its part of the state file. Runs on the facade's caller thread.
class ItemManager : public IItemDownloaderOwner, public IContentManagerOwner {
public:
    enum UpdateState : int32_t {
        kNoUpdate = 0,
        kDownloadingUpdate = 1,
        kUpdateDownloaded = 2,
        kInstallingUpdate = 3,
    };

    // The facade outlives the manager.
    explicit ItemManager(DownloadManager& facade);
    ~ItemManager();
    ItemManager(const ItemManager&) = delete;
    ItemManager& operator=(const ItemManager&) = delete;

    // Starts loading or fetching the current content list; the integer value has no effect.
    void Init(const std::string& serverUrl, const ContentListKey& key, const Folders& folders, int32_t intValue,
        uint32_t blocksCount);
    // Forgets the lists and the items, stopping running downloads (their partial files
    // stay); the update state stays.
    void Reset();

    bool IsInitialized() const;
    bool IsUpdateInProgress() const;
    bool IsItemInstalled(const std::string& id) const;
    bool IsUpdateDownloaded() const;

    bool DownloadItem(const std::string& id);
    bool InstallItem(const std::string& id);
    bool UninstallItem(const std::string& id);
    void CheckUpdates();
    bool DownloadUpdates();
    bool InstallUpdates();
    bool Cleanup();
    void CancelItemDownloading(const std::string& id, bool deleteFiles);
    void CancelAllDownloads(bool deleteFiles);
    uint32_t GetUpdatesSize() const;
    ItemProgress GetProgress(const std::string& id, ProcessKind kind);

    // The tick: advances downloads and installs, saving the state when they changed.
    void Update();
    // Acts on an event the facade took from its queue; true when it is to be delivered.
    bool OnEvent(const Event& event);
    void PostEvent(const Event& event) override;

    // Writes and reads the "item_manager" element of the state file.
    void SaveState(pugi::xml_node& node) const;
    void ApplyState(const pugi::xml_node& node);

    // What the item downloader, installer and content list client read of their owner.
    gemk::filesystem::Path GetDownloadFolder() const override { return m_Folders.downloadFolder; }
    gemk::filesystem::Path GetInstallFolder() const override { return m_Folders.installFolder; }
    int GetBlocksCount() const override { return static_cast<int>(std::min<uint32_t>(m_BlocksCount, INT32_MAX)); }
    gemk::filesystem::Path GetStateFolder() const override { return m_Folders.stateFolder; }
    std::string GetServerUrl() const override { return m_ServerUrl; }
    ContentListKey GetContentListKey() const override { return m_Key; }
    bool IsIdle() const override;
    const std::list<std::string>& GetInstalledItems() const { return m_InstalledItems; }
    int32_t GetUpdateState() const { return m_UpdateContext.state; }

    ContentManager& GetContentManager() { return m_ContentManager; }
    const ContentManager& GetContentManager() const { return m_ContentManager; }
    ItemDownloader& GetDownloader() { return m_Downloader; }
    const ItemDownloader& GetDownloader() const { return m_Downloader; }
    ItemInstaller& GetInstaller() { return m_Installer; }
    const ItemInstaller& GetInstaller() const { return m_Installer; }

private:
    struct UpdateContext {
        int32_t state = kNoUpdate;
    };

    // Nothing downloading or installing, no update, something installed.
    bool CanLookForUpdates() const;
    void StartUpdateDownload();
    bool OnEventInUpdate(const Event& event);
    void Post(int32_t code, const std::string& version, const std::string& id = std::string(),
        const std::string& attribute = std::string());
    void SaveFacadeState();

    DownloadManager& m_Facade;
    std::string m_ServerUrl;
    ContentListKey m_Key;
    Folders m_Folders;
    uint32_t m_BlocksCount = 1;
    ContentManager m_ContentManager;
    ItemDownloader m_Downloader;
    ItemInstaller m_Installer;
    std::list<std::string> m_InstalledItems;
    UpdateContext m_UpdateContext;
};

} // namespace downloadmgr
