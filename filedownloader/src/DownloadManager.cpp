/*
 * Queues downloads and starts them in list order while fewer than the limit run. QueueDownload
 * fills in defaults, derives the target from the URL's hash and lists the record;
 * StartQueuedDownloads later gives it a FileDownloader. State changes come back through
 * OnDownloadingFileStateChanged, which sets m_Recheck and tries the mutex, and Unlock repeats the
 * look at the lists while that flag is set. Whatever the lists drop is parked in m_Released and
 * destroyed after the mutex is free.
 */
#include "filedownloader/src/DownloadManager.h"

#include "filedownloader/src/DownloadingFile.h"
#include "filedownloader/src/FileDownloader.h"
#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/entry/Entry.h"
#include "gemkplatform/src/filesystem/FileManager.h"
#include "netlib/src/Hash.h"
#include "netlib/src/ISessionManager.h"
#include "netlib/src/PoolNumber.h"

#include <algorithm>

namespace filedownloader {

namespace {

using gemk::filesystem::DirEntry;
using gemk::filesystem::FileManagerGeneric;
using gemk::filesystem::Path;
using gemk::log::Level;
using gemk::log::Param;

std::shared_ptr<netlib::ISessionManager> GetNetLib()
{
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
    return entry ? entry->GetNetLib() : nullptr;
}

std::shared_ptr<FileManagerGeneric> GetFileManager()
{
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
    return entry ? entry->GetFileManager() : nullptr;
}

bool IsRunningDownloadState(int state)
{
    return state == kStartedDownloadState || state == kDownloadingDownloadState;
}

} // namespace

Path FileNameForUrl(const std::string& url)
{
    // Equal URLs give equal names, so in the same folder a later download finds the earlier one's
    // target and state, and StartQueuedDownloads can tell by comparing paths that two downloads
    // would write one file.
    const netlib::NetworkData digest = netlib::hash::Sha1::ComputeTextData(url.data(), url.size());
    // Hexadecimal digits need no normalising; the separator stays the backslash.
    return Path(netlib::ToHexString(digest), false);
}

class DownloadManager::CHold {
public:
    explicit CHold(DownloadManager& queue) : m_Queue(queue), m_Self(queue.weak_from_this().lock())
    {
        m_Nested = !m_Queue.Lock();
    }
    // Members are destroyed after this body, so the mutex is already released when m_Self lets go
    // of what may be the last reference to the queue.
    ~CHold()
    {
        // A nested hold leaves the start of downloads to the outer one, whose counts
        // would otherwise be out of date.
        if (m_Nested)
            m_Queue.m_Recheck = true;
        else
            m_Queue.Unlock(nullptr);
    }
    CHold(const CHold&) = delete;
    CHold& operator=(const CHold&) = delete;

    bool IsNested() const { return m_Nested; }

private:
    DownloadManager& m_Queue;
    // Nothing that the release lets go of may take the queue with it meanwhile.
    const std::shared_ptr<DownloadManager> m_Self;
    bool m_Nested = false;
};

DownloadManager::~DownloadManager()
{
    // Nobody reaches the queue any more: its state callbacks find it gone and call only
    // the callers' callbacks, which a cancellation does not call.
    std::vector<std::shared_ptr<DownloadingFile>> files(m_Downloads.begin(), m_Downloads.end());
    // A finished download leaves m_Downloads while its downloader may still be listed and be
    // restarted, so records are gathered from here too. One found in both lists is cancelled
    // twice; the second call finds a final state and returns.
    for (const std::shared_ptr<FileDownloader>& downloader : m_Downloaders) {
        if (downloader->GetDownloadingFile())
            files.push_back(downloader->GetDownloadingFile());
    }
    for (const std::shared_ptr<DownloadingFile>& file : files)
        file->Cancel(false);
}

// The limit is just stored: lowering it stops no running download, and raising it starts nothing
// until the next pass over the queue.
void DownloadManager::SetMaxActiveDownloads(unsigned int limit)
{
    m_MaxActiveDownloads = limit;
}

void DownloadManager::SetTempDirectory(const DownloadParameters& defaults)
{
    m_DefaultParameters = defaults;
}

std::shared_ptr<IDownloadingFile> DownloadManager::QueueDownload(DownloadRequest request, const Callback& callback)
{
    if (request.url.empty()) {
        GEMK_LOG(Level::Error).Message("Url is empty. Can't start download");
        return nullptr;
    }
    const CHold hold(*this);
    if (!SetRequestParameters(request))
        return nullptr;
    // Everything a start reads is set before the record is listed, because StartQueuedDownloads
    // may start it within this very call.
    auto file = std::make_shared<DownloadingFile>();
    file->SetRequest(request);
    file->SetCompletionCallback(callback);
    // The queue owns the record and the record owns this callback, so a strong pointer here would
    // be a cycle that keeps both alive.
    const std::weak_ptr<DownloadManager> queue = weak_from_this();
    file->SetStateCallback([queue](const std::shared_ptr<DownloadingFile>& changed) {
        OnDownloadingFileStateChanged(queue, changed);
    });
    file->SetTargetPath(request.parameters.tempDirectory / FileNameForUrl(request.url).GetUtf8String());
    file->SetQueue(queue);
    m_Downloads.push_back(file);
    if (!hold.IsNested())
        StartQueuedDownloads();
    return file;
}

gemk::common::ThreadPriority DownloadManager::GetThreadPriority()
{
    const std::shared_ptr<netlib::ISessionManager> netlib = GetNetLib();
    return netlib ? netlib->GetThreadPriority(GetPoolId()) : gemk::common::ThreadPriority{};
}

void DownloadManager::SetThreadPriority(const gemk::common::ThreadPriority& priority)
{
    if (const std::shared_ptr<netlib::ISessionManager> netlib = GetNetLib())
        netlib->SetThreadPriority(priority, GetPoolId());
}

Path DownloadManager::GetFileNameForUrl(const std::string& url)
{
    return FileNameForUrl(url);
}

void DownloadManager::SetBoolOption(bool option)
{
    m_BoolOption = option;
}

void DownloadManager::RequeueDownload(const std::shared_ptr<DownloadingFile>& file)
{
    const CHold hold(*this);
    // A finished record may not have been swept from the list yet; listing it again would start it
    // twice.
    if (std::find(m_Downloads.begin(), m_Downloads.end(), file) == m_Downloads.end())
        m_Downloads.push_back(file);
    m_FreshStarts.insert(file.get());
    if (!hold.IsNested())
        StartQueuedDownloads();
}

bool DownloadManager::Lock()
{
    // Without the mutex this comparison is still reliable: this thread's id gets into m_Owner by
    // this thread's own store, and Unlock clears it before releasing.
    if (m_Owner.load() == std::this_thread::get_id())
        return false;
    m_Mutex.lock();
    m_Owner = std::this_thread::get_id();
    return true;
}

bool DownloadManager::TryLock()
{
    // The owner is compared first because try_lock on a std::mutex that the calling thread already
    // holds is undefined behaviour.
    if (m_Owner.load() == std::this_thread::get_id() || !m_Mutex.try_lock())
        return false;
    m_Owner = std::this_thread::get_id();
    return true;
}

void DownloadManager::Unlock(const DownloadingFile* changing)
{
    for (;;) {
        // The flag is cleared before the work, so a change reported during the pass sets it again
        // and causes another pass.
        while (m_Recheck.exchange(false)) {
            RemoveFinishedDownloaders(changing);
            StartQueuedDownloads();
        }
        std::vector<std::shared_ptr<void>> released;
        released.swap(m_Released);
        // Cleared while the mutex is still held; afterwards it could wipe out the id that the next
        // holder has just stored.
        m_Owner = std::thread::id();
        m_Mutex.unlock();
        released.clear();
        // A state change may have left the flag after the last look, while the mutex was
        // still held: look again, unless another thread holds the queue now and will.
        if (!m_Recheck.load() || !TryLock())
            return;
    }
}

// A field that still has its struct value counts as not set: with a default of 4 blocks, a request
// for 1 gets 4, while a request for 2 keeps 2.
bool DownloadManager::SetRequestParameters(DownloadRequest& request)
{
    DownloadParameters& parameters = request.parameters;
    if (parameters.tempDirectory.IsEmpty())
        parameters.tempDirectory = m_DefaultParameters.tempDirectory;
    if (parameters.tempDirectory.IsEmpty()) {
        GEMK_CHECK(!parameters.tempDirectory.IsEmpty(), "Temp directory is not set. Can't start download")
            .AddParam(Param("request.url", request.url));
        return false;
    }
    if (parameters.connectTimeout == 0)
        parameters.connectTimeout = m_DefaultParameters.connectTimeout;
    if (parameters.blocksCount == 1)
        parameters.blocksCount = m_DefaultParameters.blocksCount;
    if (!parameters.confirmCompletion)
        parameters.confirmCompletion = m_DefaultParameters.confirmCompletion;
    const std::shared_ptr<FileManagerGeneric> files = GetFileManager();
    if (!files || (files->GetPathType(parameters.tempDirectory) != DirEntry::DIRECTORY
            && !files->CreateDirRecursively(parameters.tempDirectory, false))) {
        GEMK_LOG(Level::Error).Message("Can't create temp directory for downloads")
            .AddParam(Param("request.parameters.tempDirectory", parameters.tempDirectory));
        return false;
    }
    return true;
}

// Works in two walks: the first sweeps ended records and counts running ones, the second starts
// from a copy, since a start can call back into the queue on this thread and change the list. With
// limit 2, A running and A, B, C waiting, the second A is passed over, B starts, and C waits.
void DownloadManager::StartQueuedDownloads()
{
    std::vector<std::shared_ptr<DownloadingFile>> waiting;
    // Targets being written: a second download of one target waits for the first.
    std::set<Path> busy;
    unsigned int running = 0;
    for (auto it = m_Downloads.begin(); it != m_Downloads.end();) {
        const int state = (*it)->GetState();
        if (state == kQueuedDownloadState) {
            waiting.push_back(*it);
        } else if (IsRunningDownloadState(state)) {
            ++running;
            busy.insert((*it)->GetTargetPath());
        } else {
            // The mark is a bare address, so it must go with the record, or a later record at the
            // same address would be taken for a restarted one.
            m_FreshStarts.erase(it->get());
            m_Released.push_back(std::move(*it));
            it = m_Downloads.erase(it);
            continue;
        }
        ++it;
    }
    const unsigned int limit = m_MaxActiveDownloads;
    for (const std::shared_ptr<DownloadingFile>& file : waiting) {
        if (running >= limit)
            break;
        Path target = file->GetTargetPath();
        if (busy.count(target) != 0 || !StartDownloading(file))
            continue;
        busy.insert(std::move(target));
        ++running;
    }
}

bool DownloadManager::StartDownloading(const std::shared_ptr<DownloadingFile>& file)
{
    // Cancelled since the walk: a cancellation while queued calls nobody.
    if (file->GetState() != kQueuedDownloadState)
        return false;
    auto downloader = std::make_shared<FileDownloader>(GetPoolId());
    // Attached before the start, so that a Cancel from another thread reaches the downloader
    // instead of treating the record as still queued.
    file->SetFileDownloader(downloader);
    const DownloadParameters& parameters = file->GetRequest().parameters;
    downloader->SetMaxBlocks(parameters.blocksCount > 0 ? static_cast<unsigned int>(parameters.blocksCount) : 0);
    downloader->SetConfirmCompletion(parameters.confirmCompletion);
    // A restarted download never takes an old complete file as its result.
    if (m_FreshStarts.erase(file.get()) != 0)
        downloader->StartFreshDownload(file);
    else
        downloader->StartDownload(file);
    // Cancelled while it was being started: its downloader must not run on unseen, and
    // its place goes to the next one.
    if (file->GetState() == kCancelledDownloadState && !downloader->IsFinished()) {
        downloader->Cancel(false);
        m_Recheck = true;
    }
    // The record has just a weak pointer, so this list keeps the downloader alive. A start that
    // failed at once is counted as running too, but its notice has set m_Recheck, and Unlock
    // counts again.
    m_Downloaders.push_back(std::move(downloader));
    return true;
}

void DownloadManager::OnDownloadingFileStateChanged(const std::weak_ptr<DownloadManager>& queue,
    const std::shared_ptr<DownloadingFile>& file)
{
    // The caller hears of started and downloading as well as of completed and failed.
    const DownloadingFile::CompletionCallback callback = file->GetCompletionCallback();
    if (callback && file->GetState() != kCancelledDownloadState)
        callback(file);
    const std::shared_ptr<DownloadManager> self = queue.lock();
    if (!self)
        return;
    // Never waits: this thread may hold the download's downloader's mutex.
    self->m_Recheck = true;
    // The flag must be set before this try. In the other order the holder could take its last look
    // and leave between the failed try and the store, and nobody would look again.
    if (self->TryLock())
        self->Unlock(file.get());
}

void DownloadManager::RemoveFinishedDownloaders(const DownloadingFile* changing)
{
    for (auto it = m_Downloaders.begin(); it != m_Downloaders.end();) {
        // The changing download's downloader is the caller further up this thread.
        if ((*it)->GetDownloadingFile().get() != changing && (*it)->IsFinished()) {
            m_Released.push_back(std::move(*it));
            it = m_Downloaders.erase(it);
        } else {
            ++it;
        }
    }
}

int DownloadManager::GetPoolId() const
{
    return netlib::PoolNumberOf(this);
}

} // namespace filedownloader
