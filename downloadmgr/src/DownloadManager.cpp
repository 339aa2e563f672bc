/*
 * Puts one front door before the item manager: most calls are passed straight on to it or to its
 * downloader, installer or content manager, some only after a check that it is initialised. Events
 * go the other way: they are queued by PostEvent under the mutex, and Update takes one off per
 * call, shows it to the item manager first and then, if it is to be delivered, to the
 * application's handler. Init has to come before the guarded calls do any work; it also sets the
 * state file's path, from which the items are restored and to which later saves go.
 */
#include "downloadmgr/src/DownloadManager.h"

#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/entry/Entry.h"
#include "gemkplatform/src/filesystem/FileManager.h"

#include <optional>

namespace downloadmgr {
namespace {

using gemk::filesystem::Path;
using gemk::log::Level;

// The code the application sees for an update's own codes (28 to 34), which are always
// delivered; 0 for every other code.
int32_t DeliveredUpdateCode(int32_t code)
{
    switch (code) {
    case MESSAGE_INTERNAL_UPDATE_DOWNLOAD_STARTED: return MESSAGE_DOWNLOAD_STARTED;
    case MESSAGE_INTERNAL_UPDATE_DOWNLOAD_COMPLETED: return MESSAGE_DOWNLOAD_COMPLETED;
    case MESSAGE_INTERNAL_UPDATE_DOWNLOAD_ERROR: return ERROR_DOWNLOAD;
    case MESSAGE_INTERNAL_UPDATE_NOT_ENOUGH_FREE_SPACE: return ERROR_NOT_ENOUGH_FREE_SPACE;
    case MESSAGE_INTERNAL_UPDATE_INSTALL_STARTED: return MESSAGE_INSTALL_STARTED;
    case MESSAGE_INTERNAL_UPDATE_INSTALL_COMPLETED: return MESSAGE_INSTALL_COMPLETED;
    case MESSAGE_INTERNAL_UPDATE_INSTALL_ERROR: return ERROR_INSTALL;
    default: return 0;
    }
}

// The update's failures concern the whole update, not the item that caused them.
bool DropsItemId(int32_t code)
{
    // Codes 30, 31 and 34. The started and completed codes, 28, 29, 32 and 33, keep whatever item
    // id they carry.
    return code == MESSAGE_INTERNAL_UPDATE_DOWNLOAD_ERROR || code == MESSAGE_INTERNAL_UPDATE_NOT_ENOUGH_FREE_SPACE
           || code == MESSAGE_INTERNAL_UPDATE_INSTALL_ERROR;
}

} // namespace

DownloadManager::DownloadManager() : m_ItemManager(*this) {}

DownloadManager::~DownloadManager()
{
    // The state is collected from the item manager, so it has to be written before the reset.
    WriteState();
    m_ItemManager.Reset();
}

void DownloadManager::SetEventHandler(std::shared_ptr<EventHandler> handler)
{
    // With a null handler Update still takes events off the queue and the item manager still acts
    // on them; they just reach nobody else.
    m_Handler = std::move(handler);
}

bool DownloadManager::Update()
{
    // A pause holds back only the item manager's own step. The queue below is still served, which
    // is how the event posted by StopProgress gets delivered while paused.
    if (!m_Paused)
        m_ItemManager.Update();
    std::optional<Event> event;
    {
        // The lock covers just the removal. Handling the event outside it lets other threads post
        // meanwhile, and lets the handler take its time without blocking them.
        const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (!m_Events.empty()) {
            event = std::move(m_Events.front());
            m_Events.pop_front();
        }
    }
    if (event) {
        // The item manager must see the original code, so this comes before the translation below.
        // For ordinary codes its answer alone decides whether the application hears of the event.
        bool deliver = m_ItemManager.OnEvent(*event);
        // For example, code 30 with item id "a" goes out as 14 with an empty id, even if the item
        // manager answered false. Code 35 translates to 0, so it keeps its code and the item
        // manager's answer.
        if (const int32_t code = DeliveredUpdateCode(event->code)) {
            if (DropsItemId(event->code))
                event->itemId.clear();
            event->code = code;
            deliver = true;
        }
        // A copy: the handler may replace itself.
        const std::shared_ptr<EventHandler> handler = m_Handler;
        // Locking the weak pointer gives null, not an exception, when no shared_ptr owns this
        // object.
        if (deliver && handler)
            handler->OnEvent(weak_from_this().lock(), event->code, event->contentVersion, event->itemId,
                event->attribute);
    }
    // Read again after the handler has run, so events it posted count too. True means that another
    // call has an event to deliver; false says nothing about downloads or installs still going on.
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return !m_Events.empty();
}

void DownloadManager::Init(const std::string& serverUrl, const ContentListKey& key, const Folders& folders,
    uint32_t blocksCount, bool backgroundDownloading)
{
    // Init again: what happened since the last save must survive the reset, since the
    // items are restored from the state file.
    SaveState();
    EnableBackgroundDownloading(backgroundDownloading);
    // A folder that cannot be made shows up as failed downloads and installs later.
    if (const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk()) {
        if (const std::shared_ptr<gemk::filesystem::FileManagerGeneric> files = entry->GetFileManager()) {
            for (const Path* folder : {&folders.downloadFolder, &folders.installFolder, &folders.stateFolder})
                files->CreateDirRecursively(*folder, false);
        }
    }
    // Set only after the save above, which therefore still went to the previous state file.
    m_State.SetPath(folders.stateFolder / "config.xml");
    // From here on WriteState writes; the save at the top of a first Init did nothing.
    m_HasStateFile = true;
    // The order matters: the reset clears the way, Init sets up the item manager with the new
    // folders, and LoadState then applies the saved items to it. The pause flag is not touched, so
    // a paused manager stays paused through a new Init.
    m_ItemManager.Reset();
    m_ItemManager.Init(serverUrl, key, folders, m_IntValue, blocksCount);
    LoadState();
}

bool DownloadManager::IsInitialized()
{
    return m_ItemManager.IsInitialized();
}

bool DownloadManager::CheckInitialized()
{
    if (m_ItemManager.IsInitialized())
        return true;
    GEMK_LOG(Level::Error).Message("Not initialized");
    return false;
}

void DownloadManager::ExpectInitialized()
{
    // For calls that go on to the content manager regardless of a neutral result, unlike those
    // guarded by CheckInitialized, which log and return false, 0 or an empty list.
    GEMK_CHECK(m_ItemManager.IsInitialized(), "Can't work while not initialized");
}

bool DownloadManager::DownloadItem(const std::string& id)
{
    return CheckInitialized() && m_ItemManager.DownloadItem(id);
}

bool DownloadManager::InstallItem(const std::string& id)
{
    return CheckInitialized() && m_ItemManager.InstallItem(id);
}

void DownloadManager::CheckUpdates()
{
    if (CheckInitialized())
        m_ItemManager.CheckUpdates();
}

bool DownloadManager::DownloadUpdates()
{
    // Unlike its neighbours, this returns false without logging an error when not initialised.
    return m_ItemManager.IsInitialized() && m_ItemManager.DownloadUpdates();
}

bool DownloadManager::InstallUpdates()
{
    return CheckInitialized() && m_ItemManager.InstallUpdates();
}

const std::string& DownloadManager::GetNewContentVersion()
{
    // A reference into the new list itself, so the text can change once a later Update or Init
    // changes that list; copy it to keep it. It is empty while no new list has been loaded.
    return m_ItemManager.GetContentManager().GetNewContent().contentVersion;
}

const std::string& DownloadManager::GetNewContentUserData()
{
    return m_ItemManager.GetContentManager().GetNewContent().userData;
}

const std::string& DownloadManager::GetContentVersion()
{
    return m_ItemManager.GetContentManager().GetCurrentContent().contentVersion;
}

const std::string& DownloadManager::GetContentUserData()
{
    return m_ItemManager.GetContentManager().GetCurrentContent().userData;
}

uint32_t DownloadManager::GetUpdatesSize()
{
    // 0 is also the answer before Init, so it does not by itself mean that there is nothing to
    // update.
    return CheckInitialized() ? m_ItemManager.GetUpdatesSize() : 0;
}

uint32_t DownloadManager::GetItemSize(const std::string& id)
{
    ExpectInitialized();
    return m_ItemManager.GetContentManager().GetItemSize(id);
}

void DownloadManager::StopProgress()
{
    // Takes effect at the next Update. Nothing is cancelled here, and each call posts its event,
    // even when already paused.
    m_Paused = true;
    PostEvent(Event{MESSAGE_PROGRESS_STOPPED, {}, {}, {}});
}

void DownloadManager::ResumeProgress()
{
    m_Paused = false;
    PostEvent(Event{MESSAGE_PROGRESS_RESUMED, {}, {}, {}});
}

bool DownloadManager::Cleanup()
{
    return CheckInitialized() && m_ItemManager.Cleanup();
}

void DownloadManager::CancelItemDownloading(const std::string& id, bool deleteFiles)
{
    if (CheckInitialized())
        m_ItemManager.CancelItemDownloading(id, deleteFiles);
}

void DownloadManager::CancelAllDownloads(bool deleteFiles)
{
    if (CheckInitialized())
        m_ItemManager.CancelAllDownloads(deleteFiles);
}

const int32_t& DownloadManager::GetIntValue()
{
    return m_IntValue;
}

void DownloadManager::SetIntValue(const int32_t& value)
{
    // Only stored here. Init is what hands the value to the item manager, so set it beforehand.
    m_IntValue = value;
}

bool DownloadManager::IsUpdateDownloaded()
{
    return m_ItemManager.IsUpdateDownloaded();
}

bool DownloadManager::IsInProgress(ProcessKind kind)
{
    switch (kind) {
    case Downloading: return m_ItemManager.GetDownloader().IsDownloading();
    case Installing: return m_ItemManager.GetInstaller().IsInstalling();
    }
    // Reached only by a value outside the two enumerators.
    return false;
}

std::list<std::string> DownloadManager::GetListOfItemsInProgress(ProcessKind kind)
{
    switch (kind) {
    case Downloading: return m_ItemManager.GetDownloader().GetListOfItems();
    case Installing: return m_ItemManager.GetInstaller().GetListOfItems();
    }
    return {};
}

ItemProgress DownloadManager::GetProgress(const std::string& id, ProcessKind kind)
{
    return m_ItemManager.GetProgress(id, kind);
}

bool DownloadManager::IsUpdateInProgress()
{
    return m_ItemManager.IsUpdateInProgress();
}

bool DownloadManager::IsItemInstalled(const std::string& id)
{
    return m_ItemManager.IsItemInstalled(id);
}

std::list<std::string> DownloadManager::GetListOfDownloadedItems()
{
    // An empty list can mean either that nothing is downloaded or that Init has not run; the
    // logged error tells them apart.
    return CheckInitialized() ? m_ItemManager.GetDownloader().GetListOfDownloadedItems() : std::list<std::string>();
}

std::list<std::string> DownloadManager::GetListOfInstalledItems()
{
    return CheckInitialized() ? m_ItemManager.GetInstalledItems() : std::list<std::string>();
}

bool DownloadManager::IsDownloadingCompleted(const std::string& id)
{
    return CheckInitialized() && m_ItemManager.GetDownloader().IsItemDownloaded(id);
}

std::list<std::string> DownloadManager::GetAvailableItems(bool fromNewList)
{
    ExpectInitialized();
    return m_ItemManager.GetContentManager().GetAvailableItems(fromNewList);
}

bool DownloadManager::IsItemAvailable(const std::string& id, bool fromNewList)
{
    ExpectInitialized();
    return m_ItemManager.GetContentManager().IsItemAvailable(id, fromNewList);
}

std::list<Path> DownloadManager::GetItemFiles(const std::string& id, bool fromNewList)
{
    return m_ItemManager.GetContentManager().GetItemFiles(id, fromNewList);
}

void DownloadManager::EnableBackgroundDownloading(bool enable)
{
    m_ItemManager.GetDownloader().EnableBackgroundDownloading(enable);
}

std::list<Path> DownloadManager::GetListOfDownloadingFiles(const std::string& id)
{
    return CheckInitialized() ? m_ItemManager.GetDownloader().GetListOfDownloadingFiles(id) : std::list<Path>();
}

bool DownloadManager::UninstallItem(const std::string& id)
{
    return CheckInitialized() && m_ItemManager.UninstallItem(id);
}

void DownloadManager::PostEvent(const Event& event)
{
    // Completions on the HTTP pool's thread post here while the owner's thread runs Update, hence
    // the lock. Events keep their posting order, and the mutex is recursive, so a post from code
    // that already holds it on the same thread does not deadlock.
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Events.push_back(event);
}

void DownloadManager::SaveState()
{
    // Held for the whole write, so an event posted from another thread waits until the save is
    // done.
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    WriteState();
}

void DownloadManager::WriteState()
{
    // Before the first Init there is no state folder: nothing is written, least of all
    // into the current folder.
    if (!m_HasStateFile)
        return;
    // Built afresh on each save, with the item manager filling in its own element. The two element
    // names must match those LoadState looks up, or the saved items would not be found.
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("config").append_child("item_manager");
    m_ItemManager.SaveState(node);
    m_State.Save(document);
}

void DownloadManager::LoadState()
{
    pugi::xml_document document;
    // No outcome is checked: with no file yet, as on a first start, the document stays empty and
    // the item manager is given an empty node.
    m_State.Load(document);
    // A missing element reads as an empty one.
    m_ItemManager.ApplyState(document.child("config").child("item_manager"));
}

} // namespace downloadmgr
