/*
 * Keeps the record of one download and passes control calls on to whoever runs it. Reports from
 * the block downloader go through StoreAndTell, which stores the state under the mutex, calls the
 * state callback without it and then wakes the waiters. Cancel and Restart take a strong pointer
 * to the downloader under the mutex and call it after release; without a downloader, Cancel ends
 * the record itself and Restart goes to the queue.
 */
#include "filedownloader/src/DownloadingFile.h"

#include "filedownloader/src/IDownloadRequeue.h"
#include "filedownloader/src/IFileDownloader.h"
#include "gemkplatform/src/common/Log.h"

#include <algorithm>
#include <chrono>

namespace filedownloader {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Longer limits would overflow the steady clock's nanoseconds; a century is for ever here.
constexpr std::chrono::hours kLongestWait(24 * 365 * 100);

} // namespace

bool DownloadingFile::IsFinished() const
{
    return IsFinishedDownloadState(GetState());
}

bool DownloadingFile::IsStateSucceeded() const
{
    return GetState() == kCompletedDownloadState;
}

bool DownloadingFile::IsStateFailed() const
{
    const int state = GetState();
    return state == kFailedDownloadState || state == kCancelledDownloadState;
}

const DownloadRequest& DownloadingFile::GetRequest() const
{
    return m_Request;
}

int DownloadingFile::GetState() const
{
    const Lock lock(m_Mutex);
    return m_State;
}

DownloadProgress DownloadingFile::GetProgress() const
{
    const Lock lock(m_Mutex);
    return m_Progress;
}

int DownloadingFile::GetError() const
{
    const Lock lock(m_Mutex);
    return m_Error;
}

gemk::filesystem::Path DownloadingFile::GetTargetPath() const
{
    const Lock lock(m_Mutex);
    return m_TargetPath;
}

gemk::filesystem::Path DownloadingFile::GetSecondPath() const
{
    const Lock lock(m_Mutex);
    return m_SecondPath;
}

// A zero timeout waits without limit. The first test reads the stored state, while a waiter that
// sleeps is woken through m_Finished, which is set after the state callback has returned.
bool DownloadingFile::Wait(const netlib::Duration& timeout)
{
    if (IsFinished())
        return true;
    std::unique_lock<std::mutex> lock(m_WaitMutex);
    const auto finished = [this] { return m_Finished; };
    if (timeout == netlib::Duration::zero()) {
        m_WaitCondition.wait(lock, finished);
        return true;
    }
    // The cap is about 3.15 * 10^18 nanoseconds, below the 9.22 * 10^18 that a signed 64-bit count
    // holds, which leaves room to add the current time.
    const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::min<netlib::Duration>(timeout, kLongestWait));
    return m_WaitCondition.wait_until(lock, std::chrono::steady_clock::now() + limit, finished);
}

void DownloadingFile::Restart()
{
    std::shared_ptr<IFileDownloader> downloader;
    std::shared_ptr<IDownloadRequeue> queue;
    {
        const Lock lock(m_Mutex);
        // IsFinished takes the mutex again, which works because it is recursive.
        if (!IsFinished()) {
            GEMK_CHECK(IsFinished(), "Can't restart download while it is in progress");
            return;
        }
        downloader = m_FileDownloader.lock();
        if (!downloader) {
            queue = m_Queue.lock();
            if (!queue) {
                GEMK_CHECK(queue != nullptr, "Can't restart download without its queue");
                return;
            }
        }
        // The state must stop being final first, or StoreAndTell would drop the new run's notices.
        // Publishing it makes Wait block again.
        m_State = kQueuedDownloadState;
        m_Error = kNoDownloadError;
        PublishFinished();
    }
    if (downloader)
        downloader->Restart();
    else
        queue->RequeueDownload(shared_from_this());
}

void DownloadingFile::Cancel(bool deleteFiles)
{
    std::shared_ptr<IFileDownloader> downloader;
    {
        const Lock lock(m_Mutex);
        if (IsFinishedDownloadState(m_State))
            return;
        downloader = m_FileDownloader.lock();
        if (!downloader) {
            // Still queued: the queue drops it without calling anyone.
            m_State = kCancelledDownloadState;
            PublishFinished();
            return;
        }
    }
    // Called without the mutex: the downloader takes its own mutex first and this one after it
    // when it sets the progress, so the opposite order here could deadlock.
    downloader->Cancel(deleteFiles);
}

void DownloadingFile::SetRequest(const DownloadRequest& request)
{
    const Lock lock(m_Mutex);
    m_Request = request;
}

void DownloadingFile::SetCompletionCallback(const CompletionCallback& callback)
{
    m_CompletionCallback = callback;
}

void DownloadingFile::SetStateCallback(const StateCallback& callback)
{
    const Lock lock(m_Mutex);
    m_StateCallback = callback;
}

void DownloadingFile::SetTargetPath(const gemk::filesystem::Path& path)
{
    const Lock lock(m_Mutex);
    m_TargetPath = path;
}

void DownloadingFile::SetFileDownloader(const std::weak_ptr<IFileDownloader>& downloader)
{
    const Lock lock(m_Mutex);
    m_FileDownloader = downloader;
}

void DownloadingFile::SetQueue(const std::weak_ptr<IDownloadRequeue>& queue)
{
    const Lock lock(m_Mutex);
    m_Queue = queue;
}

void DownloadingFile::SetSecondPath(const gemk::filesystem::Path& path)
{
    const Lock lock(m_Mutex);
    m_SecondPath = path;
}

void DownloadingFile::SetProgress(const DownloadProgress& progress)
{
    const Lock lock(m_Mutex);
    m_Progress = progress;
}

void DownloadingFile::SetState(int state)
{
    StoreAndTell(state, nullptr);
}

void DownloadingFile::SetFailed(int error)
{
    StoreAndTell(kFailedDownloadState, &error);
}

void DownloadingFile::StoreAndTell(int state, const int* error)
{
    StateCallback callback;
    {
        const Lock lock(m_Mutex);
        // Example: a transfer completes just after a cancellation was stored; its completed notice
        // ends here, without a callback.
        if (IsFinishedDownloadState(m_State))
            return;
        if (error)
            m_Error = *error;
        m_State = state;
        callback = m_StateCallback;
    }
    // The callback runs before the waiters are told, so a thread woken from Wait finds the
    // callback's work done.
    if (callback)
        callback(shared_from_this());
    // The callback may have restarted the download: publish what is stored now.
    const Lock lock(m_Mutex);
    PublishFinished();
}

DownloadingFile::CompletionCallback DownloadingFile::GetCompletionCallback() const
{
    const Lock lock(m_Mutex);
    return m_CompletionCallback;
}

// Called with the record's mutex held. m_Finished changes under the wait mutex, so a waiter
// between its test and its sleep cannot miss the notification.
void DownloadingFile::PublishFinished()
{
    const bool finished = IsFinishedDownloadState(m_State);
    const std::lock_guard<std::mutex> lock(m_WaitMutex);
    m_Finished = finished;
    if (finished)
        m_WaitCondition.notify_all();
}

} // namespace filedownloader
