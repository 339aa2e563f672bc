#pragma once

#include "filedownloader/src/IDownloadManager.h"
#include "filedownloader/src/IDownloadRequeue.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace filedownloader {

class DownloadingFile;
class FileDownloader;

// The name of the file that a URL is downloaded to: the 40 lower-case hexadecimal digits
// of the SHA-1 of its bytes, without extension, so that no URL text reaches a path.
gemk::filesystem::Path FileNameForUrl(const std::string& url);

// The platform library's download queue. All HTTP requests of its downloads run in one
// pool of its own, so on one worker thread. Always owned through std::shared_ptr; the
// constructor makes nothing, the pool appears with the first request.
//
// Locks: a block downloader's mutex, then a download's, then this queue's, which is only
// tried in that direction. A state change that finds the queue busy leaves a recheck
// flag, and whoever holds the queue looks at the lists again before letting go, so no
// finished download leaves the waiting ones unstarted.
class DownloadManager : public IDownloadManager, public IDownloadRequeue,
                        public std::enable_shared_from_this<DownloadManager> {
public:
    DownloadManager() = default;
    // Cancels, keeping their files for a later resume, the downloads that have not
    // finished, so that nobody waits on them for ever.
    ~DownloadManager() override;
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    void SetMaxActiveDownloads(unsigned int limit) override;
    void SetTempDirectory(const DownloadParameters& defaults) override;
    std::shared_ptr<IDownloadingFile> QueueDownload(DownloadRequest request, const Callback& callback) override;
    gemk::common::ThreadPriority GetThreadPriority() override;
    void SetThreadPriority(const gemk::common::ThreadPriority& priority) override;
    gemk::filesystem::Path GetFileNameForUrl(const std::string& url) override;
    void SetBoolOption(bool option) override;

    // A finished download whose block downloader is gone, handed back by its Restart: it
    // waits again and starts from nothing.
    void RequeueDownload(const std::shared_ptr<DownloadingFile>& file) override;

private:
    // Holds the queue's mutex for a scope, and the queue alive; see Unlock.
    class CHold;

    // False when this thread already holds the mutex (a callback run inside the queue).
    bool Lock();
    // False when the mutex is busy, also when this very thread holds it.
    bool TryLock();
    // Runs the recheck while its flag is set, then lets go; `changing` is the download
    // whose state change this thread is reporting, if any.
    void Unlock(const DownloadingFile* changing);

    // Fills in the queue's defaults and makes the folder; false, with a record, when the
    // request cannot be downloaded.
    bool SetRequestParameters(DownloadRequest& request);
    // Starts waiting downloads while fewer than the limit run. Caller holds the mutex.
    void StartQueuedDownloads();
    // False when the download is no longer waiting.
    bool StartDownloading(const std::shared_ptr<DownloadingFile>& file);
    // The state callback of every download: the caller's callback, then, while the queue
    // lives, the start of waiting downloads, unless the queue is busy.
    static void OnDownloadingFileStateChanged(const std::weak_ptr<DownloadManager>& queue,
        const std::shared_ptr<DownloadingFile>& file);
    // Releases the finished downloaders of other downloads than `changing`.
    void RemoveFinishedDownloaders(const DownloadingFile* changing);
    int GetPoolId() const;

    std::atomic<unsigned int> m_MaxActiveDownloads{1};
    DownloadParameters m_DefaultParameters;
    std::mutex m_Mutex;
    std::list<std::shared_ptr<DownloadingFile>> m_Downloads;
    std::list<std::shared_ptr<FileDownloader>> m_Downloaders;
    std::atomic<bool> m_BoolOption{true};

    // The thread that holds m_Mutex; a try from it counts as busy.
    std::atomic<std::thread::id> m_Owner{};
    // Set by a state change that found the queue busy.
    std::atomic<bool> m_Recheck{false};
    // Restarted downloads, started without resuming. Under m_Mutex.
    std::set<const DownloadingFile*> m_FreshStarts;
    // What the lists let go of, released once the mutex is: destructors call out.
    std::vector<std::shared_ptr<void>> m_Released;
};

} // namespace filedownloader
