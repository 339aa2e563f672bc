/*
 * Downloads single files through the shared download queue and verifies each against its expected
 * SHA-1, restarting a file whose hash is wrong up to a limit. DownloadFile adds an entry under the
 * list's address; OnDownloadCompleted tests the finished file and records the result there. The
 * owner polls: RestartMarkedFiles starts the repeats, and GetWithError and GetCompleted each take
 * finished entries out of the table, so a result is seen once. The table is shared with the
 * queue's callback and guarded by a mutex, which is released for hashing and for calls that act on
 * a download.
 */
#include "downloadmgr/src/ItemFileDownloader.h"

#include "filedownloader/src/DownloadManager.h"
#include "filedownloader/src/IDownloadManager.h"
#include "filedownloader/src/IDownloadingFile.h"
#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/entry/Entry.h"
#include "gemkplatform/src/entry/EnvInfo.h"
#include "gemkplatform/src/filesystem/FileManager.h"
#include "netlib/src/Hash.h"

#include <vector>

namespace downloadmgr {
namespace {

using filedownloader::IDownloadingFile;
using gemk::log::Level;
using gemk::log::Param;

constexpr uint64_t kConnectTimeout = 50000000; // 5 s in 100-ns ticks
constexpr size_t kHashBlock = 16384;

// Gives an empty string when the platform entry or its environment info is absent; the request is
// then sent with an empty parameter value.
std::string HashedUid()
{
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
    const std::shared_ptr<gemk::EnvInfoGeneric> info = entry ? entry->GetEnvInfo() : nullptr;
    return info ? info->GetPropertyHash(gemk::EnvInfoGeneric::Uid) : std::string();
}

bool IsFailedState(int state)
{
    // Cancelled counts as failed, so a download cancelled from elsewhere fails its item. This
    // class's own cancels remove the entry first and are therefore not reported.
    return state == filedownloader::kFailedDownloadState || state == filedownloader::kCancelledDownloadState;
}

} // namespace

void ItemFileDownloader::Init(int blocksCount, const gemk::filesystem::Path& folder)
{
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
    m_Queue = entry ? entry->GetFileDownloader(false) : nullptr;
    m_Folder = folder;
    // Without a queue the object stays usable: DownloadFile records entries that have no download,
    // and GetWithError reports them as failed.
    if (!m_Queue)
        return;
    m_Queue->SetMaxActiveDownloads(2);
    // Applies a background setting that may have been chosen before there was a queue.
    m_Queue->SetBoolOption(m_Background);
    filedownloader::DownloadParameters defaults;
    defaults.tempDirectory = folder;
    defaults.connectTimeout = kConnectTimeout;
    defaults.blocksCount = blocksCount;
    defaults.confirmCompletion = true;
    m_Queue->SetTempDirectory(defaults);
}

gemk::filesystem::Path ItemFileDownloader::DownloadFile(const std::string& address, const std::string& hash)
{
    filedownloader::DownloadRequest request;
    // Appended as it is, also after an existing query: the servers expect exactly this.
    request.url = address + "?hashed_uid=" + HashedUid();
    std::shared_ptr<IDownloadingFile> download;
    if (m_Queue) {
        // The callback holds the table weakly, so it neither keeps it alive nor touches it once it
        // is gone.
        const std::weak_ptr<Shared> shared = m_Shared;
        download = m_Queue->QueueDownload(request, [shared](const std::shared_ptr<IDownloadingFile>& file) {
            if (const std::shared_ptr<Shared> files = shared.lock())
                OnDownloadCompleted(*files, file);
        });
    }
    DownloadingFile entry;
    entry.download = download;
    entry.expectedHash = hash;
    // A refused request still names its file, so that its item hears of the failure.
    entry.targetPath = download ? download->GetTargetPath()
                                : m_Folder / filedownloader::FileNameForUrl(request.url).GetUtf8String();
    // Copied before the entry is moved into the table, as it is also the return value.
    const gemk::filesystem::Path target = entry.targetPath;
    {
        const std::lock_guard<std::mutex> lock(m_Shared->mutex);
        // Replaces any earlier entry for this address, with the restart count starting from zero.
        // Code that works from a snapshot compares the download pointer to notice such a change.
        m_Shared->files[address] = std::move(entry);
    }
    // A download found complete from its resume state ended inside QueueDownload, before
    // its entry existed.
    if (download)
        OnDownloadCompleted(*m_Shared, download);
    return target;
}

// Moves an entry's test from Pending through Running to Done. It can be reached for the same
// download from the queue's callback and from DownloadFile; whichever claims the Pending entry
// first does the hashing, and the other returns. Downloads that ended in another state are left
// for GetWithError to find.
void ItemFileDownloader::OnDownloadCompleted(Shared& shared, const std::shared_ptr<IDownloadingFile>& download)
{
    if (download->GetState() != filedownloader::kCompletedDownloadState)
        return;
    gemk::filesystem::Path target;
    std::string expected;
    {
        const std::lock_guard<std::mutex> lock(shared.mutex);
        auto found = shared.files.begin();
        while (found != shared.files.end() && found->second.download != download)
            ++found;
        if (found == shared.files.end() || found->second.test != Test::Pending)
            return;
        found->second.test = Test::Running;
        target = found->second.targetPath;
        expected = found->second.expectedHash;
    }
    // Hashing reads the whole file, so it runs without the lock. Path and hash were copied out for
    // that, and the entry is looked up again afterwards because it may have been removed or
    // replaced meanwhile.
    const bool valid = CheckHash(target, expected, download->GetRequest().url);
    const std::lock_guard<std::mutex> lock(shared.mutex);
    for (auto& [address, entry] : shared.files) {
        if (entry.download != download || entry.test != Test::Running)
            continue;
        entry.hashValid = valid;
        entry.test = Test::Done;
        // Only marks the entry; the restart itself is left to RestartMarkedFiles. With a limit of
        // 3, a file that is wrong every time is tested 4 times: the first run and 3 restarts.
        if (!valid && entry.restartCount != kMaxRestarts)
            entry.restartRequested = true;
        break;
    }
}

// A file that can't be opened counts as invalid, and so goes through the same restarts as one with
// wrong content.
bool ItemFileDownloader::CheckHash(const gemk::filesystem::Path& target, const std::string& expectedHash,
    const std::string& requestUrl)
{
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
    const std::shared_ptr<gemk::filesystem::FileManagerGeneric> files = entry ? entry->GetFileManager() : nullptr;
    std::shared_ptr<gemk::filesystem::File> file = files ? files->Open(target, gemk::filesystem::READ) : nullptr;
    if (!file) {
        GEMK_LOG(Level::Error).Message("Can't open file to check hash");
        return false;
    }
    std::vector<uint8_t> context(netlib::hash::Sha1::ContextSize);
    std::vector<uint8_t> buffer(kHashBlock);
    netlib::hash::Sha1::Init(context.data());
    // Hashes in blocks to keep memory use constant. With full reads, a 40000-byte file goes
    // through as 16384, 16384 and 7232 bytes, and the following read of 0 ends the loop.
    for (uint64_t got = file->Read(buffer.data(), buffer.size()); got != 0;
         got = file->Read(buffer.data(), buffer.size()))
        netlib::hash::Sha1::Update(context.data(), buffer.data(), got);
    file.reset();
    uint8_t digest[netlib::hash::Sha1::DigestSize] = {};
    netlib::hash::Sha1::Final(digest, context.data());
    // Compared as text, so the expected hash must use the same letter case as ToHexString.
    const bool valid = netlib::ToHexString(netlib::NetworkData(digest, sizeof(digest))) == expectedHash;
    if (!valid)
        GEMK_LOG(Level::Error).Message("Hash invalid").AddParam(Param("dfile.hash", expectedHash)) << requestUrl;
    return valid;
}

// Copies the table so that callers can query and act on downloads without holding the mutex. A
// completion callback run from inside such a call would lock the same non-recursive mutex and
// hang.
std::list<ItemFileDownloader::Snapshot> ItemFileDownloader::Snapshots()
{
    std::list<Snapshot> snapshots;
    const std::lock_guard<std::mutex> lock(m_Shared->mutex);
    for (const auto& [address, entry] : m_Shared->files)
        snapshots.push_back(Snapshot{address, entry});
    return snapshots;
}

// Removes the entry only if it still belongs to the download in the snapshot. False means that it
// was removed or replaced since, and the caller must drop the result.
bool ItemFileDownloader::Take(const Snapshot& snapshot)
{
    const std::lock_guard<std::mutex> lock(m_Shared->mutex);
    const auto found = m_Shared->files.find(snapshot.address);
    if (found == m_Shared->files.end() || found->second.download != snapshot.entry.download)
        return false;
    m_Shared->files.erase(found);
    return true;
}

void ItemFileDownloader::RestartMarkedFiles()
{
    for (const Snapshot& snapshot : Snapshots()) {
        if (!snapshot.entry.restartRequested)
            continue;
        {
            const std::lock_guard<std::mutex> lock(m_Shared->mutex);
            const auto found = m_Shared->files.find(snapshot.address);
            if (found == m_Shared->files.end() || found->second.download != snapshot.entry.download)
                continue;
            // Cleared before the restart so that the run's own completion is tested anew.
            found->second.restartRequested = false;
            found->second.test = Test::Pending;
            ++found->second.restartCount;
        }
        // The pointer is not null here: a restart is requested only for an entry matched to a
        // finished download. The call comes after the lock is released, as the run may report its
        // completion at once.
        snapshot.entry.download->Restart();
    }
}

std::list<gemk::filesystem::Path> ItemFileDownloader::GetWithError()
{
    std::list<gemk::filesystem::Path> failed;
    for (const Snapshot& snapshot : Snapshots()) {
        const DownloadingFile& entry = snapshot.entry;
        const int state = entry.download ? entry.download->GetState() : filedownloader::kFailedDownloadState;
        // A wrong hash is final only when the restarts are used up and the last run has been
        // tested. Before that the file is still in progress and is not reported.
        const bool givenUp = state == filedownloader::kCompletedDownloadState && entry.test == Test::Done
                             && !entry.hashValid && entry.restartCount == kMaxRestarts;
        if (!IsFailedState(state) && !givenUp)
            continue;
        if (!Take(snapshot))
            continue;
        if (givenUp)
            GEMK_LOG(Level::Info).Message("Stopping file download because restart count reached max value")
                << snapshot.address;
        failed.push_back(entry.targetPath);
        // Stops the download but keeps its data. The entry has already been taken out, so the
        // resulting cancelled state is not reported as a second failure.
        if (entry.download)
            entry.download->Cancel(false);
    }
    return failed;
}

std::list<gemk::filesystem::Path> ItemFileDownloader::GetCompleted()
{
    std::list<gemk::filesystem::Path> completed;
    for (const Snapshot& snapshot : Snapshots()) {
        const DownloadingFile& entry = snapshot.entry;
        // The state is checked besides the hash result, so a download that is no longer in the
        // completed state is not handed out on an old result.
        if (!entry.download || entry.test != Test::Done || !entry.hashValid
            || entry.download->GetState() != filedownloader::kCompletedDownloadState)
            continue;
        if (Take(snapshot))
            completed.push_back(entry.targetPath);
    }
    return completed;
}

filedownloader::DownloadProgress ItemFileDownloader::GetProgress(const std::string& address)
{
    std::shared_ptr<IDownloadingFile> download;
    {
        const std::lock_guard<std::mutex> lock(m_Shared->mutex);
        const auto found = m_Shared->files.find(address);
        if (found != m_Shared->files.end())
            download = found->second.download;
    }
    // An address with no entry, such as a file already taken by GetCompleted, gives a default
    // progress value.
    return download ? download->GetProgress() : filedownloader::DownloadProgress();
}

void ItemFileDownloader::CancelFile(const std::string& address, bool deleteFile)
{
    std::shared_ptr<IDownloadingFile> download;
    {
        const std::lock_guard<std::mutex> lock(m_Shared->mutex);
        const auto found = m_Shared->files.find(address);
        if (found == m_Shared->files.end())
            return;
        download = found->second.download;
        // The entry goes before the cancel, so GetWithError can't mistake a requested cancel for a
        // failure.
        m_Shared->files.erase(found);
    }
    if (download)
        download->Cancel(deleteFile);
}

void ItemFileDownloader::CancelAll(bool deleteFiles)
{
    std::map<std::string, DownloadingFile> files;
    {
        const std::lock_guard<std::mutex> lock(m_Shared->mutex);
        // Empties the table in one step under the lock, then cancels from the private copy. A
        // callback that arrives during the loop finds no entry and returns.
        files.swap(m_Shared->files);
    }
    for (const auto& [address, entry] : files) {
        if (entry.download)
            entry.download->Cancel(deleteFiles);
    }
}

void ItemFileDownloader::EnableBackgroundDownloading(bool enable)
{
    // Remembered even without a queue, so that the next Init can pass it on.
    m_Background = enable;
    if (m_Queue)
        m_Queue->SetBoolOption(enable);
}

} // namespace downloadmgr
