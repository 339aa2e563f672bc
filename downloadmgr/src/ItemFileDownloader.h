#pragma once

#include "filedownloader/src/DownloadTypes.h"
#include "gemkplatform/src/filesystem/Path.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace filedownloader {
class IDownloadManager;
class IDownloadingFile;
} // namespace filedownloader

namespace downloadmgr {

// Fetches the single files of content items on a private queue of two at a time, with the
// user's hashed id on every address, and verifies each against its expected SHA-1,
// downloading a wrong file again up to five times.
//
// Threads: the completion notice runs on the queue's worker thread while that download's
// lock is held; everything else runs on the polling thread. The map lock is never held
// while calling into a download, and the hash is computed outside it. The notice holds
// only the map, never this object, so that the queue always goes on the polling thread.
class ItemFileDownloader {
public:
    static constexpr uint32_t kMaxRestarts = 5;

    // The private queue comes from the platform entry; nothing can be queued before.
    void Init(int blocksCount, const gemk::filesystem::Path& folder);
    // The path the queue writes the file to.
    gemk::filesystem::Path DownloadFile(const std::string& address, const std::string& hash);
    // Makes the restarts that wrong hashes asked for.
    void RestartMarkedFiles();
    // The failed files, taken out of the map.
    std::list<gemk::filesystem::Path> GetWithError();
    // The finished and verified files, taken out of the map.
    std::list<gemk::filesystem::Path> GetCompleted();
    // Zeros for an address without a download.
    filedownloader::DownloadProgress GetProgress(const std::string& address);
    void CancelFile(const std::string& address, bool deleteFile);
    void CancelAll(bool deleteFiles);
    void EnableBackgroundDownloading(bool enable);

    // Hashes the file in one pass against the expected text; a file that cannot be opened
    // does not match. Logs a mismatch with the request address.
    static bool CheckHash(const gemk::filesystem::Path& target, const std::string& expectedHash,
        const std::string& requestUrl);

private:
    enum class Test { Pending, Running, Done };

    struct DownloadingFile {
        std::shared_ptr<filedownloader::IDownloadingFile> download; // empty: refused by the queue
        gemk::filesystem::Path targetPath;
        std::string expectedHash;
        bool hashValid = false;
        uint32_t restartCount = 0;
        bool restartRequested = false;
        Test test = Test::Pending; // of the current run of the download
    };

    // A look at one entry taken under the map lock, for judging it outside.
    struct Snapshot {
        std::string address;
        DownloadingFile entry;
    };

    // The map and its lock, shared with the completion notices.
    struct Shared {
        std::mutex mutex;
        std::map<std::string, DownloadingFile> files;
    };

    // Hashes the download's file if it completed and nobody tested this run yet.
    static void OnDownloadCompleted(Shared& shared, const std::shared_ptr<filedownloader::IDownloadingFile>& download);
    // Hashes the file against the expected text; logs a mismatch.
    std::list<Snapshot> Snapshots();
    // Removes the entry when it still holds the same download.
    bool Take(const Snapshot& snapshot);

    std::shared_ptr<filedownloader::IDownloadManager> m_Queue;
    gemk::filesystem::Path m_Folder;
    std::shared_ptr<Shared> m_Shared = std::make_shared<Shared>();
    bool m_Background = true;
};

} // namespace downloadmgr
