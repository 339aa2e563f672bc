#pragma once

#include "filedownloader/src/DownloadTypes.h"
#include "gemkplatform/src/common/ThreadPriority.h"
#include "gemkplatform/src/filesystem/Path.h"

#include <functional>
#include <memory>
#include <string>

namespace filedownloader {

class IDownloadingFile;

// A queue of file downloads: each URL is fetched into a file named after it, with at most
// a set number running at once. Every operation may be called from any thread; the three
// setters are meant for before the first download is queued.
class IDownloadManager {
public:
    using Callback = std::function<void(const std::shared_ptr<IDownloadingFile>&)>;

    virtual ~IDownloadManager() = default;
    // 1 until changed; takes effect at the next start of queued downloads.
    virtual void SetMaxActiveDownloads(unsigned int limit) = 0;
    // The folder, time-out, block count and confirmation that requests leave at their
    // "default" values take.
    virtual void SetTempDirectory(const DownloadParameters& defaults) = 0;
    // The download, or empty when the request is refused. The callback gets every state
    // change but the cancellation, on the thread that makes it.
    virtual std::shared_ptr<IDownloadingFile> QueueDownload(DownloadRequest request, const Callback& callback) = 0;
    // Of the worker thread of the queue's HTTP pool, which these make if needed.
    virtual gemk::common::ThreadPriority GetThreadPriority() = 0;
    virtual void SetThreadPriority(const gemk::common::ThreadPriority& priority) = 0;
    virtual gemk::filesystem::Path GetFileNameForUrl(const std::string& url) = 0;
    virtual void SetBoolOption(bool option) = 0;
};

} // namespace filedownloader
