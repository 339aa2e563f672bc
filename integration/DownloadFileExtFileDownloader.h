#pragma once

// The file download plug-in, on the platform's shared file downloader, which does the
// transfer on its own worker thread. The plug-in checks the target folder, keeps one
// status per download for the caller to poll, and runs each download's callback on the
// main thread, from the first Update after it finished.
#include "game/app/api/DownloadFile.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace filedownloader {
class IDownloadManager;
class IDownloadingFile;
} // namespace filedownloader

namespace game::api::extended {

class CDownloadFileExtFileDownloader : public IDownloadFile {
public:
    // Counts the downloads that have ended, raised on the downloader's thread, so that a
    // caller with nothing to do until then can sleep instead of polling.
    class CFinishSignal {
    public:
        void Raise();
        uint64_t Count() const;
        // Until done() holds, checked whenever a download ends; false when it still does
        // not after bound.
        template <typename Done>
        bool WaitUntil(Done done, std::chrono::milliseconds bound) const
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            return m_changed.wait_for(lock, bound, [&] { return done(m_count); });
        }

    private:
        mutable std::mutex m_mutex;
        mutable std::condition_variable m_changed;
        uint64_t m_count = 0;
    };

    // One download. The state is the one value that crosses threads: the downloader's
    // handler stores it once, the main thread reads it.
    class CStatus : public Status {
    public:
        CStatus(Callback callback, std::shared_ptr<CFinishSignal> finished)
            : m_callback(std::move(callback)), m_finished(std::move(finished))
        {
        }
        // Waits until the download has ended, at most bound; false when it still runs.
        // It works after the plug-in has gone too.
        bool WaitUntilFinished(std::chrono::milliseconds bound) const;

        // Without a download behind the status (one the downloader refused) these give
        // "", an empty path, 0 and ErrorServer.
        std::string GetUrl() const override;
        zj::fs::CPath GetFilePath() const override;
        uint64_t GetProgressSecond() const override;
        uint64_t GetProgressFirst() const override;
        uint64_t GetProgressThird() const override;
        const std::string& GetStoredValue() const override { return m_storedValue; }
        int32_t GetState() const override { return m_state.load(std::memory_order_acquire); }
        int32_t GetError() const override;

    private:
        friend class CDownloadFileExtFileDownloader;

        std::shared_ptr<filedownloader::IDownloadingFile> m_download;
        const std::string m_storedValue;
        std::atomic<int32_t> m_state{StateRunning};
        const Callback m_callback;
        const std::shared_ptr<CFinishSignal> m_finished;
    };

    // Takes the platform entry's shared downloader and lets it run that many downloads at
    // once. The entry must exist.
    explicit CDownloadFileExtFileDownloader(int32_t maxActiveDownloads);
    // Leaves running downloads to the shared downloader; their callbacks never run.
    ~CDownloadFileExtFileDownloader() override;
    CDownloadFileExtFileDownloader(const CDownloadFileExtFileDownloader&) = delete;
    CDownloadFileExtFileDownloader& operator=(const CDownloadFileExtFileDownloader&) = delete;

    // Runs the callbacks of the finished downloads, in the order they were started.
    void Update() override;
    // How many downloads have ended so far; read before an Update, it lets WaitForFinish
    // sleep until the next one ends.
    uint64_t GetFinishedCount() const { return m_finished->Count(); }
    // Waits until more than seen downloads have ended, at most bound; false when none did.
    bool WaitForFinish(uint64_t seen, std::chrono::milliseconds bound) const
    {
        return m_finished->WaitUntil([seen](uint64_t count) { return count > seen; }, bound);
    }
    // Empty when there is no downloader or the folder is not an existing folder. A
    // download the downloader refuses fails: its callback runs on the next Update. The
    // text is not used.
    std::shared_ptr<Status> StartDownload(const std::string& url, const zj::fs::CPath& folder,
                                          const std::string& text, Callback callback) override;

private:
    // The downloader's handler, on its thread; touches only its arguments.
    static void OnFileStateChanged(const std::shared_ptr<filedownloader::IDownloadingFile>& download,
                                   const std::shared_ptr<CStatus>& status);

    std::shared_ptr<filedownloader::IDownloadManager> m_downloader;
    std::list<std::shared_ptr<CStatus>> m_active;
    const std::shared_ptr<CFinishSignal> m_finished = std::make_shared<CFinishSignal>();
};

} // namespace game::api::extended
