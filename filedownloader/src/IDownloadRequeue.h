#pragma once

#include <memory>

namespace filedownloader {

class DownloadingFile;

// The queue of a download, as a restarted download whose block downloader is gone
// hands itself back. The queue starts it from nothing.
class IDownloadRequeue {
public:
    virtual ~IDownloadRequeue() = default;
    virtual void RequeueDownload(const std::shared_ptr<DownloadingFile>& file) = 0;
};

} // namespace filedownloader
