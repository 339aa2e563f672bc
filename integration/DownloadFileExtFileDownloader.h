#pragma once

// The file download plug-in, on the platform's shared file downloader, which does the
// transfer on its own worker thread. The plug-in checks the target folder, keeps one
// status per download for the caller to poll, and runs each download's callback on the
// main thread, from the first Update after it finished.
#include "game/app/api/DownloadFile.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace filedownloader {
class IDownloadManager;
class IDownloadingFile;
} // namespace filedownloader

namespace game::api::extended {

class CDownloadFileExtFileDownloader : public IDownloadFile {
public:
    // One download. The state is the one value that crosses threads: the downloader's
    // handler stores it once, the main thread reads it.
    class CStatus : public Status {
    public:
        explicit CStatus(Callback callback) : m_callback(std::move(callback)) {}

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
};

} // namespace game::api::extended
