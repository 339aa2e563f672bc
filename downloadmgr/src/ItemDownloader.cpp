/*
 * Turns a request for a content item into a set of file downloads and follows them until the item
 * is complete or dropped. DownloadItem compares the new content list with the current one, and
 * AddItem queues what differs and keeps the path each file will be written to. Update then drives
 * the rest: it collects failed and finished paths from the file downloader and matches them to
 * items by that path. The item list is the state that all of this shares and has no lock, so every
 * call belongs on the owner's thread. SaveState writes the list out, and ApplyState rebuilds it
 * and queues the unfinished files again.
 */
#include "downloadmgr/src/ItemDownloader.h"

#include "downloadmgr/src/IItemDownloaderOwner.h"
#include "downloadmgr/src/ItemFileDownloader.h"
#include "downloadmgr/src/StateSupport.h"
#include "filedownloader/src/DownloadManager.h"
#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/filesystem/FileManager.h"

#include <algorithm>
#include <string>

namespace downloadmgr {
namespace {

using gemk::filesystem::Path;
using gemk::log::Level;
using detail::GetFileManager;
using detail::IsFileInsideFolderOnDisk;
using detail::LogMissingItemAttribute;
using detail::MissingAttribute;

bool Contains(const std::list<Path>& paths, const Path& path)
{
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// ApplyState requires these on each element, and SaveState writes the same names, so a name
// changed in one place must change in both. The file attribute "completed" is left out because it
// is optional and reads as false when absent.
const char* const kItemAttributes[] = {"id", "version", "is_completed", "completed_count", "completed_size"};
const char* const kFileAttributes[] = {"rel_path", "url", "hash", "size", "downloaded", "attr", "temp_file"};

} // namespace

ItemDownloader::ItemDownloader(IItemDownloaderOwner& owner)
    : m_Owner(owner), m_FileDownloader(std::make_shared<ItemFileDownloader>())
{
}

void ItemDownloader::Init()
{
    // Block count and download folder are read from the owner here, so the owner must know both
    // before this call. A later change on its side reaches the file downloader only through
    // another Init.
    m_FileDownloader->Init(m_Owner.GetBlocksCount(), m_Owner.GetDownloadFolder());
}

void ItemDownloader::Post(int32_t code, const std::string& version, const std::string& id)
{
    Event event;
    event.code = code;
    event.contentVersion = version;
    event.itemId = id;
    m_Owner.PostEvent(event);
}

bool ItemDownloader::DownloadItem(const std::string& id, const Content& current, const Content& fresh)
{
    // GetItem returns an item with an empty id when it finds none. The comparison therefore
    // refuses an id that is already listed and, with the same test, an empty id.
    if (GetItem(id).id == id)
        return false;
    // The list is empty when every file of the item is unchanged. The item is still added, and the
    // next Update completes it because 0 finished files equal 0 listed ones.
    const std::list<ContentFile> files = GetFilesToDownload(id, current, fresh);
    if (!HasEnoughFreeSpace(files)) {
        Post(ERROR_NOT_ENOUGH_FREE_SPACE, fresh.contentVersion, id);
        return false;
    }
    Item item;
    item.id = id;
    item.version = fresh.contentVersion;
    AddItem(std::move(item), files);
    return true;
}

// Works out the files to fetch for one item: none if the new list lacks it, all if the current
// list lacks it, otherwise those that IsFileUnchanged rejects. For example, if the new list has a,
// b and c, and the current one has a with the same hash and b with another, the result is b and c.
std::list<ContentFile> ItemDownloader::GetFilesToDownload(const std::string& id, const Content& current,
    const Content& fresh) const
{
    const auto freshItem = fresh.items.find(id);
    if (freshItem == fresh.items.end())
        return {};
    const auto currentItem = current.items.find(id);
    if (currentItem == current.items.end())
        return freshItem->second;
    std::list<ContentFile> files;
    for (const ContentFile& file : freshItem->second) {
        if (!IsFileUnchanged(currentItem->second, file))
            files.push_back(file);
    }
    return files;
}

// A file is identified by its relative path and compared by hash alone. The same content under a
// new path counts as changed, since no entry with that path is found.
bool ItemDownloader::IsFileUnchanged(const std::list<ContentFile>& files, const ContentFile& file)
{
    const Path place = GetFileRelativePath(file);
    for (const ContentFile& other : files) {
        if (GetFileRelativePath(other) == place)
            return other.hash == file.hash;
    }
    return false;
}

// Adds up the sizes of the files not yet in the download folder and compares the sum with the free
// space of both the download and the install folder. Without a file manager nothing can be
// measured and the answer is no.
bool ItemDownloader::HasEnoughFreeSpace(const std::list<ContentFile>& files) const
{
    const std::shared_ptr<gemk::filesystem::FileManagerGeneric> manager = GetFileManager();
    if (!manager)
        return false;
    const Path downloadFolder = m_Owner.GetDownloadFolder();
    uint64_t needed = 0;
    for (const ContentFile& file : files) {
        // The shared queue's name for the list's own address: a file already there is
        // not counted again.
        if (!manager->Exists(downloadFolder / filedownloader::FileNameForUrl(file.url).GetUtf8String()))
            needed += file.size;
    }
    // With nothing left to fetch the disks are not asked, so such an item passes even on a full
    // disk.
    if (needed == 0)
        return true;
    // Free space must exceed the need: for 500 needed bytes, 500 free bytes are refused and 501
    // are enough. The two folders may lie on different volumes, so each is checked against the
    // full amount.
    return manager->GetDiskFreeSpace(downloadFolder) > needed
           && manager->GetDiskFreeSpace(m_Owner.GetInstallFolder()) > needed;
}

void ItemDownloader::AddItem(Item item, const std::list<ContentFile>& files)
{
    for (const ContentFile& file : files) {
        ItemFile itemFile;
        // Copies just the list's part of the file; tempFile and completed keep their own values.
        static_cast<ContentFile&>(itemFile) = file;
        // A request that the queue refuses still yields a path. The item is then listed and
        // announced as started, and the failure arrives with the next Update.
        itemFile.tempFile = m_FileDownloader->DownloadFile(file.url, file.hash);
        item.files.push_back(std::move(itemFile));
    }
    m_Items.push_back(std::move(item));
    // Reads the values back from the list because item has been moved from.
    Post(MESSAGE_DOWNLOAD_STARTED, m_Items.back().version, m_Items.back().id);
}

bool ItemDownloader::Update()
{
    // Files marked for another try are restarted before results are collected, so their
    // verification state is already reset when the two passes below look at them.
    m_FileDownloader->RestartMarkedFiles();
    // Both results are stored before they are combined. Joining the calls directly with || would
    // skip the completed files on a tick that also had a failure.
    const bool failed = ProcessFailedFiles();
    const bool finished = ProcessCompletedFiles();
    return failed || finished;
}

bool ItemDownloader::ProcessFailedFiles()
{
    // GetWithError hands out each failed file once and forgets it, so the items that use it have
    // to be found on this tick.
    const std::list<Path> paths = m_FileDownloader->GetWithError();
    if (paths.empty())
        return false;
    for (auto item = m_Items.begin(); item != m_Items.end();) {
        const bool failed = std::any_of(item->files.begin(), item->files.end(),
            [&](const ItemFile& file) { return Contains(paths, file.tempFile); });
        if (!failed) {
            ++item;
            continue;
        }
        // The id and version are copied because EraseItem destroys the item before the event is
        // posted. The successor is taken first for the same reason: erasing a list element leaves
        // iterators to the others valid.
        const std::string id = item->id;
        const std::string version = item->version;
        auto next = std::next(item);
        // Cancels the item's other files too, but keeps the data already fetched.
        EraseItem(item, false);
        item = next;
        Post(ERROR_DOWNLOAD, version, id);
    }
    return true;
}

bool ItemDownloader::ProcessCompletedFiles()
{
    // These files have passed the hash check and are reported once. The loops go through all
    // unfinished items without stopping at a match, so two items that wait for the same path both
    // get it.
    const std::list<Path> paths = m_FileDownloader->GetCompleted();
    const std::shared_ptr<gemk::filesystem::FileManagerGeneric> manager = GetFileManager();
    for (Item& item : m_Items) {
        if (item.isCompleted)
            continue;
        for (ItemFile& file : item.files) {
            if (file.completed || !Contains(paths, file.tempFile))
                continue;
            ++item.completedCount;
            // Takes the size on disk, not the size in the list. Without a file manager the file
            // still counts as finished but adds 0 bytes.
            item.completedSize += manager ? manager->GetFileSize(file.tempFile) : 0;
            file.completed = true;
        }
        // Reached once per item, since completed items are skipped above; this keeps the
        // completion event from being posted again on later ticks.
        if (item.completedCount == item.files.size()) {
            item.isCompleted = true;
            Post(MESSAGE_DOWNLOAD_COMPLETED, item.version, item.id);
        }
    }
    return !paths.empty();
}

void ItemDownloader::EraseItem(std::list<Item>::iterator item, bool deleteFiles)
{
    // The file downloader keeps its entries under the list's own address, without the query it
    // adds to the request, so file.url is the right key here.
    for (const ItemFile& file : item->files)
        m_FileDownloader->CancelFile(file.url, deleteFiles);
    m_Items.erase(item);
}

std::list<ItemDownloader::Item>::iterator ItemDownloader::FindItem(const std::string& id)
{
    return std::find_if(m_Items.begin(), m_Items.end(), [&](const Item& item) { return item.id == id; });
}

std::list<ItemDownloader::Item>::const_iterator ItemDownloader::FindItem(const std::string& id) const
{
    return std::find_if(m_Items.begin(), m_Items.end(), [&](const Item& item) { return item.id == id; });
}

void ItemDownloader::CancelItemDownloading(const std::string& id, bool deleteFiles)
{
    const auto item = FindItem(id);
    if (item != m_Items.end())
        EraseItem(item, deleteFiles);
}

void ItemDownloader::ForgetItem(const std::string& id)
{
    // The files of a completed item have already been handed over by the file downloader, so
    // nothing is left to cancel and only the list entry goes.
    CancelItemDownloading(id, false);
}

void ItemDownloader::CancelAllDownloads(bool deleteFiles)
{
    m_FileDownloader->CancelAll(deleteFiles);
    m_Items.clear();
}

void ItemDownloader::Reset()
{
    m_Items.clear();
}

// Unfinished files count with their bytes so far and listed size, finished ones through
// completedSize on both sides. With 300 bytes finished and one open file at 100 of 200, the result
// is 400 of 500.
void ItemDownloader::GetProgress(const std::string& id, uint64_t& downloaded, uint64_t& total)
{
    downloaded = 0;
    total = 0;
    for (Item& item : m_Items) {
        if (!id.empty() && item.id != id)
            continue;
        for (ItemFile& file : item.files) {
            if (file.completed)
                continue;
            const filedownloader::DownloadProgress progress = m_FileDownloader->GetProgress(file.url);
            // A zero is not taken over, so the last known value stays, such as the one restored
            // from the state file before the transfer reports again.
            if (progress.downloaded != 0)
                file.downloaded = static_cast<uint32_t>(progress.downloaded);
            downloaded += file.downloaded;
            total += file.size;
        }
        downloaded += item.completedSize;
        total += item.completedSize;
        if (!id.empty())
            break;
    }
}

std::list<std::string> ItemDownloader::GetListOfDownloadedItems() const
{
    std::list<std::string> ids;
    for (const Item& item : m_Items) {
        if (item.isCompleted)
            ids.push_back(item.id);
    }
    return ids;
}

std::list<std::string> ItemDownloader::GetListOfItems() const
{
    std::list<std::string> ids;
    for (const Item& item : m_Items) {
        if (!item.isCompleted)
            ids.push_back(item.id);
    }
    return ids;
}

std::list<Path> ItemDownloader::GetListOfDownloadingFiles(const std::string& id) const
{
    std::list<Path> paths;
    const auto item = FindItem(id);
    if (item != m_Items.end()) {
        for (const ItemFile& file : item->files)
            paths.push_back(GetFileRelativePath(file));
    }
    return paths;
}

ItemDownloader::Item ItemDownloader::GetItem(const std::string& id) const
{
    const auto item = FindItem(id);
    return item != m_Items.end() ? *item : Item();
}

bool ItemDownloader::IsItemDownloaded(const std::string& id) const
{
    const auto item = FindItem(id);
    return item != m_Items.end() && item->isCompleted;
}

bool ItemDownloader::IsDownloading() const
{
    return !m_Items.empty() && !IsAllCompleted();
}

bool ItemDownloader::IsAllCompleted() const
{
    // True for an empty list as well, as std::all_of is for an empty range.
    return std::all_of(m_Items.begin(), m_Items.end(), [](const Item& item) { return item.isCompleted; });
}

int32_t ItemDownloader::GetUpdatesSize(const std::list<std::string>& ids, const Content& current,
    const Content& fresh) const
{
    uint32_t size = 0;
    for (const std::string& id : ids) {
        // Uses the listed sizes in full; unlike HasEnoughFreeSpace, it deducts nothing for files
        // already in the download folder.
        for (const ContentFile& file : GetFilesToDownload(id, current, fresh))
            size += file.size;
    }
    return static_cast<int32_t>(size);
}

void ItemDownloader::EnableBackgroundDownloading(bool enable)
{
    if (IsDownloading()) {
        GEMK_LOG(Level::Error).Message("Can not enable/disable background downloading at this time.");
        return;
    }
    m_FileDownloader->EnableBackgroundDownloading(enable);
}

// A completed file that the state places outside the download folder is downloaded again.
void ItemDownloader::RefuseOutsideFile(Item& item, ItemFile& file) const
{
    const std::shared_ptr<gemk::filesystem::FileManagerGeneric> manager = GetFileManager();
    // Without a file manager the place can't be checked, and the file is refused too.
    if (!file.completed || (manager && IsFileInsideFolderOnDisk(*manager, m_Owner.GetDownloadFolder(), file.tempFile)))
        return;
    GEMK_LOG(Level::Error) << "Downloaded file outside the download folder. Downloading it again:" << file.tempFile;
    file.completed = false;
    file.downloaded = 0;
    // The item has to become unfinished again, because ProcessCompletedFiles skips completed items
    // and would not count the file when it arrives. The count is held at 0, since it comes from
    // the state file and may not agree with the files.
    item.isCompleted = false;
    item.completedCount = item.completedCount > 0 ? item.completedCount - 1 : 0;
}

void ItemDownloader::ApplyState(const pugi::xml_node& node)
{
    bool complete = true;
    for (const pugi::xml_node element : node.children("item")) {
        const std::string id = element.attribute("id").value();
        if (const char* missing = MissingAttribute(element, kItemAttributes)) {
            LogMissingItemAttribute(missing, id);
            m_Items.clear();
            return;
        }
        Item item;
        item.id = id;
        item.version = element.attribute("version").value();
        item.isCompleted = element.attribute("is_completed").as_bool();
        item.completedCount = element.attribute("completed_count").as_uint();
        // 64 bits: an item of 4 GiB or more keeps its progress.
        item.completedSize = element.attribute("completed_size").as_ullong();
        for (const pugi::xml_node fileElement : element.children("file")) {
            if (const char* missing = MissingAttribute(fileElement, kFileAttributes)) {
                detail::LogMissingFileAttribute(missing, "rel_path", fileElement.attribute("rel_path").value(), id);
                // The break leaves only the inner loop; the flag carries the failure to the check
                // after it, which empties the list.
                complete = false;
                break;
            }
            ItemFile file;
            file.rel_path = fileElement.attribute("rel_path").value();
            file.url = fileElement.attribute("url").value();
            file.hash = fileElement.attribute("hash").value();
            file.size = fileElement.attribute("size").as_uint();
            file.downloaded = fileElement.attribute("downloaded").as_uint();
            file.attr = fileElement.attribute("attr").value();
            file.tempFile = fileElement.attribute("temp_file").value();
            file.completed = fileElement.attribute("completed").as_bool(false);
            // Must come before the item is stored, as it corrects the item's own count and
            // completed flag along with the file.
            RefuseOutsideFile(item, file);
            item.files.push_back(std::move(file));
        }
        m_Items.push_back(std::move(item));
        if (!complete) {
            m_Items.clear();
            return;
        }
    }
    // Queued only after the whole node has been read, so a node that is rejected halfway has
    // started no transfers.
    RestartDownloads();
}

void ItemDownloader::SaveState(pugi::xml_node& node) const
{
    for (const Item& item : m_Items) {
        pugi::xml_node element = node.append_child("item");
        element.append_attribute("id") = item.id.c_str();
        element.append_attribute("version") = item.version.c_str();
        element.append_attribute("is_completed") = item.isCompleted ? "true" : "false";
        element.append_attribute("completed_count") = std::to_string(item.completedCount).c_str();
        element.append_attribute("completed_size") = std::to_string(item.completedSize).c_str();
        for (const ItemFile& file : item.files) {
            pugi::xml_node fileElement = element.append_child("file");
            fileElement.append_attribute("rel_path") = file.rel_path.GetAnsiCString();
            fileElement.append_attribute("url") = file.url.c_str();
            fileElement.append_attribute("hash") = file.hash.c_str();
            fileElement.append_attribute("size") = std::to_string(file.size).c_str();
            fileElement.append_attribute("downloaded") = std::to_string(file.downloaded).c_str();
            fileElement.append_attribute("attr") = file.attr.c_str();
            fileElement.append_attribute("temp_file") = file.tempFile.GetAnsiCString();
            fileElement.append_attribute("completed") = file.completed ? "true" : "false";
        }
    }
}

void ItemDownloader::RestartDownloads()
{
    for (Item& item : m_Items) {
        for (ItemFile& file : item.files) {
            // The path is assigned again because results are matched by it, and the queue's answer
            // may differ from the saved path.
            if (!file.completed)
                file.tempFile = m_FileDownloader->DownloadFile(file.url, file.hash);
        }
    }
}

} // namespace downloadmgr
