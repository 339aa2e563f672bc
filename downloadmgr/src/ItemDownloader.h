#pragma once

#include "downloadmgr/src/ContentTypes.h"

#include <pugixml.hpp>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace downloadmgr {

class IItemDownloaderOwner;
class ItemFileDownloader;

// Downloads content items: for one item it fetches the files that differ from the
// installed content, checks the free space first, follows every file until it is
// verified, drops the whole item when one file fails, and keeps its list in the state
// file. Runs on the owner's thread; file completions arrive through Update.
class ItemDownloader {
public:
    struct ItemFile : ContentFile {
        gemk::filesystem::Path tempFile; // where the queue writes it
        bool completed = false;
    };

    struct Item {
        std::string id;
        std::string version; // of the content list the item was taken from
        std::list<ItemFile> files;
        bool isCompleted = false;
        uint32_t completedCount = 0;
        uint64_t completedSize = 0; // on-disk bytes of the finished files
    };

    // The owner outlives the downloader.
    explicit ItemDownloader(IItemDownloaderOwner& owner);

    void Init();
    // False, without an event, for an id already listed (finished or not) or an empty one.
    bool DownloadItem(const std::string& id, const Content& current, const Content& fresh);
    // True when a file failed or finished.
    bool Update();

    void CancelItemDownloading(const std::string& id, bool deleteFiles);
    void CancelAllDownloads(bool deleteFiles);
    // Lets the item go, keeping its files: the installer has taken it.
    void ForgetItem(const std::string& id);
    // Empties the list without cancelling anything.
    void Reset();

    // Of the item, or of every item for an empty id.
    void GetProgress(const std::string& id, uint64_t& downloaded, uint64_t& total);
    std::list<std::string> GetListOfDownloadedItems() const;
    std::list<std::string> GetListOfItems() const;
    std::list<gemk::filesystem::Path> GetListOfDownloadingFiles(const std::string& id) const;
    // An item with an empty id when there is none.
    Item GetItem(const std::string& id) const;
    bool IsItemDownloaded(const std::string& id) const;
    bool IsDownloading() const;
    bool IsAllCompleted() const;
    // Bytes to fetch for the items, summed in 32 bits.
    int32_t GetUpdatesSize(const std::list<std::string>& ids, const Content& current, const Content& fresh) const;
    // Refused while items are downloading.
    void EnableBackgroundDownloading(bool enable);

    // Restores the items of a "downloader" node after those listed; any missing required
    // attribute restores nothing at all.
    void ApplyState(const pugi::xml_node& node);
    void SaveState(pugi::xml_node& node) const;
    // Queues every unfinished file again; each resumes from its partial file.
    void RestartDownloads();

private:
    std::list<ContentFile> GetFilesToDownload(const std::string& id, const Content& current,
        const Content& fresh) const;
    static bool IsFileUnchanged(const std::list<ContentFile>& files, const ContentFile& file);
    bool HasEnoughFreeSpace(const std::list<ContentFile>& files) const;
    void AddItem(Item item, const std::list<ContentFile>& files);
    bool ProcessFailedFiles();
    bool ProcessCompletedFiles();
    void EraseItem(std::list<Item>::iterator item, bool deleteFiles);
    std::list<Item>::iterator FindItem(const std::string& id);
    std::list<Item>::const_iterator FindItem(const std::string& id) const;
    void Post(int32_t code, const std::string& version, const std::string& id);
    void RefuseOutsideFile(Item& item, ItemFile& file) const;

    IItemDownloaderOwner& m_Owner;
    std::shared_ptr<ItemFileDownloader> m_FileDownloader;
    std::list<Item> m_Items;
};

} // namespace downloadmgr
