#pragma once

#include "filedownloader/src/IDownloadingFile.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace filedownloader {

class IDownloadRequeue;
class IFileDownloader;

// One queued download: its request, state, error, progress and paths. Always owned
// through std::shared_ptr. The recursive mutex guards the record; the state callback and
// the block downloader are called only after it is released. Once a final state is
// stored nothing later is, so a late notice never undoes the end of a download.
class DownloadingFile : public IDownloadingFile, public std::enable_shared_from_this<DownloadingFile> {
public:
    using CompletionCallback = std::function<void(const std::shared_ptr<IDownloadingFile>&)>;
    using StateCallback = std::function<void(const std::shared_ptr<DownloadingFile>&)>;

    DownloadingFile() = default;
    DownloadingFile(const DownloadingFile&) = delete;
    DownloadingFile& operator=(const DownloadingFile&) = delete;

    bool IsFinished() const override;
    bool IsStateSucceeded() const override;
    bool IsStateFailed() const override;
    // Without the mutex: the request does not change once queued.
    const DownloadRequest& GetRequest() const override;
    int GetState() const override;
    DownloadProgress GetProgress() const override;
    int GetError() const override;
    gemk::filesystem::Path GetTargetPath() const override;
    gemk::filesystem::Path GetSecondPath() const override;
    // A negative limit gives the state at once; the deadline is taken on the steady clock.
    bool Wait(const netlib::Duration& timeout) override;
    void Restart() override;
    void Cancel(bool deleteFiles) override;

    void SetRequest(const DownloadRequest& request);
    // Before the download is handed to anyone: without the mutex.
    void SetCompletionCallback(const CompletionCallback& callback);
    void SetStateCallback(const StateCallback& callback);
    void SetTargetPath(const gemk::filesystem::Path& path);
    void SetFileDownloader(const std::weak_ptr<IFileDownloader>& downloader);
    void SetQueue(const std::weak_ptr<IDownloadRequeue>& queue);
    void SetSecondPath(const gemk::filesystem::Path& path);
    void SetProgress(const DownloadProgress& progress);
    // Once finished, neither changes anything until Restart.
    void SetState(int state);
    void SetFailed(int error);
    CompletionCallback GetCompletionCallback() const;

private:
    // Stores the state (and the error, when given) unless a final one is stored, then
    // tells the callback with no lock held.
    void StoreAndTell(int state, const int* error);
    // Tells the waiters whether the state now stored is a final one.
    void PublishFinished();

    mutable std::recursive_mutex m_Mutex;
    // The wait pair keeps its own copy of "finished", so that a waiter never needs the
    // record's mutex while holding the wait mutex.
    std::mutex m_WaitMutex;
    std::condition_variable m_WaitCondition;
    bool m_Finished = false;

    int m_State = kQueuedDownloadState;
    int m_Error = kNoDownloadError;
    DownloadProgress m_Progress;
    DownloadRequest m_Request;
    CompletionCallback m_CompletionCallback;
    StateCallback m_StateCallback;
    gemk::filesystem::Path m_TargetPath;
    gemk::filesystem::Path m_SecondPath;
    std::weak_ptr<IFileDownloader> m_FileDownloader;
    std::weak_ptr<IDownloadRequeue> m_Queue;
};

} // namespace filedownloader
