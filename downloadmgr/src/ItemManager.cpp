/*
 * Coordinates the life of content items, from download through installation to removal, and runs
 * updates that take all items to a new content list. Requests are first checked against the update
 * state and the installed ids, then handed to the downloader or the installer, which advance in
 * the periodic Update. Their events come back through PostEvent to the facade; OnEvent judges them
 * by the update state, moves that state on and decides which are passed along. An update goes from
 * downloading to downloaded to installing, and the new content becomes the current one only at its
 * end. Changes are saved through the facade.
 */
#include "downloadmgr/src/ItemManager.h"

#include "downloadmgr/src/DownloadManager.h"
#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/entry/Entry.h"
#include "gemkplatform/src/filesystem/FileManager.h"

#include <algorithm>
#include <iterator>

namespace downloadmgr {
namespace {

using gemk::filesystem::Path;
using gemk::log::Level;
using gemk::log::Param;

std::shared_ptr<gemk::filesystem::FileManagerGeneric> GetFileManager()
{
    // Null when the platform entry does not exist; callers test for it before touching files.
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
    return entry ? entry->GetFileManager() : nullptr;
}

bool Contains(const std::list<std::string>& ids, const std::string& id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Takes the list by value, so the caller's order stays as it was. InstallUpdates needs sorted
// input for its set difference.
std::list<std::string> Sorted(std::list<std::string> ids)
{
    ids.sort();
    return ids;
}

} // namespace

ItemManager::ItemManager(DownloadManager& facade)
    : m_Facade(facade), m_ContentManager(*this), m_Downloader(*this), m_Installer(*this)
{
}

ItemManager::~ItemManager() = default;

void ItemManager::Init(const std::string& serverUrl, const ContentListKey& key, const Folders& folders,
    int32_t /*intValue*/, uint32_t blocksCount)
{
    m_ServerUrl = serverUrl;
    m_Key = key;
    m_Folders = folders;
    // A count of 0 is raised to 1.
    m_BlocksCount = std::max<uint32_t>(blocksCount, 1);
    m_ContentManager.Init();
    m_Downloader.Init();
}

void ItemManager::Reset()
{
    // The items come back from the state file at the next Init: running file downloads
    // stop, keeping their partial files to resume from, and the installer's items go, or
    // they would be listed twice and installed again.
    m_Downloader.CancelAllDownloads(false);
    m_ContentManager.Reset();
    m_Installer.AbortInstall();
    m_InstalledItems.clear();
}

bool ItemManager::IsInitialized() const
{
    return m_ContentManager.IsLoaded();
}

bool ItemManager::IsUpdateInProgress() const
{
    // A state file may hold any number; only the three update states count.
    return m_UpdateContext.state >= kDownloadingUpdate && m_UpdateContext.state <= kInstallingUpdate;
}

bool ItemManager::IsItemInstalled(const std::string& id) const
{
    return Contains(m_InstalledItems, id);
}

bool ItemManager::IsUpdateDownloaded() const
{
    return m_UpdateContext.state == kUpdateDownloaded;
}

bool ItemManager::DownloadItem(const std::string& id)
{
    // Each refusal names the condition it tested, with the value it found.
    const auto refuse = [&id](const char* condition, bool value) {
        GEMK_LOG(Level::Warning).AddParam(Param(condition, value)) << "Can't download item:" << id;
        return false;
    };
    if (IsUpdateInProgress())
        return refuse("IsUpdateInProgress()", true);
    if (IsItemInstalled(id))
        return refuse("IsItemInstalled(id)", true);
    if (!m_ContentManager.IsItemAvailable(id, false))
        return refuse("m_ContentManager.IsItemAvailable(id, false)", false);
    // The arguments are the old and the new content, as in StartUpdateDownload. A single item is
    // not installed yet, so the old side is empty and the current list is the target.
    return m_Downloader.DownloadItem(id, Content(), m_ContentManager.GetCurrentContent());
}

bool ItemManager::InstallItem(const std::string& id)
{
    if (IsUpdateInProgress()) {
        GEMK_LOG(Level::Warning).AddParam(Param("IsUpdateInProgress()", true)) << "Can't install item:" << id;
        return false;
    }
    if (!m_Downloader.IsItemDownloaded(id)) {
        GEMK_LOG(Level::Warning).AddParam(Param("m_Downloader.IsItemDownloaded(id)", false))
            << "Can't install item:" << id;
        return false;
    }
    // With an empty old content the installer finds no files to delete, and the installation
    // consists of moves alone. The item's file names are copied there, so the downloader can
    // forget the item afterwards.
    return m_Installer.AddItem(m_Downloader.GetItem(id), Content(), m_ContentManager.GetCurrentContent());
}

bool ItemManager::UninstallItem(const std::string& id)
{
    if (IsUpdateInProgress() || !IsItemInstalled(id)) {
        GEMK_LOG(Level::Warning) << "Can't uninstall item:" << id;
        return false;
    }
    const Content& current = m_ContentManager.GetCurrentContent();
    const std::string version = current.contentVersion;
    Post(MESSAGE_UNINSTALL_STARTED, version, id);
    // The id leaves the list before any file is deleted, and it stays out even if the deletions
    // fail. Failures are reported per file as ERROR_UNINSTALL, while the method still goes on to
    // the completion event and returns true.
    m_InstalledItems.remove(id);
    const auto item = current.items.find(id);
    // The current content no longer knows the item, so there are no paths to delete; the error
    // event then has no attribute text.
    if (item == current.items.end()) {
        Post(ERROR_UNINSTALL, version, id);
    } else {
        const std::shared_ptr<gemk::filesystem::FileManagerGeneric> files = GetFileManager();
        for (const ContentFile& file : item->second) {
            const Path path = m_Folders.installFolder / GetFileRelativePath(file).GetUtf8String();
            const std::string& text = path.GetAnsiString();
            Post(MESSAGE_UNINSTALL_FILE, version, id, text);
            // A path that leaves the install folder is never deleted.
            if (!files || !IsPathInsideFolder(m_Folders.installFolder, path) || !files->DeleteFile(path))
                Post(ERROR_UNINSTALL, version, id, text);
        }
    }
    // Saved before the completion is posted, so that the stored state already lacks the item at
    // that point.
    SaveFacadeState();
    Post(MESSAGE_UNINSTALL_COMPLETED, version, id);
    return true;
}

bool ItemManager::IsIdle() const
{
    // Installed items alone make this false, even when nothing is being downloaded or installed.
    return m_InstalledItems.empty() && !m_Downloader.IsDownloading() && !m_Installer.IsInstalling();
}

bool ItemManager::CanLookForUpdates() const
{
    return !m_Downloader.IsDownloading() && !m_Installer.IsInstalling() && !IsUpdateInProgress()
           && !m_InstalledItems.empty();
}

void ItemManager::CheckUpdates()
{
    // A check that cannot run now is answered with the same event as a check that finds nothing,
    // so a request does not go without a reply.
    if (CanLookForUpdates())
        m_ContentManager.CheckVersion();
    else
        Post(MESSAGE_UPDATE_NOT_AVAILABLE, m_ContentManager.GetCurrentContent().contentVersion);
}

bool ItemManager::DownloadUpdates()
{
    if (!CanLookForUpdates()) {
        GEMK_LOG(Level::Warning)
                .AddParam(Param("m_InstalledItems.empty()", m_InstalledItems.empty()))
                .AddParam(Param("IsUpdateInProgress()", IsUpdateInProgress()))
                .AddParam(Param("m_Installer.IsInstalling()", m_Installer.IsInstalling()))
                .AddParam(Param("m_Downloader.IsDownloading()", m_Downloader.IsDownloading()))
            << "Can't download updates";
        return false;
    }
    // Set before the content manager is asked for anything, because OnEventInUpdate handles the
    // answer only in this state. With a usable cached list the downloads start at once; otherwise
    // they start when MESSAGE_UPDATE_AVAILABLE arrives.
    m_UpdateContext.state = kDownloadingUpdate;
    if (m_ContentManager.LoadNewContentCache(true))
        StartUpdateDownload();
    else
        m_ContentManager.DownloadNewContentList();
    return true;
}

void ItemManager::StartUpdateDownload()
{
    const Content& current = m_ContentManager.GetCurrentContent();
    const Content& fresh = m_ContentManager.GetNewContent();
    if (current.contentVersion == fresh.contentVersion) {
        // The cached new list brings nothing: the update ends here rather than waiting in
        // the download state, which only a cancel would leave.
        m_UpdateContext.state = kNoUpdate;
        Post(MESSAGE_UPDATE_NOT_AVAILABLE, current.contentVersion);
        return;
    }
    std::list<std::string> ids = m_Downloader.GetListOfDownloadedItems();
    ids.insert(ids.end(), m_InstalledItems.begin(), m_InstalledItems.end());
    // Without items there is nothing to fetch or install, so the new list takes over immediately.
    // The posted version is read after the promotion.
    if (ids.empty()) {
        m_ContentManager.PromoteNewContent();
        m_UpdateContext.state = kNoUpdate;
        Post(MESSAGE_INTERNAL_UPDATE_DOWNLOAD_COMPLETED, m_ContentManager.GetCurrentContent().contentVersion);
        return;
    }
    // Stands for the whole update: the MESSAGE_DOWNLOAD_STARTED events of the single items are
    // held back in OnEventInUpdate.
    Post(MESSAGE_INTERNAL_UPDATE_DOWNLOAD_STARTED, fresh.contentVersion);
    for (const std::string& id : ids)
        m_Downloader.DownloadItem(id, current, fresh);
}

bool ItemManager::InstallUpdates()
{
    if (m_UpdateContext.state != kUpdateDownloaded) {
        GEMK_LOG(Level::Warning).AddParam(Param("m_UpdateContext.state", m_UpdateContext.state))
            << "Can't install updates";
        return false;
    }
    const Content& current = m_ContentManager.GetCurrentContent();
    const Content& fresh = m_ContentManager.GetNewContent();
    if (current.contentVersion == fresh.contentVersion) {
        GEMK_LOG(Level::Warning)
                .AddParam(Param("newContent.contentVersion", fresh.contentVersion))
                .AddParam(Param("content.contentVersion", current.contentVersion))
            << "Content versions are the same";
        return false;
    }
    // Both lists are sorted copies. The loop below needs that, since each installation it starts
    // makes OnEvent remove the item from the downloader.
    const std::list<std::string> downloaded = Sorted(m_Downloader.GetListOfDownloadedItems());
    const std::list<std::string> installed = Sorted(m_InstalledItems);
    std::list<std::string> untouched;
    // Installed ids without a download: with a, b and c installed and b and d downloaded, this
    // gives a and c. Both ranges must be sorted the same way.
    std::set_difference(installed.begin(), installed.end(), downloaded.begin(), downloaded.end(),
        std::back_inserter(untouched));
    if (downloaded.empty() && untouched.empty()) {
        m_ContentManager.PromoteNewContent();
        m_UpdateContext.state = kNoUpdate;
        Post(MESSAGE_INTERNAL_UPDATE_INSTALL_COMPLETED, current.contentVersion);
        return true;
    }
    // The state changes before the items are added, so that their MESSAGE_INSTALL_STARTED events
    // are held back as part of the update.
    m_UpdateContext.state = kInstallingUpdate;
    Post(MESSAGE_INTERNAL_UPDATE_INSTALL_STARTED, fresh.contentVersion);
    for (const std::string& id : downloaded)
        m_Installer.AddItem(m_Downloader.GetItem(id), current, fresh);
    // An item the update leaves as it is still loses the files the new list drops.
    for (const std::string& id : untouched) {
        // Made without files, so the installer fills it with deletions only. If the new list drops
        // nothing, the item has no operations and completes in its first step.
        ItemDownloader::Item item;
        item.id = id;
        item.version = fresh.contentVersion;
        m_Installer.AddItem(item, current, fresh);
    }
    return true;
}

void ItemManager::CancelItemDownloading(const std::string& id, bool deleteFiles)
{
    // A single item cannot be taken out of a running update; CancelAllDownloads is the call that
    // ends one.
    if (IsUpdateInProgress()) {
        GEMK_LOG(Level::Warning).Message("Can't cancel item downloading while update in progress");
        return;
    }
    m_Downloader.CancelItemDownloading(id, deleteFiles);
}

void ItemManager::CancelAllDownloads(bool deleteFiles)
{
    m_Downloader.CancelAllDownloads(deleteFiles);
    // From here on, OnEvent holds back late download and install reports that carry the new list's
    // version.
    m_UpdateContext.state = kNoUpdate;
}

bool ItemManager::Cleanup()
{
    // The installer moves its files out of the download folder, so clearing that folder now would
    // take away files it still needs.
    if (m_Installer.IsInstalling()) {
        GEMK_LOG(Level::Error).Message("Can't cleanup while installing");
        return false;
    }
    m_Downloader.CancelAllDownloads(true);
    const std::shared_ptr<gemk::filesystem::FileManagerGeneric> files = GetFileManager();
    if (!files)
        return false;
    bool deleted = true;
    // The deletion stands on the left of the && so that it runs for each entry; one failure makes
    // the result false but does not stop the rest.
    for (const gemk::filesystem::DirEntry& entry : files->Search(m_Folders.downloadFolder, Path("temp*"), false, true))
        deleted = files->DeleteFile(entry.path) && deleted;
    return deleted;
}

uint32_t ItemManager::GetUpdatesSize() const
{
    return static_cast<uint32_t>(m_Downloader.GetUpdatesSize(m_InstalledItems, m_ContentManager.GetCurrentContent(),
        m_ContentManager.GetNewContent()));
}

ItemProgress ItemManager::GetProgress(const std::string& id, ProcessKind kind)
{
    ItemProgress progress;
    if (kind == Downloading)
        m_Downloader.GetProgress(id, progress.done, progress.total);
    else if (kind == Installing)
        m_Installer.GetProgress(id, progress.done, progress.total);
    // The fraction is set only for a nonzero total, which avoids dividing by zero. An installation
    // with 3 of 4 files done gives 0.75.
    if (progress.total != 0)
        progress.progress = static_cast<float>(progress.done) / static_cast<float>(progress.total);
    return progress;
}

void ItemManager::Update()
{
    const bool downloads = m_Downloader.Update();
    const bool installs = m_Installer.Update();
    if (installs) {
        // The installer keeps completed items listed for a while, and an updated item was
        // installed before, so an id is added only if it is not there yet. The downloader plays no
        // part here: an item counts as installed only once its files are in place.
        for (const std::string& id : m_Installer.GetCompletedItems()) {
            if (!IsItemInstalled(id))
                m_InstalledItems.push_back(id);
        }
    }
    // Saving is tied to a reported change, so idle steps write nothing.
    if (downloads || installs)
        SaveFacadeState();
}

bool ItemManager::OnEvent(const Event& event)
{
    // The event is posted after the installer has copied the item's files into its own list, so
    // the downloader's entry is no longer needed.
    if (event.code == MESSAGE_INSTALL_STARTED)
        m_Downloader.ForgetItem(event.itemId);
    bool deliver = true;
    switch (m_UpdateContext.state) {
    case kNoUpdate: {
        // Reports tagged with the new list's version belong to an abandoned update. Without
        // a new list there is none, and an empty version is a restored install's.
        const std::string& fresh = m_ContentManager.GetNewContent().contentVersion;
        // The range test relies on the numeric order of the event codes: all download and install
        // reports must lie between these two. With a new list of version 2, a late report tagged 2
        // is held back, while one tagged 1 passes.
        deliver = !(event.code >= MESSAGE_DOWNLOAD_STARTED && event.code <= ERROR_INSTALL && !fresh.empty()
                    && event.contentVersion == fresh);
        break;
    }
    case kDownloadingUpdate:
    case kInstallingUpdate:
        deliver = OnEventInUpdate(event);
        break;
    default:
        break;
    }
    // Runs for held-back events too, and after the update state has moved on, so what is saved
    // already holds the new state.
    switch (event.code) {
    case MESSAGE_DOWNLOAD_COMPLETED:
    case ERROR_DOWNLOAD:
    case MESSAGE_INSTALL_COMPLETED:
    case ERROR_INSTALL:
    case MESSAGE_INTERNAL_INSTALL_ALL_COMPLETED:
        SaveFacadeState();
        break;
    default:
        break;
    }
    // An event that is held back does not reach the content manager either.
    return deliver && m_ContentManager.OnEvent(event);
}

// Returns whether the event may pass. During an update the reports of single items are mostly
// swallowed, and one event for the whole update is posted in their place.
bool ItemManager::OnEventInUpdate(const Event& event)
{
    if (m_UpdateContext.state == kDownloadingUpdate) {
        switch (event.code) {
        case MESSAGE_UPDATE_AVAILABLE:
            StartUpdateDownload();
            return false;
        // The update ends here, but the event passes on, as it is itself the answer to the
        // request.
        case MESSAGE_UPDATE_NOT_AVAILABLE:
            m_UpdateContext.state = kNoUpdate;
            return true;
        case MESSAGE_DOWNLOAD_STARTED:
            return false;
        case MESSAGE_DOWNLOAD_COMPLETED:
            // Each finished item sends this event, but only one that finds no download left open
            // ends the phase. With two items, the first report changes nothing while the second
            // item is still loading.
            if (!m_Downloader.GetListOfDownloadedItems().empty() && m_Downloader.IsAllCompleted()) {
                m_UpdateContext.state = kUpdateDownloaded;
                Post(MESSAGE_INTERNAL_UPDATE_DOWNLOAD_COMPLETED, event.contentVersion);
            }
            return false;
        case ERROR_DOWNLOAD:
        case ERROR_NOT_ENOUGH_FREE_SPACE:
            // One failed item ends the whole update. The partial files are kept, so a later
            // attempt can resume from them.
            m_Downloader.CancelAllDownloads(false);
            m_UpdateContext.state = kNoUpdate;
            Post(event.code == ERROR_DOWNLOAD ? MESSAGE_INTERNAL_UPDATE_DOWNLOAD_ERROR
                                              : MESSAGE_INTERNAL_UPDATE_NOT_ENOUGH_FREE_SPACE,
                event.contentVersion, event.itemId);
            return false;
        default:
            return true;
        }
    }
    switch (event.code) {
    case ERROR_INSTALL:
        // Drops the items still waiting. Files already in place stay, and the new list is not
        // promoted, so the old one remains current.
        m_Installer.AbortInstall();
        m_UpdateContext.state = kNoUpdate;
        Post(MESSAGE_INTERNAL_UPDATE_INSTALL_ERROR, event.contentVersion, event.itemId);
        return false;
    case MESSAGE_INSTALL_STARTED:
    case MESSAGE_INSTALL_COMPLETED:
        return false;
    case MESSAGE_INTERNAL_INSTALL_ALL_COMPLETED:
        // Promotion waits for the last item, because the installer's deletions are worked out from
        // the difference between the two lists.
        m_ContentManager.PromoteNewContent();
        m_UpdateContext.state = kNoUpdate;
        Post(MESSAGE_INTERNAL_UPDATE_INSTALL_COMPLETED, event.contentVersion);
        return false;
    default:
        return true;
    }
}

void ItemManager::PostEvent(const Event& event)
{
    m_Facade.PostEvent(event);
}

void ItemManager::Post(int32_t code, const std::string& version, const std::string& id, const std::string& attribute)
{
    PostEvent(Event{code, version, id, attribute});
}

void ItemManager::SaveFacadeState()
{
    m_Facade.SaveState();
}

void ItemManager::SaveState(pugi::xml_node& node) const
{
    pugi::xml_node downloader = node.append_child("downloader");
    m_Downloader.SaveState(downloader);
    pugi::xml_node installer = node.append_child("installer");
    m_Installer.SaveState(installer);
    // Stored as a number, so the values of the update states must stay stable for saved files to
    // keep their meaning.
    node.append_attribute("update_state") = std::to_string(m_UpdateContext.state).c_str();
    for (const std::string& id : m_InstalledItems)
        node.append_child("item").append_attribute("id") = id.c_str();
}

void ItemManager::ApplyState(const pugi::xml_node& node)
{
    // Restored items are added to what is already listed, here and in the installer, so the lists
    // must be empty beforehand; Reset sees to that.
    m_Downloader.ApplyState(node.child("downloader"));
    m_Installer.ApplyState(node.child("installer"));
    // A state without this attribute is read as having no update under way.
    m_UpdateContext.state = node.attribute("update_state").as_int(kNoUpdate);
    for (const pugi::xml_node item : node.children("item"))
        m_InstalledItems.push_back(item.attribute("id").value());
    // Re-derives what the events lost by an interruption would have done; unfinished
    // downloads and installs go on through their own restore.
    const std::string& version = m_ContentManager.GetNewContent().contentVersion;
    // The posted event comes back through OnEvent, where the restored update state turns it into
    // the missing step: to kUpdateDownloaded after the downloads, or to promotion and kNoUpdate
    // after the installation.
    if (m_UpdateContext.state == kDownloadingUpdate && m_Downloader.IsAllCompleted())
        Post(MESSAGE_DOWNLOAD_COMPLETED, version);
    else if (m_UpdateContext.state == kInstallingUpdate && m_Installer.IsAllCompleted())
        Post(MESSAGE_INTERNAL_INSTALL_ALL_COMPLETED, version);
}

} // namespace downloadmgr
