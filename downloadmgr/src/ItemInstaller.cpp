/*
 * Turns downloaded items into installed files through a list of file operations worked off step by
 * step. AddItem builds an item's operations by comparing the current and the new content, with
 * deletions placed ahead of moves. Update then lets InstallItem work on the first open item and
 * RemoveFailedItems drop what failed; the isCompleted and hasError marks are how these methods
 * pass results to each other. Results leave as events through the owner. SaveState and ApplyState
 * carry the list over a restart, and because files are marked one by one, an interrupted item goes
 * on with its remaining files.
 */
#include "downloadmgr/src/ItemInstaller.h"

#include "downloadmgr/src/IItemDownloaderOwner.h"
#include "downloadmgr/src/StateSupport.h"
#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/filesystem/FileManager.h"

#include <algorithm>
#include <memory>

namespace downloadmgr {
namespace {

using gemk::filesystem::Path;
using gemk::log::Level;
using detail::GetFileManager;
using detail::LogMissingItemAttribute;
using detail::MissingAttribute;

// ApplyState refuses a node that lacks one of these, so a name added here must also be written by
// SaveState, or states saved by this same code would no longer load.
const char* const kItemAttributes[] = {"id", "is_completed", "has_error", "need_delete"};
const char* const kFileAttributes[] = {"temp_name", "path", "attr", "need_delete", "is_completed"};

// The words are read back with as_bool in ApplyState, which takes a leading "t" as true.
const char* BoolText(bool value)
{
    return value ? "true" : "false";
}

} // namespace

ItemInstaller::ItemInstaller(IItemDownloaderOwner& owner) : m_Owner(owner) {}

void ItemInstaller::Post(int32_t code, const std::string& version, const std::string& id, const std::string& attribute)
{
    Event event;
    event.code = code;
    event.contentVersion = version;
    event.itemId = id;
    event.attribute = attribute;
    m_Owner.PostEvent(event);
}

bool ItemInstaller::AddItem(const ItemDownloader::Item& item, const Content& current, const Content& fresh)
{
    // Completed items stay listed for GetProgress and GetCompletedItems until the next batch
    // begins. Clearing them here restarts the progress counts and lets an item that was installed
    // before be queued again, which HasItem would otherwise refuse.
    if (IsAllCompleted())
        m_Items.clear();
    if (HasItem(item.id))
        return false;
    Item made = MakeItem(item, current, fresh);
    // Posted before the push, because the move leaves the strings of made unspecified.
    Post(MESSAGE_INSTALL_STARTED, made.version, made.id);
    m_Items.push_back(std::move(made));
    return true;
}

ItemInstaller::Item ItemInstaller::MakeItem(const ItemDownloader::Item& item, const Content& current,
    const Content& fresh) const
{
    Item made;
    made.id = item.id;
    made.version = item.version;
    // Deletions come first in the list, and InstallItem follows the list order, so old files are
    // gone before new ones arrive.
    made.files = GetFilesToDelete(item.id, current, fresh);
    const Path installFolder = m_Owner.GetInstallFolder();
    for (const ItemDownloader::ItemFile& downloaded : item.files) {
        File file;
        file.tempName = downloaded.tempFile;
        file.path = installFolder / GetFileRelativePath(downloaded).GetUtf8String();
        file.attr = downloaded.attr;
        made.files.push_back(std::move(file));
    }
    return made;
}

std::list<ItemInstaller::File> ItemInstaller::GetFilesToDelete(const std::string& id, const Content& current,
    const Content& fresh) const
{
    std::list<File> deletions;
    const auto currentItem = current.items.find(id);
    // An item unknown to the current content has nothing installed to remove. A first installation
    // takes this way, since ItemManager::InstallItem passes an empty current content.
    if (currentItem == current.items.end())
        return deletions;
    const auto freshItem = fresh.items.find(id);
    const Path installFolder = m_Owner.GetInstallFolder();
    for (const ContentFile& installed : currentItem->second) {
        // When the new content lacks the item altogether, the first test fails for each file and
        // all of them are marked for deletion. Otherwise, with a and b installed and b and c in
        // the new list, only a is deleted.
        if (freshItem != fresh.items.end() && IsFileInList(installed, freshItem->second))
            continue;
        File file;
        file.path = installFolder / GetFileRelativePath(installed).GetUtf8String();
        file.needDelete = true;
        deletions.push_back(std::move(file));
    }
    return deletions;
}

bool ItemInstaller::IsFileInList(const ContentFile& file, const std::list<ContentFile>& files)
{
    // By place only: a changed file is overwritten by its installation, not deleted.
    const Path place = GetFileRelativePath(file);
    return std::any_of(files.begin(), files.end(),
        [&](const ContentFile& other) { return GetFileRelativePath(other) == place; });
}

bool ItemInstaller::Update()
{
    // Both results are stored before they are combined: joining the two calls directly with ||
    // would skip the removal of failed items whenever the installation step returned true.
    const bool installed = InstallItem();
    const bool removed = RemoveFailedItems();
    return installed || removed;
}

bool ItemInstaller::InstallItem()
{
    const auto item = std::find_if(m_Items.begin(), m_Items.end(),
        [](const Item& candidate) { return !candidate.isCompleted && !candidate.hasError; });
    if (item == m_Items.end())
        return false;
    // Only files found completed count, so the item completes one step after its last move.
    size_t count = 0;
    // One call goes through the whole item. Files marked in an earlier step, or restored as
    // completed, are only counted and not touched again.
    for (File& file : item->files) {
        if (file.isCompleted) {
            ++count;
            continue;
        }
        if (!InstallFile(file)) {
            const std::shared_ptr<gemk::filesystem::FileManagerGeneric> manager = GetFileManager();
            GEMK_LOG(Level::Error) << (file.needDelete ? "Delete" : "Install") << "file failed:"
                                   << (manager ? manager->UnmapPath(file.path) : file.path);
            // The remaining files are left alone. The item stays in the list just until
            // RemoveFailedItems, which Update calls next, reports and erases it.
            item->hasError = true;
            break;
        }
        // Deletions are not announced. For a moved file the event carries the target path in the
        // place of the item id.
        if (!file.needDelete)
            Post(MESSAGE_INSTALL_FILE, item->version, file.path.GetAnsiString(), file.attr);
    }
    // With three new files the first step moves them but leaves count at 0, and the second finds 3
    // of 3. An item without files completes at once, as 0 equals 0. After a failure the count
    // stays below the size, because the failed file was not counted.
    if (count == item->files.size()) {
        item->isCompleted = true;
        Post(MESSAGE_INSTALL_COMPLETED, item->version, item->id);
    }
    if (IsAllCompleted())
        Post(MESSAGE_INTERNAL_INSTALL_ALL_COMPLETED, item->version, std::string());
    return true;
}

bool ItemInstaller::InstallFile(File& file)
{
    const std::shared_ptr<gemk::filesystem::FileManagerGeneric> manager = GetFileManager();
    if (!manager)
        return false;
    // A target outside the install folder (a hostile list or state file) is never touched.
    if (!IsPathInsideFolder(m_Owner.GetInstallFolder(), file.path)) {
        GEMK_LOG(Level::Error) << "Target outside the install folder:" << file.path;
        return false;
    }
    if (file.needDelete) {
        // A target that is already gone counts as deleted, so repeating a deletion after an
        // interruption does not fail the item.
        if (!manager->Exists(file.path)) {
            file.isCompleted = true;
            return true;
        }
        file.isCompleted = manager->DeleteFile(file.path);
        return file.isCompleted;
    }
    // The downloaded file is named by the state file too: only one in the download folder moves.
    if (!detail::IsFileInsideFolderOnDisk(*manager, m_Owner.GetDownloadFolder(), file.tempName)) {
        GEMK_LOG(Level::Error) << "Downloaded file outside the download folder:" << file.tempName;
        return false;
    }
    // The parent folders have to exist before the file can be moved into them.
    if (!manager->CreateDirRecursively(file.path.GetParent(), true))
        return false;
    // A directory standing where the file belongs is removed with its contents, so that the file
    // can take its place.
    if (manager->GetPathType(file.path) == gemk::filesystem::DirEntry::DIRECTORY
        && !manager->DeleteDirRecursively(file.path))
        return false;
    // A successful move uses up the downloaded file, so the mark must be kept: a second attempt
    // would find no source.
    file.isCompleted = manager->MoveFile(file.tempName, file.path);
    return file.isCompleted;
}

bool ItemInstaller::RemoveFailedItems()
{
    bool removed = false;
    for (auto item = m_Items.begin(); item != m_Items.end();) {
        if (!item->hasError) {
            ++item;
            continue;
        }
        // The event reads the item, so it is posted before the erase, which also yields the next
        // position for the loop.
        Post(ERROR_INSTALL, item->version, item->id);
        item = m_Items.erase(item);
        removed = true;
    }
    return removed;
}

void ItemInstaller::AbortInstall()
{
    // No events are posted, and files already moved or deleted stay that way.
    m_Items.clear();
}

void ItemInstaller::GetProgress(const std::string& id, uint64_t& completedFiles, uint64_t& allFiles) const
{
    completedFiles = 0;
    allFiles = 0;
    for (const Item& item : m_Items) {
        if (!id.empty() && item.id != id)
            continue;
        // Counts files, not bytes, and includes deletions. An item restored as completed has no
        // files in the list and adds nothing to either sum.
        completedFiles += static_cast<uint64_t>(std::count_if(item.files.begin(), item.files.end(),
            [](const File& file) { return file.isCompleted; }));
        allFiles += item.files.size();
        if (!id.empty())
            break;
    }
}

std::list<std::string> ItemInstaller::GetListOfItems() const
{
    std::list<std::string> ids;
    for (const Item& item : m_Items) {
        if (!item.isCompleted && !item.hasError)
            ids.push_back(item.id);
    }
    return ids;
}

std::list<std::string> ItemInstaller::GetCompletedItems() const
{
    std::list<std::string> ids;
    for (const Item& item : m_Items) {
        if (item.isCompleted && !item.hasError)
            ids.push_back(item.id);
    }
    return ids;
}

bool ItemInstaller::IsInstalling() const
{
    return !m_Items.empty() && !IsAllCompleted();
}

bool ItemInstaller::IsAllCompleted() const
{
    return std::all_of(m_Items.begin(), m_Items.end(), [](const Item& item) { return item.isCompleted; });
}

bool ItemInstaller::HasItem(const std::string& id) const
{
    // A completed item still counts as present until AddItem clears the list; a failed one does
    // not block a new attempt.
    return std::any_of(m_Items.begin(), m_Items.end(),
        [&](const Item& item) { return item.id == id && !item.hasError; });
}

void ItemInstaller::ApplyState(const pugi::xml_node& node)
{
    for (const pugi::xml_node element : node.children("item")) {
        const std::string id = element.attribute("id").value();
        if (const char* missing = MissingAttribute(element, kItemAttributes)) {
            LogMissingItemAttribute(missing, id);
            m_Items.clear();
            return;
        }
        Item item;
        item.id = id;
        item.isCompleted = element.attribute("is_completed").as_bool();
        item.hasError = element.attribute("has_error").as_bool();
        item.needDelete = element.attribute("need_delete").as_bool();
        bool complete = true;
        // The files of a completed item are not read back, as no step will look at them again.
        if (!item.isCompleted) {
            for (const pugi::xml_node fileElement : element.children("file")) {
                if (const char* missing = MissingAttribute(fileElement, kFileAttributes)) {
                    detail::LogMissingFileAttribute(missing, "temp_name", fileElement.attribute("temp_name").value(), id);
                    complete = false;
                    break;
                }
                File file;
                file.tempName = Path(fileElement.attribute("temp_name").value());
                file.path = Path(fileElement.attribute("path").value());
                file.attr = fileElement.attribute("attr").value();
                file.needDelete = fileElement.attribute("need_delete").as_bool();
                file.isCompleted = fileElement.attribute("is_completed").as_bool();
                item.files.push_back(std::move(file));
            }
        }
        m_Items.push_back(std::move(item));
        // The list is restored whole or not at all: one incomplete file entry also drops the items
        // read before it.
        if (!complete) {
            m_Items.clear();
            return;
        }
    }
}

void ItemInstaller::SaveState(pugi::xml_node& node) const
{
    // The version is not written, so events of a restored item carry an empty one;
    // ItemManager::OnEvent counts on this when it decides which reports to pass on.
    for (const Item& item : m_Items) {
        pugi::xml_node element = node.append_child("item");
        element.append_attribute("id") = item.id.c_str();
        element.append_attribute("is_completed") = BoolText(item.isCompleted);
        element.append_attribute("has_error") = BoolText(item.hasError);
        element.append_attribute("need_delete") = BoolText(item.needDelete);
        for (const File& file : item.files) {
            pugi::xml_node fileElement = element.append_child("file");
            fileElement.append_attribute("temp_name") = file.tempName.GetAnsiCString();
            fileElement.append_attribute("path") = file.path.GetAnsiCString();
            fileElement.append_attribute("attr") = file.attr.c_str();
            fileElement.append_attribute("need_delete") = BoolText(file.needDelete);
            fileElement.append_attribute("is_completed") = BoolText(file.isCompleted);
        }
    }
}

} // namespace downloadmgr
