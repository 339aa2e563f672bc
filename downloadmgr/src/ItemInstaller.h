#pragma once

#include "downloadmgr/src/ContentTypes.h"
#include "downloadmgr/src/ItemDownloader.h"

#include <pugixml.hpp>

#include <cstdint>
#include <list>
#include <string>

namespace downloadmgr {

class IItemDownloaderOwner;

// Installs downloaded content items: for each item it first deletes the files that the new
// content no longer has, then moves each downloaded file to its place under the install
// folder; items are installed one after the other, one item per step, and an item whose
// file operation fails is dropped (nothing is rolled back). Keeps its list in the state
// file. Runs on the owner's thread only.
class ItemInstaller {
public:
    struct File {
        gemk::filesystem::Path tempName; // the downloaded file to move; empty for a deletion
        gemk::filesystem::Path path;     // the target under the install folder
        std::string attr;                // the content file's attribute text
        bool needDelete = false;         // deletes the target instead of moving a file
        bool isCompleted = false;
    };

    struct Item {
        std::string id;
        std::string version; // not kept in the state file
        bool isCompleted = false;
        bool hasError = false;
        bool needDelete = false; // only kept through the state file
        std::list<File> files;
    };

    // The owner (the item manager, through the interface it gives its downloader too)
    // gives the install folder and posts the events; it outlives the installer.
    explicit ItemInstaller(IItemDownloaderOwner& owner);

    // Queues a downloaded item; false when an item with its id and without error is queued.
    bool AddItem(const ItemDownloader::Item& item, const Content& current, const Content& fresh);
    // The periodic step: works on the first unfinished item, then drops failed ones; true
    // when anything changed.
    bool Update();
    // Empties the list.
    void AbortInstall();

    // Of the first item with the id, or of every item for an empty id.
    void GetProgress(const std::string& id, uint64_t& completedFiles, uint64_t& allFiles) const;
    // Ids of the items neither completed nor failed.
    std::list<std::string> GetListOfItems() const;
    // Ids of the items completed without error.
    std::list<std::string> GetCompletedItems() const;
    bool IsInstalling() const;
    // True for an empty list.
    bool IsAllCompleted() const;
    // An item with the id and without error is queued.
    bool HasItem(const std::string& id) const;

    // Restores the items of an "installer" node after those listed; a missing required
    // attribute empties the whole list.
    void ApplyState(const pugi::xml_node& node);
    void SaveState(pugi::xml_node& node) const;

private:
    Item MakeItem(const ItemDownloader::Item& item, const Content& current, const Content& fresh) const;
    std::list<File> GetFilesToDelete(const std::string& id, const Content& current, const Content& fresh) const;
    static bool IsFileInList(const ContentFile& file, const std::list<ContentFile>& files);
    bool InstallItem();
    bool InstallFile(File& file);
    bool RemoveFailedItems();
    void Post(int32_t code, const std::string& version, const std::string& id,
        const std::string& attribute = std::string());

    IItemDownloaderOwner& m_Owner;
    std::list<Item> m_Items;
};

} // namespace downloadmgr
